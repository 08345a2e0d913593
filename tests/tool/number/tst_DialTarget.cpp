// The dial target a transfer or dial field reads from a typed text: a number, a service code or
// a compact run of tone characters, never a name or an address with letters.
#include "tool/number/DialTarget.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDialTarget : public QObject {
    Q_OBJECT

private slots:
    void fromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        // Punctuation of a written number goes; a doubled "+" is read as one.
        QTest::newRow("brackets") << u"(12) 34"_s << u"1234"_s;
        QTest::newRow("international") << u"+44 20"_s << u"+4420"_s;
        QTest::newRow("double plus") << u"++44 20"_s << u"+4420"_s;
        QTest::newRow("dots and hyphens") << u" 01.23-45 "_s << u"012345"_s;
        // Schemes and parameters.
        QTest::newRow("tel scheme") << u"tel:+33 12"_s << u"+3312"_s;
        QTest::newRow("sip scheme") << u"sip:1002"_s << u"1002"_s;
        QTest::newRow("sips upper case") << u"SIPS:1002@example.org"_s << u"1002"_s;
        QTest::newRow("tel then sip keeps sip") << u"tel:sip:1002"_s << QString();
        QTest::newRow("parameter") << u"1002;ext=5"_s << u"1002"_s;
        QTest::newRow("header part") << u"12?34"_s << u"12"_s;
        QTest::newRow("one colon") << u"12:34"_s << u"12"_s;
        QTest::newRow("two colons") << u"1:2:3"_s << QString();
        // Service codes and tone runs.
        QTest::newRow("service code") << u"*72#"_s << u"*72#"_s;
        QTest::newRow("encoded hash") << u"*72%23"_s << u"*72#"_s;
        QTest::newRow("tones between digits") << u"1*2#3"_s << u"1*2#3"_s;
        QTest::newRow("spaced hash") << u"12 34 #"_s << u"1234#"_s;
        QTest::newRow("lone star") << u"*"_s << u"*"_s;
        QTest::newRow("lone hash") << u"#"_s << u"#"_s;
        QTest::newRow("plus and star") << u"+*1"_s << u"+*1"_s;
        // No target.
        QTest::newRow("lone plus") << u"+"_s << QString();
        QTest::newRow("double plus star") << u"++*1"_s << QString();
        QTest::newRow("slash") << u"12/34"_s << QString();
        QTest::newRow("name and number") << u"Alice 1002"_s << QString();
        QTest::newRow("user name address") << u"sip:alice@example.org"_s << QString();
        QTest::newRow("blank") << u"   "_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void fromText() {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QCOMPARE(DialTarget::fromText(text), target);
    }
};

QTEST_GUILESS_MAIN(TestDialTarget)
#include "tst_DialTarget.moc"
