#include "core/edge/EdgeStatusCore.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The status object's stored values and the requests its invokables send.
class TestEdgeStatusCore : public QObject {
    Q_OBJECT

private slots:
    void initialValues() {
        EdgeStatusCore status;
        QCOMPARE(status.serverSummary(), u"Automatic (fastest) · Testing…"_s);
        QVERIFY(status.scanning());
        QCOMPARE(status.currentLatencyMs(), -1);
        QCOMPARE(status.suggestedLatencyMs(), -1);
        QVERIFY(!status.callActive());
    }

    void update_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("currentMs");
        QTest::addColumn<int>("suggestedMs");
        QTest::addColumn<int>("storedCurrent");
        QTest::newRow("no current edge") << QString() << 35 << 20 << -1;
        QTest::newRow("negative latency") << u"Madrid"_s << -7 << -1 << -1;
        QTest::newRow("measured") << u"Madrid"_s << 35 << 20 << 35;
    }
    void update() {
        QFETCH(QString, current);
        QFETCH(int, currentMs);
        QFETCH(int, suggestedMs);
        QFETCH(int, storedCurrent);
        EdgeStatusCore status;
        QSignalSpy changed(&status, &EdgeStatusCore::changed);
        status.update(current, true, u"Lyon"_s, suggestedMs, currentMs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(status.currentEdgeName(), current);
        QCOMPARE(status.currentLatencyMs(), storedCurrent);
        QCOMPARE(status.suggestedLatencyMs(), suggestedMs);
        QCOMPARE(status.suggestedEdgeName(), u"Lyon"_s);
        QVERIFY(status.encrypted());
    }

    void secureError() {
        EdgeStatusCore status;
        QSignalSpy changed(&status, &EdgeStatusCore::changed);
        status.updateSecureError(QString());
        QCOMPARE(changed.count(), 0);
        status.updateSecureError(u"Server choice could not be saved."_s);
        QCOMPARE(changed.count(), 1);
        status.updateSecureError(u"Server choice could not be saved."_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(status.secureErrorText(), u"Server choice could not be saved."_s);
    }

    void requests_data() {
        QTest::addColumn<QString>("invokable");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::newRow("choose") << u"choose"_s << u"pin"_s << u"eu1"_s;
        QTest::newRow("automatic") << u"automatic"_s << u"automatic"_s << QString();
        QTest::newRow("test again") << u"scan"_s << u"scan"_s << QString();
        QTest::newRow("accept") << u"accept"_s << u"accept"_s << u"12"_s;
        QTest::newRow("dismiss") << u"dismiss"_s << u"dismiss"_s << u"12"_s;
    }
    void requests() {
        QFETCH(QString, invokable);
        QFETCH(QString, action);
        QFETCH(QString, value);
        EdgeStatusCore status;
        QSignalSpy picked(&status, &EdgeStatusCore::pickerChanged);
        status.updatePicker({QVariantMap{{u"code"_s, u"eu1"_s}}}, u"Automatic: Madrid · 23 ms"_s, false, true,
                            u"offer"_s, 12);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(status.serverRows().size(), 1);
        QVERIFY(!status.scanning());
        QVERIFY(status.callActive());
        QCOMPARE(status.fallbackOffer(), u"offer"_s);
        QSignalSpy requested(&status, &EdgeStatusCore::pickerRequested);
        if (invokable == u"choose"_s)
            status.chooseServer(u"eu1"_s);
        else if (invokable == u"automatic"_s)
            status.chooseAutomatic();
        else if (invokable == u"scan"_s)
            status.testAgain();
        else if (invokable == u"accept"_s)
            status.acceptFallback();
        else
            status.dismissFallback();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().at(0).toString(), action);
        QCOMPARE(requested.first().at(1).toString(), value);
    }

    void switchAndChoices() {
        EdgeStatusCore status;
        QSignalSpy switched(&status, &EdgeStatusCore::switchEdgeRequested);
        QSignalSpy choices(&status, &EdgeStatusCore::choicesChanged);
        status.requestSwitchEdge(u"Madrid A"_s);
        QCOMPARE(switched.first().first().toString(), u"Madrid A"_s);
        status.updateChoices({u"Madrid"_s, u"Lyon"_s}, u"Lyon"_s);
        QCOMPARE(choices.count(), 1);
        QCOMPARE(status.edgeNames(), (QStringList{u"Madrid"_s, u"Lyon"_s}));
        QCOMPARE(status.selectedEdgeName(), u"Lyon"_s);
    }
};

QTEST_GUILESS_MAIN(TestEdgeStatusCore)
#include "tst_EdgeStatusCore.moc"
