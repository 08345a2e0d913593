// The dial target a transfer or dial field reads from a typed text: a number, a service code or
// a compact run of tone characters, never a name or an address with letters; and, beside it, the
// extension or address such a text names.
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

    // An extension or an address is what a transfer field reaches beside numbers: a name of the
    // line alone, or a user at a host, as the SDK interprets every dialled address.
    void addressFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("extension") << u"agent2"_s << u"agent2"_s;
        QTest::newRow("extension spaced") << u"  agent2 "_s << u"agent2"_s;
        QTest::newRow("address") << u"agent2@example.org"_s << u"agent2@example.org"_s;
        QTest::newRow("address with port") << u"agent2@127.0.0.1:5061"_s << u"agent2@127.0.0.1:5061"_s;
        QTest::newRow("sip scheme cut") << u"sip:agent2@example.org"_s << u"agent2@example.org"_s;
        QTest::newRow("sips upper case cut") << u"SIPS:agent.two@example.org"_s << u"agent.two@example.org"_s;
        // A number stays a number: its dial target decides, not its host.
        QTest::newRow("number") << u"1002"_s << QString();
        QTest::newRow("number at host") << u"1002@example.org"_s << QString();
        QTest::newRow("service code") << u"*72#"_s << QString();
        // No address.
        QTest::newRow("no letter") << u"1:2:3"_s << QString();
        QTest::newRow("name with a space") << u"Alice Smith"_s << QString();
        QTest::newRow("empty user") << u"@example.org"_s << QString();
        QTest::newRow("empty host") << u"agent2@"_s << QString();
        QTest::newRow("two hosts") << u"agent2@a@b"_s << QString();
        QTest::newRow("parameter") << u"agent2@example.org;transport=tls"_s << QString();
        QTest::newRow("markup") << u"<b>agent2</b>"_s << QString();
        QTest::newRow("scheme only") << u"sip:"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void addressFromText() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(DialTarget::addressFromText(text), address);
    }
};

QTEST_GUILESS_MAIN(TestDialTarget)
#include "tst_DialTarget.moc"
