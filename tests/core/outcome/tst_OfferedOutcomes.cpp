// The outcomes of a call's context: a list the form can offer is taken whole, in the platform's
// order; one with any entry that cannot be read is refused whole, never offered in part.
#include "core/outcome/OfferedOutcomes.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which read more easily in a table than escaped double ones.
QByteArray json(const char *text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestOfferedOutcomes : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("ids"); // "id=label" in order, when taken
        QTest::newRow("offered in the platform's order")
            << json("{'callId':'c','outcomes':[{'id':'sale','label':'Sale'},{'id':'no-answer','label':'No answer'}]}")
            << true << QStringList{u"sale=Sale"_s, u"no-answer=No answer"_s};
        QTest::newRow("a missing label is empty") << json("{'outcomes':[{'id':'sale'}]}") << true
                                                  << QStringList{u"sale="_s};
        QTest::newRow("no outcomes offered") << json("{'callId':'c'}") << true << QStringList{};
        QTest::newRow("an empty list") << json("{'outcomes':[]}") << true << QStringList{};
        // Each of these once gave a form with the readable entries only, renumbered.
        QTest::newRow("an entry without an id") << json("{'outcomes':[{'id':'sale'},{'label':'Lost'}]}") << false
                                                << QStringList{};
        QTest::newRow("an empty id") << json("{'outcomes':[{'id':'sale'},{'id':''}]}") << false << QStringList{};
        QTest::newRow("a numeric id") << json("{'outcomes':[{'id':7,'label':'Seven'},{'id':'sale'}]}") << false
                                      << QStringList{};
        QTest::newRow("an entry that is no object") << json("{'outcomes':[{'id':'sale'},'callback']}") << false
                                                    << QStringList{};
        QTest::newRow("a label that is no text") << json("{'outcomes':[{'id':'sale','label':['Sale']}]}") << false
                                                 << QStringList{};
        QTest::newRow("the same id twice") << json("{'outcomes':[{'id':'sale','label':'A'},{'id':'sale','label':'B'}]}")
                                           << false << QStringList{};
        QTest::newRow("outcomes that are no list") << json("{'outcomes':{'id':'sale'}}") << false << QStringList{};
        QTest::newRow("outcomes null") << json("{'outcomes':null}") << false << QStringList{};
    }

    void read() {
        QFETCH(QByteArray, context);
        QFETCH(bool, taken);
        QFETCH(QStringList, ids);
        const auto outcomes = OfferedOutcomes::read(QJsonDocument::fromJson(context).object());
        QCOMPARE(outcomes.has_value(), taken);
        if (!taken)
            return;
        QStringList read;
        for (const auto &outcome : *outcomes)
            read << outcome.id + u'=' + outcome.label;
        QCOMPARE(read, ids);
    }
};

QTEST_GUILESS_MAIN(TestOfferedOutcomes)
#include "tst_OfferedOutcomes.moc"
