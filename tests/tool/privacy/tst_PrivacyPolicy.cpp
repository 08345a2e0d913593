#include "tests/tool/privacy/RedactionCases.h"
#include "tool/privacy/ConsoleRedaction.h"
#include "tool/privacy/FileRedaction.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace RedactionCases;

class TestPrivacyPolicy : public QObject {
    Q_OBJECT
private slots:
    void fileRules_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        for (const RedactCase &c : fileCases())
            QTest::newRow(c.name) << c.input << c.expected;
    }
    void fileRules() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), expected);
    }

    // The file rules skip what their line probe and the shapes read by hand rule out; they must
    // give what every rule run on every line gives. Every file case, and lines on the edges of
    // what is skipped: timestamps and SDP fields that keep a number, display names with and
    // without digits before an address, dotted runs that are and are not addresses.
    void shortcutsChangeNothing_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : fileCases())
            QTest::newRow(c.name) << c.input;
        const QStringList edges = {
            u"From: 1234567 <sip:x@pbx>"_s,
            u"To:\t\"Agent 7\" <sip:7@pbx>"_s,
            u"P-Asserted-Identity : 0612345678 <tel:+33612345678>"_s,
            u"Contact: agent, 0612345678 <sip:a@b>"_s,
            u"Referred-By: <sip:0612345678@pbx.example.com>"_s,
            u"remote-party-id:+33 6 12 34 56 78<sip:x@y>"_s,
            u"ts=1700000000123 at 1700000000 UTC, [1700000000.25] 1700000000.5 sent at 1700000000"_s,
            u"\t1700000000 | INFO started; next 1700000001 WARN x\n2700000000: y"_s,
            u"CSeq: 1234567890 INVITE ssrc=2130706431 rtp_packets: 1234567890"_s,
            u"o=agent204 3829102931 3829102932 IN IP4 192.168.1.20"_s,
            u"t=3829102931 3829102932"_s,
            u"M=audio 1234567890 RTP/SAVP 0"_s,
            u"A=CANDIDATE:1 1 UDP 2130706431 192.168.1.20 40120 typ host"_s,
            u"call 0612345678 at 1700000000"_s,
            u"10.0.0.1.5.6 and 1.2.3 and 1..2.3.4 and 300.1.1.1"_s,
            u"Via: SIP/2.0/TLS 192.168.1.20:5061;branch=z9hG4bK.Xq3rT9aP1;rport"_s,
            u"Received SIP/2.0 180 Ringing for call 8nB4cN2r7Yq-Xz1Lk0Ps9"_s,
            u"sip:+49 (30) 123-456.7#1*2@pbx sip:%2B%2A49301234567@pbx sip:+**%2*4567@pbx"_s,
            // What one pass writes next to what another reads: a key glued to an address,
            // tokens and markers written into words, the last non-ASCII digits replaced.
            u"10.0.0.1response=abc and pbx.example.comtoken=secret 10.0.0.1:5060::1"_s,
            u"From: \"Agent \u0662\u0660\u0664\" <sip:agent204@pbx.example.com>;tag=1"_s,
            u"Replaces: 8nB4cN2r7Yq%3Bto-tag%3D1;from-tag=2 Call-ID: x@pbx.example.com"_s,
            u"From: 12 <sip:a@b> To: 0612345678 <tel:+33612345678> pbx.example.com:5060 fe80::1"_s,
            u"Contact: \"Desk 12\" <sip:0612345678@pbx.example.com:5060>;+sip.instance=\"<urn:uuid:1>\""_s,
            // Call ids next to tokens already written, in the shapes the expression reads another way.
            u"Call-ID: [callid-0123abcd] call_id=[callid-0123abcd]x CALLID :\t[callid-0123abcd]"_s,
            u"Call-ID: [CALLID-0123ABCD] call-id [callid-0123abcd] call-id: [callid-0123abc] xcall-id: abc"_s,
            u"Call-ID: [callid-0123abcd]call-id: abc call-idcall-id: def call-ID:<a@b> Call-ID: password: x"_s,
            // Plain call ids, and what after one makes the expression read further.
            u"Call-ID: a.b_c@d~e+f-9, call-id=x;y callid: z}w call_id:q\r\nCall-ID: r\nCall-ID: s"_s,
            u"Call-ID: abc<x.password=y> Call-ID: abc\"password\": y Call-ID: abc token: x Call-ID: bearer"_s,
            u"Call-ID: abc\tpassword=x call-id: nonce=y call-id: basic;z Call-ID: abc!d Call-ID: abc\vpassword: e"_s,
            // Digest values and authorization headers as the rules write them, and next to what
            // makes the expressions read them another way.
            u"nonce=[redacted], cnonce=[redacted];response=[redacted]\topaque=[redacted]"_s,
            u"nonce=[redacted]\"password=x xnonce=[redacted] nonce=[redacted]x nonce = [redacted] NONCE=[redacted]"_s,
            u"response=[redacted]'x' cnonce=[redacted]nonce=y opaque=[redacted]"_s,
            u"nonce=\"W7xT4Q2jD0uP1nL8fHk3\", opaque = \"a/b+c.d_e-f\";response=\t\"9f\""_s,
            u"nonce=\"password\": x, nonce=\"abc\" token=y nonce=\"a.token\";cnonce=\"b\"x nonce=\"c\""_s,
            u"nonce=\"\", cnonce=\"nonce\"=x, opaque=\"a\\\"b\", response=\"a,b\", nonce=\"secret\";password=z"_s,
            u"Authorization: [redacted]"_s,
            u"Proxy-Authorization: [redacted]"_s,
            u"xproxy-authorization: [redacted]"_s,
            u"Authorization: [redacted] Authorization: x"_s,
            u"authorization : [redacted]"_s,
            u"Authorization: [redacted]}"_s,
            u"Authorization: Digest username=\"0612345678\", response=\"9f4c\" x} y} Authorization:'z"_s,
            u"proxy-Authorization\" = Bearer abc Authorization:x\rAuthorization\t=\t\"q\" w"_s,
            u"Authorization: a b password:\nhunter2 Authorization: c\n d\n\te"_s,
            u"xAuthorization: a, Proxy-authorizationauthorization: b, authorization' : c, authorization\"\"=d"_s,
            u"Authorization: a token:\r\n b\rAuthorization: c token: \rd\r\nAuthorization: e\r"_s,
            // What a pass looks for after a match, as the line's last characters or not at all.
            u"sip:a@b sip:c@ password=x password= i: abcd i: o=x 1 2 o="_s,
            u"To: 0612345678 <sip:x@y> From: Contact:"_s,
            u":From: 1 <sip:a@b>:"_s,
            u"[1700000000] [3 1700000000 [ 1700000000 ["_s,
            // Host names found from their dots, with and without a "localhost" beside them.
            u"pbx.example.com, .x.y. a..b 1.2.3 G.711 v1.2.3-rc.1 /etc/x.conf %41b.example.com end."_s,
            u"a.example.com x.y. LocalHost:5060 /app/main.qml \\readme.txt xlocalhost.example.org."_s,
            // The protected numbers' words where they start a word and inside another one.
            u"a=candidate:1 1 UDP 2130706431 date=1700000000 mydate=1700000000 x_date=1700000000 update: 1700000000"_s,
            u"contacts 1700000000 ts=1700000000 _ts=1700000000 hits: 1700000000 TS 1700000000"_s,
            u"cat 1700000000 at 1700000000 AT\t1700000000 (at 1700000000 flat 1700000000 call at 1700000000"_s,
            u"exp=1700000000 xexp=1700000000 iat:1700000000 aiat:1700000000 nbf=2700000000 NBF=2700000000"_s,
            // The SDP fields read before the other shapes, and numbers beside them they do not hold.
            u"O=x 3829102931 3829102932 IN o=y 3829102933 3829102934 ts=1700000000 3829102935 O=z"_s,
            u"a=candidate:1 1 UDP 2130706431 10.0.0.1 0612345678 typ host a=candidate:x 1 u 2130706432 at 1700000000"_s,
            // Where the free-number search starts: every kind of character a number's run holds,
            // and what may and may not stand before its start.
            u"call +33 (0)6.12-34*56#78 x1234567 _1234567 .1234567 :1234567 a-1234567 (1234567) +1 234 567 8901"_s,
            u"#12*0612345678 1.2.3.4.5.6.7 12-34-56-78 ..0612345678 -0612345678- 061234567"_s,
            u"1234567"_s,
            u"ab 123456 c 12 345 d 0612345678"_s,
            u"x+12 34567 y 1234567a z(0)612345678"_s,
            // Display names on lines of a few colons and of many, which the gate looks for each
            // its own way.
            u"x: From: 0612345678 <sip:x@y>"_s,
            u"a:b c:d e:f From: 0612345678 <sip:x@y> To: \"Desk 5\" <sip:y@z>"_s,
            // Digest keys and call-id names in other letter cases.
            u"NONCE=\"abc\", Cnonce=\"x\", RESPONSE=\"y\", OpAqUe=\"z\" CALL-ID: a CaLl_Id=b cALLiD : c"_s,
        };
        for (const QString &edge : edges)
            QTest::newRow(qPrintable(edge.left(40))) << edge;
    }
    void shortcutsChangeNothing() {
        QFETCH(QString, input);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), Redaction::redactFileUnprobed(input));
    }

    // The console rules read some digit runs by hand and skip the rules their line probe rules
    // out; they must give what every rule run as its expression gives. Every case of both
    // tables, and digits on the edges of what is read by hand: after letters, a "v" starting a
    // word or inside one, "_", ":" and ".", before ":", "-", "." and "x", and joined to more.
    void consoleShortcutsChangeNothing_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : consoleCases())
            QTest::newRow(qPrintable(u"console: "_s + QLatin1StringView(c.name))) << c.input;
        for (const RedactCase &c : fileCases())
            QTest::newRow(qPrintable(u"file: "_s + QLatin1StringView(c.name))) << c.input;
        const QStringList edges = {
            u"z9hG4bK.Xq3rT9aP1 agent204 ux12345/p _3 a_4 A5-6 b7.8 c9:10 d11x e0x1f f0xbeef9"_s,
            u"v1.2 V3.4.5 av6.7 x v8 v9-rc 1v2.3 _v4.5 v0x12 vv6.7"_s,
            u"12:30 12-5 1.2 0x 0x1f2e3d4c 0X1F2E3D4C 7x 7 x 2026-12-18 2026-12-18T10:00:00Z 1:02:03.250"_s,
            u"Main.qml:12:3 a:5 :6 ::7 x:0612345678 127.0.0.1:38421 localhost:5060 [::1]:8080"_s,
            u"+49 3 5 (6) 1/2 3|4 5;6 7,8 9'0 1~2 3*4 5#6 06 12 34 56 78 0612345678 a0612345678"_s,
            u"x%41 %2566 %0D%0A 50% +%31 a%32 1%33 4+5 +6+7 ++8"_s,
            u"ab12 UTF8 MP3 IPV6 UTF8123 Bob12 agent1 xAgent12 AB1234"_s,
            // Dates with times and zones, fractions and seconds given back, build tags given back
            // part by part, a line and column before a colon and a digit.
            u"2026-12-18T10:00:00.123+02:00 2026-12-18 10:00Z 2026-12-18T10:00:00+0200x 1999-02-31 2026-13-01 2026-12-18-1"_s,
            u"12:30.1234567890 12:30:45, 12:30:45.5x 123:45 1:2 12:345 12:30:4 12:30:45:"_s,
            u"1.2-a.b_ 1.2-a.5 1.2+x~y.z 1.2-_ 01.2 0.1.2.3.4 1.23456 1.2rc 1.2RC3-b 1.2alpha9.1 v1.2-a_"_s,
            u"Main.qml:1234567:8 a.cpp:12:345678 b.h:1:2:3 c.hpp:12x d.js:7"_s,
            // Suite names: parts before and after "sha1", standing alone or not.
            u"AES_CM_128_HMAC_SHA1_80 hmac-sha1 3des_sha-1_hmac 1_2_sha1_34 SHA-256 sha-2 12 555-1234 v1.2"_s,
            u"algorithm=SHA-256 ecdhe-rsa-with-aes-128-gcm-sha1 null_sha1 des-sha1-5551234 tls_sha1:12"_s,
            u"aes_cm_128_hmac 3des-ede-12 shaa1 sha_1 xsha1 sha1x SHA-1-80 aes_sha-1 aes_sha- 12_sha"_s,
            // Credential words beside suite names, and a suite name whose "ha1" is the only
            // word until the name is set aside ("inline  :").
            u"AES_CM_128_HMAC_SHA1_80 token=x"_s,
            u"hmac-sha1 Authorization: x"_s,
            u"inline sha1: x"_s,
            u"password_sha1 sha1-passwd sha1secret xbearer"_s,
            u"aes_sha1 api-key: x"_s,
            // Digit runs in words that are paths or not: a scheme of letters, the slashes after
            // it, a word cut by a blank or a quote.
            u"qrc:/a12 file:///b34 https://c56 ab:/d78 a1:/e90 a-b:/f12 ~/g34 ./h56 ../i78 :/j90 x/../k12"_s,
            u"\"/m56\" 'n/78' ftp://o12/p34 a:/ b:// c:/// d://x12 e:x/13 /1234567 ~x/14 .x/15"_s,
            // Host names read for reverse domain order and versions read for a pre-release tag.
            u"org.freedesktop.Notifications ORG.a.b com.example.App Io.x.y net.a nett.a.b orgx.a.b"_s,
            u"1.2.3.4rc1 1.2.3.4RC1 1.2.3.4Beta2 1.2.3.4ALPHAx 1.2.3.4dev 1.2.3.4pre-1 1.2.3.4r 1.2.3.4rc"_s,
            // Digits, "+" and "%" on either side of the eight characters searched at a time.
            u"abcdefg1 abcdefgh+2 abcdefghijklmno%41 abcdefghijklmnop9 abcdefghijklmnopq+ 0"_s,
            // Identities: schemes glued to words, repeated, empty and before what ends them.
            u"xsip:a sipsip:b SIPS:c sips:\"d tel:+1 tel: sip:<e sip:\tf ssips:g sip:sip:h"_s,
            // A byte order mark, which decoding the escapes would drop, with no escape to decode.
            u"\uFEFF"_s,
            u"\uFEFFcall 0612345678"_s,
        };
        for (const QString &edge : edges)
            QTest::newRow(qPrintable(edge.left(40))) << edge;
    }
    void consoleShortcutsChangeNothing() {
        QFETCH(QString, input);
        QCOMPARE(PrivacyPolicy::redactLog(input), Redaction::redactConsoleUnprobed(input));
    }

    void consoleRules_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        for (const RedactCase &c : consoleCases())
            QTest::newRow(c.name) << c.input << c.expected;
    }
    void consoleRules() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::redactLog(input), expected);
    }

    // The file rules keep a credential line but not its value; the console drops it whole.
    void ruleSetsDifferOnCredentials() {
        const QString line = u"login with Password=hunter2 for alice"_s;
        QCOMPARE(PrivacyPolicy::redactLog(line), u"[sensitive log omitted]"_s);
        QCOMPARE(PrivacyPolicy::redactLogForFile(line), u"login with Password=[redacted] for alice"_s);
    }

    // An identifier gives the same token wherever it appears, and a token is never re-hashed.
    void callIdTokenIsStable() {
        const QString first = PrivacyPolicy::redactLogForFile(u"Call-ID: abc123xyz"_s);
        const QString second = PrivacyPolicy::redactLogForFile(u"call-id=abc123xyz"_s);
        QCOMPARE(first.mid(first.indexOf(u'[')), second.mid(second.indexOf(u'[')));
        QCOMPARE(PrivacyPolicy::redactLogForFile(first), first);
    }

    // The last identifier's token is kept for the next line: a line with another identifier,
    // on this thread or another, gets its own token, never the one kept.
    void callIdTokenFollowsEachIdentifier() {
        // An identifier differing only in letter case is another identifier: its token is not
        // abc123xyz's.
        const QList<std::pair<QString, QString>> lines = {
            {u"abc123xyz"_s, tokenAbc},
            {u"abc123xyz"_s, tokenAbc},
            {u"a84b4c76e66710@pc33.example.com"_s, tokenA84},
            {u"abc123xyz"_s, tokenAbc},
            {u"ABC123XYZ"_s, QString()},
            {u"abc123xyz"_s, tokenAbc},
        };
        for (const auto &[id, token] : lines) {
            const QString out = PrivacyPolicy::redactLogForFile(u"Call-ID: "_s + id);
            if (token.isNull())
                QVERIFY2(out.startsWith(u"Call-ID: [callid-"_s) && !out.contains(tokenAbc), qPrintable(out));
            else
                QCOMPARE(out, u"Call-ID: "_s + token);
        }
        QString otherThread;
        QScopedPointer<QThread> thread(QThread::create([&otherThread] {
            otherThread = PrivacyPolicy::redactLogForFile(u"Call-ID: a84b4c76e66710@pc33.example.com"_s);
        }));
        thread->start();
        QVERIFY(thread->wait());
        QCOMPARE(otherThread, u"Call-ID: "_s + tokenA84);
        QCOMPARE(PrivacyPolicy::redactLogForFile(u"Call-ID: abc123xyz"_s), u"Call-ID: "_s + tokenAbc);
    }

    // No rule may leave the user part of an identity in the file output, encoded or not.
    void encodedIdentityLeavesNoUser_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("register") << u"REGISTER sip:alice%40example.com"_s;
        QTest::newRow("upper-case escape") << u"To: <sip:alice%40EXAMPLE.COM>"_s;
        QTest::newRow("lower-case escape") << u"sips:alice%2eb%40example.org;transport=tls"_s;
        QTest::newRow("in a url") << u"https://x.example/?to=sip%3Aalice%40example.com"_s;
    }
    void encodedIdentityLeavesNoUser() {
        QFETCH(QString, input);
        const QString out = PrivacyPolicy::redactLogForFile(input);
        QVERIFY2(!out.contains(u"alice"_s, Qt::CaseInsensitive), qPrintable(out));
    }

    void maskDisplay_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("expected");
        for (const MaskCase &c : maskCases())
            QTest::newRow(c.name) << c.input << c.enabled << c.expected;
    }
    void maskDisplay() {
        QFETCH(QString, input);
        QFETCH(bool, enabled);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::maskDisplay(input, enabled), expected);
    }

    // Redacting an already redacted line changes nothing, for both rule sets.
    void redactionIsIdempotent_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : fileCases())
            QTest::newRow(qPrintable(u"file: "_s + QLatin1StringView(c.name))) << c.input;
        for (const RedactCase &c : consoleCases())
            QTest::newRow(qPrintable(u"console: "_s + QLatin1StringView(c.name))) << c.input;
        for (const MaskCase &c : maskCases())
            QTest::newRow(qPrintable(u"mask: "_s + QLatin1StringView(c.name))) << c.input;
    }
    void redactionIsIdempotent() {
        QFETCH(QString, input);
        const QString file = PrivacyPolicy::redactLogForFile(input);
        QCOMPARE(PrivacyPolicy::redactLogForFile(file), file);
        const QString console = PrivacyPolicy::redactLog(input);
        QCOMPARE(PrivacyPolicy::redactLog(console), console);
    }

    // Inputs that once made an expression give up or take quadratic time: they complete and
    // nothing after the long part is let through.
    void longInputs_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("console");
        const QString dotted = u"a."_s.repeated(50000);
        QTest::newRow("dotted run, then a host") << dotted + u" then pbx.example.com"_s
                                                 << u"[endpoint]. then [endpoint]"_s << u"[endpoint]. then [endpoint]"_s;
        const QString name = u"a."_s.repeated(50000) + u"a"_s;
        QTest::newRow("one long host name") << name + u" up"_s << u"[endpoint] up"_s << u"[endpoint] up"_s;
        const QString underscored = u"a."_s.repeated(50000) + u"_"_s;
        QTest::newRow("dotted run ending in an underscore, then a host")
            << underscored + u" pbx.example.com"_s << underscored + u" [endpoint]"_s << underscored + u" [endpoint]"_s;
        const QString digits = u"x 12 "_s.repeated(20000);
        QTest::newRow("many short numbers") << digits << digits << digits;
        QTest::newRow("many phone numbers") << u"x 0612345678 "_s.repeated(8000) << u"x ******5678 "_s.repeated(8000)
                                            << u"x [number] "_s.repeated(8000);
        // A value of many glued keys with nothing after the last: each split of it is tried once.
        QTest::newRow("many glued digest keywords") << u"nonce="_s + u"xnonce="_s.repeated(20000) + u" ;"_s
                                                    << u"nonce=[redacted] ;"_s
                                                    << u"nonce="_s + u"xnonce="_s.repeated(20000) + u" ;"_s;
        QTest::newRow("many glued credential keys") << u"password="_s + u"xtoken="_s.repeated(20000) + u" ;"_s
                                                    << u"password=[redacted] ;"_s << u"[sensitive log omitted]"_s;
    }
    void longInputs() {
        QFETCH(QString, input);
        QFETCH(QString, file);
        QFETCH(QString, console);
        QVERIFY(input.size() >= 100000);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), file);
        QCOMPARE(PrivacyPolicy::redactLog(input), console);
    }

    // Where an expression cannot finish a text, the rest of it is redacted, never passed
    // through: the address expression gives up on a long run of colons (it did with the
    // engine's limits here), and the address after the run must not stay readable.
    void unfinishedScanRedactsTheRest_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("colons, then an address") << u":"_s.repeated(100000) + u" then fe80::1:2bad"_s;
        QTest::newRow("text, colons, then an address") << u"id "_s + u":"_s.repeated(100000) + u" fe80::1:2bad"_s;
    }
    void unfinishedScanRedactsTheRest() {
        QFETCH(QString, input);
        for (const QString &out : {PrivacyPolicy::redactLogForFile(input), PrivacyPolicy::redactLog(input)})
            QVERIFY2(!out.contains(u"2bad"_s), qPrintable(out.right(40)));
    }

    // Display masking over long texts: every number masked, in one pass.
    void maskDisplayLongText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("many short numbers") << u"x 12 "_s.repeated(40000) << u"x ** "_s.repeated(40000);
        QTest::newRow("long blanks after an extension marker") << (u"ext"_s + u" "_s.repeated(100000) + u"4567"_s)
                                                                << (u"ext"_s + u" "_s.repeated(100000) + u"****"_s);
        QTest::newRow("escaped numbers") << u"%31%32 "_s.repeated(20000) << u"%**%** "_s.repeated(20000);
        QTest::newRow("lone surrogates between numbers")
            << (u"12"_s + QChar(0xD800)).repeated(40000) << (u"**"_s + QChar(0xD800)).repeated(40000);
        QTest::newRow("parameters after a bracket")
            << (u"<sip:1> 12345;x=6789 "_s).repeated(10000) << (u"<sip:*> **345;x=**** "_s).repeated(10000);
    }
    void maskDisplayLongText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QVERIFY(input.size() >= 100000);
        QCOMPARE(PrivacyPolicy::maskDisplay(input, true), expected);
    }

    void validRetentionDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("valid");
        for (int d : {0, 1, 7, 30})
            QTest::newRow(qPrintable(QString::number(d))) << d << true;
        for (int d : {-1, 2, 14, 31, INT_MIN, INT_MAX})
            QTest::newRow(qPrintable(QString::number(d))) << d << false;
    }
    void validRetentionDays() {
        QFETCH(int, days);
        QFETCH(bool, valid);
        QCOMPARE(PrivacyPolicy::validRetentionDays(days), valid);
    }

    void expired_data() {
        QTest::addColumn<qint64>("entry");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("expired");
        QTest::newRow("older than a day") << qint64(913599) << qint64(1000000) << 1 << true;
        QTest::newRow("exactly a day old") << qint64(913600) << qint64(1000000) << 1 << false;
        QTest::newRow("now inside first window") << qint64(0) << qint64(86399) << 1 << false;
        QTest::newRow("now at first window") << qint64(0) << qint64(86400) << 1 << false;
        QTest::newRow("keep for ever") << qint64(0) << qint64(1000000000) << 0 << false;
        QTest::newRow("seven days") << qint64(1000000 - 7 * 86400 - 1) << qint64(1000000) << 7 << true;
        QTest::newRow("thirty days") << qint64(1) << qint64(30 * 86400 + 2) << 30 << true;
        QTest::newRow("invalid days") << qint64(0) << qint64(1000000000) << 2 << false;
        QTest::newRow("negative days") << qint64(0) << qint64(1000000000) << -1 << false;
        QTest::newRow("negative entry") << qint64(-5) << qint64(1000000) << 1 << false;
        QTest::newRow("negative now") << qint64(0) << qint64(-1) << 1 << false;
    }
    void expired() {
        QFETCH(qint64, entry);
        QFETCH(qint64, now);
        QFETCH(int, days);
        QFETCH(bool, expired);
        QCOMPARE(PrivacyPolicy::expired(entry, now, days), expired);
    }
};

QTEST_GUILESS_MAIN(TestPrivacyPolicy)
#include "tst_PrivacyPolicy.moc"
