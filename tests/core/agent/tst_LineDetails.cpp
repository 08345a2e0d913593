#include "core/agent/LineDetails.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QJsonObject parse(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}
} // namespace

// The platform's line reply kept only where fit to show: a technical text that slipped through
// would put an address or a host on the agent's settings page, a number out of canonical form
// could be dialled wrong, and caller IDs out of order would preselect the wrong one.
class TestLineDetails : public QObject {
    Q_OBJECT

private slots:
    // Display texts: the rules of what counts as technical, through the display name.
    void sanitising_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << u"  Sales line  "_s << u"Sales line"_s;
        QTest::newRow("single word") << u"Sales"_s << u"Sales"_s;
        QTest::newRow("dot and space") << u"Sales. Team"_s << u"Sales. Team"_s;
        QTest::newRow("at sign") << u"sales@example"_s << QString();
        QTest::newRow("sip scheme") << u"sip:1001"_s << QString();
        QTest::newRow("SIPS upper") << u"Line SIPS:x"_s << QString();
        QTest::newRow("tel inside") << u"call tel:+1555"_s << QString();
        QTest::newRow("https") << u"https://x"_s << QString();
        QTest::newRow("ipv4 with port") << u"10.0.0.1:5060"_s << QString();
        QTest::newRow("ipv6") << u"fe80::1"_s << QString();
        QTest::newRow("host with port") << u"pbx.example.com:5061"_s << QString();
        QTest::newRow("words joined by a dot") << u"Sales.Team"_s << QString();
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void sanitising() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        const LineDetails d = LineDetails::fromJson(QJsonObject{{u"displayName"_s, text}, {u"extension"_s, text}});
        QVERIFY(d.valid);
        QCOMPARE(d.displayName, kept);
        QCOMPARE(d.extension, kept);
    }

    // Sections, numbers and caller IDs as read from the reply.
    void sections_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("callerIds"); // number, then "*" for a default
        QTest::addColumn<QStringList>("partial");
        QTest::addColumn<bool>("hide");
        QTest::newRow("empty object") << QByteArray("{}") << false << QStringList() << QStringList() << QStringList() << false;
        QTest::newRow("partial null") << QByteArray(R"({"partial": null})") << true << QStringList() << QStringList() << QStringList() << false;
        QTest::newRow("numbers")
            << QByteArray(R"({"numbers": [{"number": " +15550123001 ", "label": "Main"}, {"number": 15550123002},
                 {"number": "12"}, {"number": "1234567890123456"}, {"number": "+1 555 0123"}, {"number": "555-0123"}, 7,
                 {"number": "+15550123001", "inbound": false}]})")
            << true << QStringList{u"+15550123001"_s, u"+15550123001"_s} << QStringList() << QStringList() << false;
        QTest::newRow("caller id repeated keeps the first")
            << QByteArray(R"({"callerIds": [{"number": "+15550100001"}, {"number": "+15550100001", "default": true}]})")
            << true << QStringList() << QStringList{u"+15550100001"_s} << QStringList() << false;
        QTest::newRow("defaults first")
            << QByteArray(R"({"callerIds": [{"number": "+15550100001"}, {"number": "+15550100002", "default": true},
                 {"number": "+15550100003"}, {"number": "+15550100004", "default": true}]})")
            << true << QStringList()
            << QStringList{u"+15550100002*"_s, u"+15550100004*"_s, u"+15550100001"_s, u"+15550100003"_s}
            << QStringList() << false;
        QTest::newRow("partial list") << QByteArray(R"({"partial": [" numbers ", "numbers", "", 5], "hideNumberAllowed": true})")
                                      << true << QStringList() << QStringList() << QStringList{u"numbers"_s} << true;
        QTest::newRow("wrong types") << QByteArray(R"({"numbers": {}, "callerIds": "x", "hideNumberAllowed": "yes"})")
                                     << true << QStringList() << QStringList() << QStringList() << false;
    }
    void sections() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, callerIds);
        QFETCH(QStringList, partial);
        QFETCH(bool, hide);
        const LineDetails d = LineDetails::fromJson(parse(json));
        QCOMPARE(d.valid, valid);
        QStringList gotNumbers, gotIds;
        for (const LineNumber &n : d.numbers)
            gotNumbers << n.number;
        for (const LineCallerId &c : d.callerIds)
            gotIds << c.number + (c.isDefault ? u"*"_s : QString());
        QCOMPARE(gotNumbers, numbers);
        QCOMPARE(gotIds, callerIds);
        QCOMPARE(d.partial, partial);
        QCOMPARE(d.hideNumberAllowed, hide);
        // The cache form reads back to the same value, every key written.
        QCOMPARE(LineDetails::fromJson(d.toJson()), d);
        if (valid)
            QCOMPARE(d.toJson().size(), 6);
    }

    // A number's label and inbound flag.
    void numberFields() {
        const LineDetails d = LineDetails::fromJson(parse(R"({"numbers": [{"number": "+15550123001", "label": "Main"},
            {"number": "+15550123002", "label": "pbx.example.com", "inbound": false}]})"));
        QCOMPARE(d.numbers.size(), 2);
        QCOMPARE(d.numbers.at(0).label, u"Main"_s);
        QVERIFY(d.numbers.at(0).inbound);
        QCOMPARE(d.numbers.at(1).label, QString());
        QVERIFY(!d.numbers.at(1).inbound);
    }

    // Numbers as the user sees them: none from a text that is not canonical, one entry for two
    // numbers that present alike.
    void presentation() {
        QVERIFY(LineDetails::formatNumber(u"sip:1001@example.org"_s, u"US"_s).isEmpty());
        QVERIFY(LineDetails::formatNumber(u"12"_s, u"US"_s).isEmpty());
        const QString shown = LineDetails::formatNumber(u" +15550123001 "_s, u"US"_s);
        QVERIFY(!shown.isEmpty());
        QVERIFY(!LineDetails::containsTechnicalToken(shown));
        const LineDetails d = LineDetails::fromJson(
            parse(R"({"numbers": [{"number": "+15550123001"}, {"number": "+15550123001", "label": "again"}]})"));
        QCOMPARE(d.formattedNumbers(u"US"_s), QStringList{shown});
    }
};

QTEST_GUILESS_MAIN(TestLineDetails)
#include "tst_LineDetails.moc"
