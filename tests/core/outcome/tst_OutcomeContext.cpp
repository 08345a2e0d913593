/*
 * Feeds raw reply bytes to OutcomeContext::parse and compares the options and time zone it returns
 * with the expected ones. Qt Test runs parse once for each row that parse_data adds, and rows
 * share no state. An unusable reply is expected to give an empty list and zone, not an error.
 */
#include "core/outcome/OutcomeContext.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Options = QList<OutcomeOption>;
// Table cells are stored by metatype, so addColumn, the row's value and QFETCH must all use this
// same list type.
Q_DECLARE_METATYPE(Options)

// The context reply of an ended call as the platform may send it: only options that can be
// posted back and shown are offered, the first of a repeated id wins, and the zone is trimmed.
class TestOutcomeContext : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Options>("outcomes");
        QTest::addColumn<QString>("zone");
        QTest::newRow("two options and a zone")
            << R"({"callId":"c1","outcomes":[{"id":"sale","label":"Sale"},{"id":"cb","label":"Call back"}],"destinationTimeZone":"America/New_York"})"_ba
            << Options{{u"sale"_s, u"Sale"_s}, {u"cb"_s, u"Call back"_s}} << u"America/New_York"_s;
        // Ids are compared after trimming: " sale " becomes "sale", so the second entry is a
        // repeat. The numeric id, the blank label and the bare string drop out too, leaving one
        // option of five.
        QTest::newRow("mixed bag keeps the first, trimmed")
            << R"({"outcomes":[{"id":" sale ","label":" Sale "},{"id":"sale","label":"Other"},{"id":7,"label":"Seven"},{"id":"x","label":"   "},"plain"]})"_ba
            << Options{{u"sale"_s, u"Sale"_s}} << QString();
        QTest::newRow("ids compared exactly")
            << R"({"outcomes":[{"id":"Sale","label":"A"},{"id":"sale","label":"B"}]})"_ba
            << Options{{u"Sale"_s, u"A"_s}, {u"sale"_s, u"B"_s}} << QString();
        // The entry is dropped here, whereas OfferedOutcomes takes the same one with an empty
        // label.
        QTest::newRow("missing label") << R"({"outcomes":[{"id":"sale"}]})"_ba << Options{} << QString();
        QTest::newRow("label not a string") << R"({"outcomes":[{"id":"sale","label":1}]})"_ba << Options{} << QString();
        QTest::newRow("outcomes not an array") << R"({"outcomes":{"id":"sale","label":"Sale"}})"_ba << Options{}
                                               << QString();
        // In a raw literal the \t reaches the JSON parser as an escape, so a real tab is trimmed.
        QTest::newRow("no outcomes, padded zone") << R"({"destinationTimeZone":"  Asia/Kolkata\t"})"_ba << Options{}
                                                  << u"Asia/Kolkata"_s;
        QTest::newRow("zone not a string") << R"({"outcomes":[],"destinationTimeZone":5})"_ba << Options{} << QString();
        QTest::newRow("other key names ignored")
            << R"({"Outcomes":[{"id":"a","label":"A"}],"timeZone":"Europe/London"})"_ba << Options{} << QString();
        QTest::newRow("top-level array") << R"([{"id":"sale","label":"Sale"}])"_ba << Options{} << QString();
        QTest::newRow("empty body") << QByteArray() << Options{} << QString();
        // The id is complete, but text cut inside a string is not valid JSON, so nothing is kept.
        QTest::newRow("cut text") << "{\"outcomes\":[{\"id\":\"sale\",\"label\":\"Sa"_ba << Options{} << QString();
        QTest::newRow("unicode label") << R"({"outcomes":[{"id":"r\u00e9","label":"R\u00e9pondeur \u260e"}]})"_ba
                                       << Options{{u"ré"_s, u"Répondeur ☎"_s}} << QString();
    }
    void parse() {
        QFETCH(QByteArray, body);
        QFETCH(Options, outcomes);
        QFETCH(QString, zone);
        const OutcomeContext context = OutcomeContext::parse(body);
        // List equality covers order as well as content.
        QCOMPARE(context.outcomes, outcomes);
        QCOMPARE(context.destinationTimeZone, zone);
    }
};

QTEST_GUILESS_MAIN(TestOutcomeContext)
#include "tst_OutcomeContext.moc"
