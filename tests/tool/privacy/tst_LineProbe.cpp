#include "tool/privacy/LineProbe.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Redaction::LineProbe;
using Redaction::Word;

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
