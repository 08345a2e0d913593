// The report text scrubber and the address literal rules: what leaves in a report's texts,
// with the values that must survive (counters, epoch times, SDP numbers) next to those that
// must not; a second pass over a scrubbed text never changes it again.
#include "tool/crash/SentryScrub.h"
#include "tool/crash/SentryScrubDetail.h"
#include "tests/support/CredentialTexts.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins the exact output of the report scrubber and of the address rules beneath it, one table row
// per case. Qt Test pairs a slot ending in _data with the slot of the same name without it: the
// first fills the rows, the second runs once for each row and fetches the columns by name. The
// larger table compares whole texts, while the credential list shared with the log redaction only
// asks that the secret is gone. Address replacement, the literal predicates, digit masking and the
// host tag are also called directly, so a failing scrub row can be traced to its rule. The slots
// share no state.
class TestSentryScrub : public QObject {
    Q_OBJECT
private slots:
    // The second column is also scrubbed again by the test, so an expected text must itself be
    // stable: a row whose placeholder or leftover digits would be masked on another pass fails
    // even if the first result is right.
    void scrub_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrubbed");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a log line's timestamp stays") << u"2027-01-02 21:36:26.123 | INFO | app | started"_s
                                                      << u"2027-01-02 21:36:26.123 | INFO | app | started"_s;
        // The colon before the milliseconds gives 21:36:26:123 four colon-separated groups, which
        // must be taken neither for an address nor for a long number.
        QTest::newRow("a console line's timestamp stays") << u"2027-01-02 21:36:26:123 INFO [app] started"_s
                                                          << u"2027-01-02 21:36:26:123 INFO [app] started"_s;
        // The date and time do not shield the rest of the line: of the ten digits in 0612345678
        // the first six become stars and the last four stay, so the length is kept.
        QTest::newRow("a number after a timestamp is masked") << u"2027-01-02 21:36:26 dial 0612345678"_s
                                                              << u"2027-01-02 21:36:26 dial ******5678"_s;
        QTest::newRow("nothing to mask") << u"registration refreshed after 300 s"_s
                                         << u"registration refreshed after 300 s"_s;
        // Display names and user parts.
        QTest::newRow("unquoted name, international user")
            << u"To: John Smith <sip:+14155550123@example.com>"_s << u"To: <sip:+*******0123@example.com>"_s;
        // A quoted name goes together with its quotes and the blank after it. A user part of
        // letters has no last digits to keep, so it is replaced as a whole.
        QTest::newRow("quoted name, letters user") << u"\"Alice\" <sip:alice@example.com>"_s
                                                   << u"<sip:[user]@example.com>"_s;
        // Keeping the last four digits would leave 1234 readable in full, so a user this short
        // gets the placeholder instead of stars.
        QTest::newRow("four-digit user") << u"sip:1234@example.com"_s << u"sip:[user]@example.com"_s;
        // Stars and a plus sign must not be read as an ordinary user name; otherwise a second pass
        // would turn an already masked number into [user].
        QTest::newRow("masked user stays") << u"sip:+*******0123@example.com"_s << u"sip:+*******0123@example.com"_s;
        QTest::newRow("short tel") << u"tel:123"_s << u"tel:[user]"_s;
        // Separators keep their places: of the eleven digits the first seven become stars, and the
        // parameter after the semicolon is not counted with them.
        QTest::newRow("tel with dashes and parameter") << u"tel:+1-415-555-0123;ext=12"_s
                                                       << u"tel:+*-***-***-0123;ext=12"_s;
        // User and password share one placeholder, so nothing after the inner colon is left
        // behind.
        QTest::newRow("user and password") << u"sip:bob:hunter22@example.com"_s << u"sip:[user]@example.com"_s;
        // Credentials written as key and value.
        QTest::newRow("password") << u"password=hunter2"_s << u"password=[token]"_s;
        QTest::newRow("quoted client secret") << u"client_secret: \"abc def\""_s << u"client_secret: \"[token]\""_s;
        QTest::newRow("access token") << u"access_token=xyz&next=1"_s << u"access_token=[token]&next=1"_s;
        QTest::newRow("api-key") << u"api-key: k123"_s << u"api-key: [token]"_s;
        QTest::newRow("apikey") << u"apikey=zz"_s << u"apikey=[token]"_s;
        QTest::newRow("credential") << u"credential='c d'"_s << u"credential='[token]'"_s;
        QTest::newRow("ha1") << u"ha1=abcdef"_s << u"ha1=[token]"_s;
        QTest::newRow("pwd") << u"pwd=x1"_s << u"pwd=[token]"_s;
        // An array goes with its brackets, as one placeholder for all its elements, and the text
        // after it stays. The placeholder is bracketed too, so the second pass must not see it as
        // a new array to change.
        QTest::newRow("JSON array value") << u"{\"password\": [\"a b\", \"c\"], \"n\": 1}"_s
                                          << u"{\"password\": [token], \"n\": 1}"_s;
        QTest::newRow("JSON object value") << u"token={\"v\": \"x y\"} end"_s << u"token=[token] end"_s;
        // With no closing bracket the value runs to the end of the text, the trailing comma and
        // blank included.
        QTest::newRow("unclosed array value") << u"secret=[\"abc\", "_s << u"secret=[token]"_s;
        // A credential key as the value: the value after it goes with it.
        QTest::newRow("key-shaped value") << u"password=mytoken= x9 end"_s << u"password=[token] end"_s;
        // The first key stays and the repeated one is masked along with x9. Stopping at the repeat
        // would leave x9 in the report; the comma ends the value.
        QTest::newRow("key repeated as its value") << u"mypassword: mypassword: x9, n"_s << u"mypassword: [token], n"_s;
        QTest::newRow("quoted keys glued") << u"x'password': \"password\":\"y9\" z"_s << u"x'password': \"[token]\" z"_s;
        // The value starts at the word nonce, not at a quote, so the inner quotes are masked too;
        // in the row above, the quotes around the last value survive.
        QTest::newRow("digest parameter as the value") << u"password= nonce=\"x9 y\" end"_s
                                                       << u"password= [token] end"_s;
        QTest::newRow("digest parameter as a plain value") << u"token=response=x9 end"_s << u"token=[token] end"_s;
        // Here the repeated keyword stays and only x9 goes, whereas the single keyword in the row
        // above is masked with its value.
        QTest::newRow("repeated digest keyword as the value") << u"password= response=(response = x9 end"_s
                                                              << u"password= response=(response = [token] end"_s;
        QTest::newRow("scheme then a digest parameter as the value") << u"password':Basic nonce=\"x9 y\" end"_s
                                                                     << u"password':[token] end"_s;
        // After the scheme word, keys and scheme words go with the credential; a repeated digest
        // keyword is left to its own match.
        QTest::newRow("scheme then a repeated digest keyword") << u"'password':Basic  response=(response = x9 end"_s
                                                               << u"'password':[token]  response=(response = [token] end"_s;
        // Blanks around the equals sign do not end the value; if they did, the placeholder would
        // replace only the keyword and x9 would remain.
        QTest::newRow("scheme then a digest parameter and blanks") << u"'password':Basic response = x9 end"_s
                                                                   << u"'password':[token] end"_s;
        // Bearer, password=, mytoken= and x9 form one chain, which collapses into a single
        // placeholder.
        QTest::newRow("scheme then a key-shaped value") << u"password= Bearer password=mytoken= x9 end"_s
                                                        << u"password= [token] end"_s;
        QTest::newRow("scheme, key, scheme") << u"'password':Basic token: Bearer x9 end"_s << u"'password':[token] end"_s;
        QTest::newRow("scheme, key, array") << u"'password':Basic  secret=[\"x9\"] end"_s << u"'password':[token] end"_s;
        // The name k is no credential key, yet the quoted text glued to it is taken up to its
        // closing quote; ending at the blank would leave y behind.
        QTest::newRow("unknown key glued to a quoted value") << u"token=k:'x9 y' end"_s << u"token=[token] end"_s;
        // The value is itself a credential word, but no separator follows it, so it is masked as a
        // plain value and the word after it is not drawn in.
        QTest::newRow("key then a value of its own") << u"password=secret"_s << u"password=[token]"_s;
        QTest::newRow("key-shaped value at the end") << u"token=mytoken="_s << u"token=[token]"_s;
        QTest::newRow("Bearer word as the value") << u"token: Bearer x9.y end"_s << u"token: [token] end"_s;
        // A keyword repeated with a value of its own: the value after the last one goes.
        QTest::newRow("repeated basic") << u"basic basic x9 end"_s << u"basic basic [token] end"_s;
        QTest::newRow("repeated scheme, any case") << u"Basic BASIC x9"_s << u"Basic BASIC [token]"_s;
        QTest::newRow("repeated digest keyword") << u"response=(response = x9 end"_s
                                                 << u"response=(response = [token] end"_s;
        // All three keywords stay and only the value after the last one goes. In the row below,
        // response has no equals sign after it and so is the value itself.
        QTest::newRow("digest keyword glued to another") << u"nonce=response=(response = x9"_s
                                                         << u"nonce=response=(response = [token]"_s;
        QTest::newRow("digest keyword as a plain value") << u"nonce=response, next"_s << u"nonce=[token], next"_s;
        // A quoted value cut off: its quote does not close on the next credential's opening quote.
        QTest::newRow("cut-off value before a digest value") << u"nonce=\"ab nonce=\"x9\" end"_s
                                                             << u"nonce=\"[token] nonce=\"[token]\" end"_s;
        // The opening quote of the cut-off value stays without a partner and ab is masked; the
        // array after secret= is then masked as a credential of its own.
        QTest::newRow("cut-off value before an array") << u"password=\"ab secret=[\"x9\"]"_s
                                                       << u"password=\"[token] secret=[token]"_s;
        QTest::newRow("cut-off value at the end") << u"response=\"deadbeef"_s << u"response=\"[token]"_s;
        QTest::newRow("quoted value with blanks, then a comma") << u"token='a b', n=1"_s << u"token='[token]', n=1"_s;
        QTest::newRow("repeated scheme as the value") << u"password= basic basic x9 end"_s << u"password= [token] end"_s;
        // Unlike mypassword and mytoken in the rows above, these names end in a credential word
        // but hold a flag and a count, which must stay readable.
        QTest::newRow("hasToken and maxToken") << u"hasToken=true maxToken=5"_s << u"hasToken=true maxToken=5"_s;
        // Either placeholder counts as masked: [redacted] is not rewritten to [token].
        QTest::newRow("already masked") << u"password=[token] secret=[redacted]"_s
                                        << u"password=[token] secret=[redacted]"_s;
        // Without a credential key in front, the scheme word stays and only its credential goes;
        // after token: the scheme word is masked as well.
        QTest::newRow("bearer") << u"Authorization: Bearer abc.def"_s << u"Authorization: Bearer [token]"_s;
        // The scheme word alone is enough to mask the next word, even in ordinary prose.
        QTest::newRow("basic in prose") << u"a basic idea here"_s << u"a basic [token] here"_s;
        // The uri value becomes [token] as a digest parameter, not [user] as a SIP address would.
        // Quotes are kept where the input has them and are not added to cnonce or opaque.
        QTest::newRow("digest")
            << u"Digest username=\"bob\", realm=\"example\", nonce=\"n1\", response=\"r2\", cnonce=c3, opaque=o4, uri=\"sip:bob@example.com\""_s
            << u"Digest username=\"[token]\", realm=\"[token]\", nonce=\"[token]\", response=\"[token]\", cnonce=[token], opaque=[token], uri=\"[token]\""_s;
        // Everything after inline: goes, the parts behind the bars included, while the tag and the
        // suite name with its digits stay.
        QTest::newRow("SDP inline key") << u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9|2^20|1:32"_s
                                        << u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[token]"_s;
        QTest::newRow("ICE password") << u"a=ice-pwd:asd88fgpdd777uzjYhagZg"_s << u"a=ice-pwd:[token]"_s;
        // Numbers.
        QTest::newRow("ten digits") << u"call 4155550123 now"_s << u"call ******0123 now"_s;
        QTest::newRow("seven digits") << u"code 1234567 sent"_s << u"code ***4567 sent"_s;
        // Six digits are one short of the seven masked in the row above. The letters between the
        // two numbers keep them from being counted together as ten.
        QTest::newRow("six digits and extension") << u"pin 123456 ext 1234"_s << u"pin 123456 ext 1234"_s;
        // None of the groups has seven digits, but across the blanks they count as one number of
        // eleven: seven become stars and the last four stay.
        QTest::newRow("grouped national number") << u"dial 020 7946 0958"_s << u"dial *** **** 0958"_s;
        QTest::newRow("epoch after ts=") << u"ts=1700000000"_s << u"ts=1700000000"_s;
        // An SSRC is a 32-bit RTP stream number of up to ten digits, so by length alone it would
        // look like a phone number.
        QTest::newRow("epoch after ssrc=") << u"ssrc=1700000000"_s << u"ssrc=1700000000"_s;
        QTest::newRow("epoch in brackets") << u"[1700000000.123]"_s << u"[1700000000.123]"_s;
        QTest::newRow("epoch UTC") << u"1700000000 UTC"_s << u"1700000000 UTC"_s;
        QTest::newRow("epoch at line start") << u"1700000000 | INFO | start"_s << u"1700000000 | INFO | start"_s;
        // The same ten digits that survive in the rows above are masked here, because no key,
        // bracket, UTC or log separator marks them as a time.
        QTest::newRow("epoch digits in a sentence") << u"value 1700000000 here"_s << u"value ******0000 here"_s;
        // The ten-digit priority and the port stay; only the address is replaced.
        QTest::newRow("ICE candidate") << u"a=candidate:1 1 udp 2130706431 192.0.2.5 54400 typ host"_s
                                       << u"a=candidate:1 1 udp 2130706431 [ip] 54400 typ host"_s;
        QTest::newRow("SDP origin") << u"o=- 4611731400430051336 2 IN IP4 192.0.2.5"_s
                                    << u"o=- 4611731400430051336 2 IN IP4 [ip]"_s;
        QTest::newRow("date and time") << u"at 2024-05-17 10:20:30 done"_s << u"at 2024-05-17 10:20:30 done"_s;
        // These seven Arabic-Indic digits come out unchanged, whereas seven ASCII digits would
        // lose the first three.
        QTest::newRow("non-ASCII digits count") << u"ref \u0661\u0662\u0663\u0664\u0665\u0666\u0667 x"_s
                                                << u"ref \u0661\u0662\u0663\u0664\u0665\u0666\u0667 x"_s;
        // A universal character name cannot spell a surrogate, so the lone one is appended as a
        // QChar. It comes out as U+FFFD, which is a valid character and stays the same on the
        // second pass.
        QTest::newRow("unpaired surrogate") << u"password=hunter2 "_s + QChar(0xD800) + u" x"_s
                                            << u"password=[token] \uFFFD x"_s;
        QTest::newRow("bearer with a colon") << u"bearer: abc123"_s << u"bearer: [token]"_s;
        QTest::newRow("basic with an equals sign") << u"Basic = abc123, x"_s << u"Basic = [token], x"_s;
        QTest::newRow("bearer with a colon as a token value") << u"token: Bearer: abc123 x"_s << u"token: [token] x"_s;
        QTest::newRow("scheme with its credential as a digest value") << u"x nonce= bearer: abc123 y"_s
                                                                      << u"x nonce= [token] y"_s;
        QTest::newRow("address with port") << u"from 198.51.100.7:5060"_s << u"from [ip]:5060"_s;
    }
    void scrub() {
        QFETCH(QString, text);
        QFETCH(QString, scrubbed);
        QCOMPARE(SentryScrub::scrub(text), scrubbed);
        // Scrubs the expected text rather than the first result; the two are equal here, since a
        // failed QCOMPARE returns from the slot.
        QCOMPARE(SentryScrub::scrub(scrubbed), scrubbed);
    }

    // The credentials the log file's redaction removes leave no report either, however the
    // value follows its key or scheme word ("bearer: x" as well as "bearer x").
    void credentialsAsTheLogRemovesThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        // A row holds no expected output, only the part that must vanish, so the placeholder may
        // differ between log and report. That part must not occur elsewhere in the text, or the
        // substring check fails although the credential is masked.
        for (const CredentialText &c : credentialTexts())
            QTest::newRow(c.name) << c.text << c.secret;
    }
    // The log redaction is checked first, so an entry it does not cover fails there, before the
    // report scrubber is blamed. The message shows the text that still held the secret.
    void credentialsAsTheLogRemovesThem() {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QVERIFY2(!PrivacyPolicy::redactLogForFile(text).contains(secret), qPrintable(PrivacyPolicy::redactLogForFile(text)));
        const QString scrubbed = SentryScrub::scrub(text);
        QVERIFY2(!scrubbed.contains(secret), qPrintable(scrubbed));
        QCOMPARE(SentryScrub::scrub(scrubbed), scrubbed);
    }

    void phoneHash_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hashed");
        QTest::newRow("four digits") << u"1234"_s << u"1234"_s;
        QTest::newRow("separators kept") << u"+1 (415) 555-0123"_s << u"+* (***) ***-0123"_s;
        QTest::newRow("no digits") << u"abc"_s << u"abc"_s;
    }
    // The result is a mask and not a digest: the last four digits stay, earlier ones become stars,
    // and other characters keep their places. Four digits or fewer therefore come back readable,
    // which callers have to handle.
    void phoneHash() {
        QFETCH(QString, text);
        QFETCH(QString, hashed);
        QCOMPARE(SentryScrub::phoneHash(text), hashed);
    }

    void replaceIps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("IPv4") << u"connect 192.0.2.10 now"_s << u"connect [ip] now"_s;
        QTest::newRow("part over 255") << u"256.1.1.1"_s << u"256.1.1.1"_s;
        QTest::newRow("five parts") << u"1.2.3.4.5"_s << u"1.2.3.4.5"_s;
        QTest::newRow("four-digit last part") << u"1.2.3.4567"_s << u"1.2.3.4567"_s;
        QTest::newRow("letter before") << u"x192.0.2.1"_s << u"x[ip]"_s;
        QTest::newRow("IPv4 with port") << u"192.0.2.1:5060"_s << u"[ip]:5060"_s;
        // A version of four parts has the form of an address and is masked like one.
        QTest::newRow("version text") << u"version 10.2.0.1"_s << u"version [ip]"_s;
        QTest::newRow("IPv6") << u"to 2001:db8::1 ok"_s << u"to [ip] ok"_s;
        QTest::newRow("IPv6 in brackets with port") << u"[2001:db8::1]:5060"_s << u"[ip]:5060"_s;
        // Only the address is replaced and the zone stays, in line with the literal check, which
        // refuses a text that includes a zone.
        QTest::newRow("link-local with zone") << u"fe80::1%eth0"_s << u"[ip]%eth0"_s;
        QTest::newRow("loopback") << u"::1"_s << u"[ip]"_s;
        // The dotted tail belongs to the IPv6 address, so one placeholder covers both, not ::ffff:
        // followed by one.
        QTest::newRow("mapped IPv4") << u"::ffff:192.0.2.1"_s << u"[ip]"_s;
        QTest::newRow("host then address") << u"host:2001:db8::1"_s << u"host:[ip]"_s;
        QTest::newRow("double colon alone") << u"::"_s << u"::"_s;
        QTest::newRow("scope name") << u"App::init"_s << u"App::init"_s;
        QTest::newRow("letters around double colon") << u"x::y"_s << u"x::y"_s;
        // a and b are hex digits, so this is a well-formed address, while x and y in the row above
        // are not. A scope name made only of such letters would be masked.
        QTest::newRow("hex letters around double colon") << u"a::b"_s << u"[ip]"_s;
        QTest::newRow("clock time") << u"12:34:56"_s << u"12:34:56"_s;
        // Six groups without a double colon are no address; eight are needed, as in the next row.
        QTest::newRow("MAC address") << u"00:1a:2b:3c:4d:5e"_s << u"00:1a:2b:3c:4d:5e"_s;
        QTest::newRow("eight groups") << u"1:2:3:4:5:6:7:8"_s << u"[ip]"_s;
        // Without brackets nothing separates the port from the address: 5060 reads as a last group
        // and goes too.
        QTest::newRow("port taken with the address") << u"2001:db8::1:5060"_s << u"[ip]"_s;
    }
    void replaceIps() {
        QFETCH(QString, text);
        QFETCH(QString, replaced);
        QCOMPARE(SentryScrubDetail::replaceIps(text), replaced);
    }

    void literals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ipv4");
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("leading zeros") << u"010.001.000.255"_s << true << false;
        QTest::newRow("three parts") << u"1.2.3"_s << false << false;
        QTest::newRow("empty part") << u"1..2.3"_s << false << false;
        QTest::newRow("two double colons") << u"1::2::3"_s << false << false;
        QTest::newRow("three colons") << u"1:::2"_s << false << false;
        // Splitting at the colons gives eight pieces, but the first is empty, and an empty piece
        // is allowed only as part of a double colon.
        QTest::newRow("leading single colon") << u":1:2:3:4:5:6:7"_s << false << false;
        // A dotted part may only come last.
        QTest::newRow("dotted part before double colon") << u"1.2.3.4::"_s << false << false;
        QTest::newRow("five hex digits") << u"12345::1"_s << false << false;
        QTest::newRow("trailing double colon") << u"1::"_s << false << true;
        QTest::newRow("leading double colon") << u"::1"_s << false << true;
        // The dotted tail fills two groups, so six groups before it make the eight.
        QTest::newRow("dotted tail") << u"1:2:3:4:5:6:1.2.3.4"_s << false << true;
        QTest::newRow("zone") << u"fe80::1%eth0"_s << false << false;
        QTest::newRow("brackets") << u"[::1]"_s << false << false;
        QTest::newRow("seven groups") << u"1:2:3:4:5:6:7"_s << false << false;
    }
    // Both predicates judge the whole text, so a zone or brackets around a good address make it
    // fail. Each row asks both, which also shows that neither accepts the other's form.
    void literals() {
        QFETCH(QString, text);
        QFETCH(bool, ipv4);
        QFETCH(bool, ipv6);
        QCOMPARE(SentryScrub::isIpv4Literal(text), ipv4);
        QCOMPARE(SentryScrub::isIpv6Literal(text), ipv6);
    }

    void edgeHostTag_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("tag");
        QTest::newRow("name with blanks") << u"  edge-eu1.example.org "_s << u"edge-eu1.example.org"_s;
        QTest::newRow("blank") << u"   "_s << QString();
        QTest::newRow("IPv4") << u"192.0.2.7"_s << QString();
        // A port or brackets do not turn an address into a name: the tag is still dropped.
        QTest::newRow("IPv6 in brackets with port") << u"[2001:db8::7]:443"_s << QString();
        QTest::newRow("IPv4 with port") << u"192.0.2.7:5061"_s << QString();
    }
    void edgeHostTag() {
        QFETCH(QString, host);
        QFETCH(QString, tag);
        const QString result = SentryScrub::edgeHostTag(host);
        QCOMPARE(result, tag);
        // QString compares a null and an empty string as equal, so the line above would accept an
        // empty tag where none is expected; this one tells them apart.
        QCOMPARE(result.isNull(), tag.isNull());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file included after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSentryScrub)
#include "tst_SentryScrub.moc"
