#include "tool/privacy/EndpointRedaction.h"
#include "tool/privacy/FileRedaction.h"
#include "tool/privacy/LineProbe.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Redaction::LineProbe;
using Redaction::Word;

namespace {

void holdsWhatAScanFinds(const LineProbe &probe, const QString &text) {
    const LineProbe fresh(text);
    for (int c = 0; c < 128; ++c)
        QVERIFY2(!fresh.has(char(c)) || probe.has(char(c)), qPrintable(u"character %1 in %2"_s.arg(c).arg(text)));
    for (int w = 0; w < int(Word::Count); ++w)
        QVERIFY2(!fresh.word(Word(w)) || probe.word(Word(w)), qPrintable(u"word %1 in %2"_s.arg(w).arg(text)));
    QCOMPARE(probe.has('.'), fresh.has('.'));
    QCOMPARE(probe.asciiDigits(), fresh.asciiDigits());
    QCOMPARE(probe.colons(), fresh.colons());
    QVERIFY(!fresh.closeColons() || probe.closeColons());
    QCOMPARE(probe.onlyAscii(), fresh.onlyAscii());
    QCOMPARE(probe.maySplitSurrogate(), fresh.maySplitSurrogate());
}

} // namespace

// The probe decides which redaction passes run at all: a word, character or count it misses
// turns a pass off and lets what that pass would have redacted through.
class TestLineProbe : public QObject {
    Q_OBJECT

private slots:
    void findsWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("found");
        const auto row = [](const char *name, const QString &text, Word word, bool found) {
            QTest::newRow(name) << text << int(word) << found;
        };
        row("alone", u"token"_s, Word::Token, true);
        row("any letter case", u"X-Auth-TOKEN: x"_s, Word::Token, true);
        row("inside a longer word", u"mypassword=x"_s, Word::Passw, true);
        row("at the very end", u"Call-ID i:"_s, Word::CompactCallId, true);
        row("cut short at the end", u"x authorizatio"_s, Word::Authorization, false);
        row("after another word starting alike", u"call callee"_s, Word::Callee, true);
        row("second occurrence after a near miss", u"respons response="_s, Word::Response, true);
        row("one letter apart", u"tokn"_s, Word::Token, false);
        row("absent", u"state changed to Connected"_s, Word::Bearer, false);
        row("a call-id name in another letter case", u"x CALL_ID=1"_s, Word::CallUnderscoreId, true);
        row("a call-id name without its dash", u"CallID: 1"_s, Word::CallId, true);
        row("a call is no call-id name", u"Ringing for call 8nB4 (call-i d, callid-less)"_s, Word::CallDashId, false);
        // Case-insensitive matching reaches beyond ASCII (the Kelvin sign folds to "k"): any
        // other character makes every word a "maybe".
        row("other characters make every word maybe", u"to\u212Aen"_s, Word::Token, true);
    }
    void findsWords() {
        QFETCH(QString, text);
        QFETCH(int, word);
        QFETCH(bool, found);
        QCOMPARE(LineProbe(text).word(Word(word)), found);
    }

    void countsAndCharacters() {
        const LineProbe probe(u"sip:+4930123456@pbx;a=\"b\"\r"_s);
        QCOMPARE(probe.asciiDigits(), 10);
        QCOMPARE(probe.colons(), 1);
        for (const char c : {'@', ';', '=', '"', '\r', '+'})
            QVERIFY2(probe.has(c), QByteArray(1, c).constData());
        for (const char c : {'.', '%', '<', '\n'})
            QVERIFY(!probe.has(c));
        QVERIFY(probe.onlyAscii());
        QVERIFY(!probe.maySplitSurrogate());
    }

    // Every ASCII character is told apart from every other one, NUL and DEL among them.
    void hasEachCharacterAlone() {
        QString all;
        for (int c = 0; c < 128; ++c) {
            const LineProbe probe{QString(QChar(c))};
            for (int other = 0; other < 128; ++other)
                QVERIFY2(probe.has(char(other)) == (other == c), qPrintable(u"%1 in %2"_s.arg(other).arg(c)));
            all += QChar(c);
        }
        const LineProbe probe(all);
        for (int c = 0; c < 128; ++c)
            QVERIFY2(probe.has(char(c)), qPrintable(QString::number(c)));
        QCOMPARE(probe.asciiDigits(), 10);
        QCOMPARE(probe.colons(), 1);
    }

    void closeColons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("close");
        QTest::newRow("compressed address") << u"fe80::1"_s << true;
        QTest::newRow("four hex digits between") << u"2001:db8a:1"_s << true;
        QTest::newRow("five between") << u"12345:12345:"_s << false;
        QTest::newRow("one colon") << u"Call-ID: x"_s << false;
    }
    void closeColons() {
        QFETCH(QString, text);
        QFETCH(bool, close);
        QCOMPARE(LineProbe(text).closeColons(), close);
    }

    // After a reset the probe describes the new text only.
    void resetForgetsTheOldText() {
        LineProbe probe(u"password: 0612345678"_s);
        probe.reset(u"[redacted]"_s);
        QVERIFY(!probe.word(Word::Passw));
        QCOMPARE(probe.asciiDigits(), 0);
        QCOMPARE(probe.colons(), 0);
        QVERIFY(!probe.has(':'));
    }

    // The words the passes look for after a match, from every start: a word missed turns the
    // rest of the line's search off. An ASCII text is read as a case-insensitive search would.
    void holdsWordFrom_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::newRow("at the start and end") << u"nonce=1, NONCE"_s << u"nonce"_s;
        QTest::newRow("mixed letter case, cut short") << u"x rEsPoNsE=1 respons"_s << u"response"_s;
        QTest::newRow("with a colon") << u"TEL:1 te:2 tel tel:"_s << u"tel:"_s;
        QTest::newRow("overlapping near misses") << u"uuri urI"_s << u"uri"_s;
        QTest::newRow("NUL inside") << QString(u"op\0aque opaque\0"_s) << u"opaque"_s;
        QTest::newRow("empty text") << QString() << u"call"_s;
    }
    void holdsWordFrom() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        const LineProbe probe(text);
        for (qsizetype from = 0; from <= text.size() + 1; ++from)
            QVERIFY2(probe.mayHoldWordFrom(text, from, word) == (QStringView(text).indexOf(word, from, Qt::CaseInsensitive) >= 0),
                     qPrintable(u"from %1"_s.arg(from)));
        // Any other character makes it a "maybe", as case-insensitive matching reaches beyond ASCII.
        const QString other = text + u"\u212A"_s;
        QVERIFY(LineProbe(other).mayHoldWordFrom(other, other.size(), word));
    }

    // The endpoint pass and the address-user rule hand their probe on without reading their
    // output again: what a scan of that output finds, the probe must still answer (a word or
    // character answered "no" turns a pass off), with the counts as they now stand. Lines whose
    // names, addresses and users take digits, words, dots, colons and escapes with them, keep a
    // full stop, or stand beside other names; each through the endpoint pass alone and through
    // a whole pass of the file rules.
    void probeHandedOnHoldsTheOutput_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("names with digits") << u"From: <sip:0612345678@pbx1.example.com>;tag=a9Zk2"_s;
        QTest::newRow("words inside names") << u"to api.token.example.com and phone.tel.example.org:5060"_s;
        QTest::newRow("every dot goes") << u"REGISTER sip:pbx.example.com"_s;
        QTest::newRow("full stop stays") << u"connect to pbx.example.com."_s;
        QTest::newRow("dots left") << u"SIP/2.0 via a.example.com 1.2.3 G.711"_s;
        QTest::newRow("colons around a name") << u"a:b.example.com:c ::x.y.z::1 fe80::1"_s;
        QTest::newRow("address glued to a name") << u"pbx.example::1 and 10.0.0.1 host1.example.net"_s;
        QTest::newRow("localhost") << u"localhost:5060 LOCALHOST.example.com x"_s;
        QTest::newRow("brackets and digits") << u"[1700000000] pbx.example.com [2.example.com]"_s;
        QTest::newRow("addresses only") << u"Via: SIP/2.0/TLS 192.168.1.20:5061;branch=z9hG4bK.Xq3rT9aP1"_s;
        QTest::newRow("address between close colons") << u"a:1.2.3.4:b o=x 1 2 IN IP4 10.0.0.1"_s;
        QTest::newRow("address and name") << u"10.0.0.1token sip.example.com 1.2.3.4."_s;
        QTest::newRow("masked user") << u"From: <sip:0612345678@pbx>;tag=1"_s;
        QTest::newRow("users with colons and parameters") << u"sip:a:b:c@h:1 sip:+33612345678;x=1:2@h sips:x::y@z"_s;
        QTest::newRow("users with words, dots and escapes") << u"sip:token.phone%2Bx@h tel:alice.ha1@pbx.example.com"_s;
        QTest::newRow("user named and masked") << u"To: \"Agent 204\" <sip:agent204@pbx.example.com> <sip:+4930123456789@h>"_s;
        QTest::newRow("display names with colons, words and long numbers")
            << u"From: \"a:1\" <sip:x@h>, To: 12 <sip:y@h> Contact: \"ha1 phone 0612345678\" <sip:z@h> to:\"1:\":<x>"_s;
        QTest::newRow("quoted names before addresses") << u"x \"token 7:\" <sip:a@h> \"+33 6 12 34 56 78\" <tel:+1> y"_s;
        QTest::newRow("digest values") << u"Digest realm=\"a\", nonce=\"W7xT4Q2jD0uP1nL8fHk3\", opaque = \"a:b:9\" ,response=x1:2:3 "
                                           u"cnonce=tokenphone nonce=mypassword=\"y:1\" o"_s;
        QTest::newRow("tel numbers") << u"P-Asserted-Identity: <TEL:+4930123456789> tel:alice:b tel:12;x=1:2 Tel:+49 7"_s;
    }
    void probeHandedOnHoldsTheOutput() {
        QFETCH(QString, text);
        LineProbe endpoints(text);
        const QString afterEndpoints = Redaction::redactEndpoints(text, endpoints, true);
        holdsWhatAScanFinds(endpoints, afterEndpoints);
        LineProbe pass(text);
        const QString afterPass = Redaction::redactFileOnce(text, pass);
        QVERIFY2(afterPass != text, qPrintable(afterPass));
        holdsWhatAScanFinds(pass, afterPass);
    }

    // A long text is counted in slices: a count that wrapped would hide its character, one
    // carried from slice to slice would count a digit twice, and a word across a slice's end
    // would be lost if the character before it were forgotten there.
    void longTextsCountEveryCharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one digit 256 times") << QString(256, u'7');
        QTest::newRow("one digit 65,536 times") << QString(65536, u'7');
        QTest::newRow("digits across many slices") << u"0123456789"_s.repeated(7000) + u"x:"_s;
        QTest::newRow("a word across the first slice's end") << QString(253, u' ') + u"token=1 a"_s;
        QTest::newRow("a word across a later slice's end") << QString(32767, u' ') + u"token=1 a"_s;
        QTest::newRow("a character only after the first slice") << QString(40000, u'a') + u"@5:"_s;
    }
    void longTextsCountEveryCharacter() {
        QFETCH(QString, text);
        const LineProbe probe(text);
        int digits = 0;
        int colons = 0;
        for (const QChar c : text) {
            digits += (c >= u'0' && c <= u'9') ? 1 : 0;
            colons += c == u':' ? 1 : 0;
        }
        QCOMPARE(probe.asciiDigits(), digits);
        QCOMPARE(probe.colons(), colons);
        for (int c = 0; c < 128; ++c)
            QVERIFY2(probe.has(char(c)) == text.contains(QChar(c)), qPrintable(QString::number(c)));
        QCOMPARE(probe.word(Word::Token), text.contains(u"token"_s));
    }

    void surrogates() {
        QString lone = u"x"_s;
        lone.append(QChar(0xD800));
        QVERIFY(LineProbe(lone).maySplitSurrogate());
        QVERIFY(LineProbe(u"ok \U0001F600"_s).maySplitSurrogate());
        QVERIFY(!LineProbe(u"caf\u00e9"_s).maySplitSurrogate());
    }
};

QTEST_GUILESS_MAIN(TestLineProbe)
#include "tst_LineProbe.moc"
