#include "tool/network/NetworkReachabilityWatch.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using R = QNetworkInformation::Reachability;

namespace {

// Records the actions with the time since the recorder was made.
struct Record {
    QStringList calls;
    QList<qint64> at;
    QElapsedTimer clock;
};

class RecordingActions : public INetworkReachabilityActions {
public:
    explicit RecordingActions(Record *record) : m_record(record) {}
    void setNetworkReachable(bool reachable) override {
        m_record->calls << (reachable ? u"reachable"_s : u"unreachable"_s);
        m_record->at << m_record->clock.elapsed();
    }
    void refreshRegisters() override {
        m_record->calls << u"refresh"_s;
        m_record->at << m_record->clock.elapsed();
    }

private:
    Record *m_record;
};

} // namespace

class TestNetworkReachabilityWatch : public QObject {
    Q_OBJECT

private:
    Record m_record;
    std::unique_ptr<NetworkReachabilityWatch> m_watch;

    // Starts the watch with recording actions; the result of start() depends on the machine.
    void startWatch() {
        m_watch = std::make_unique<NetworkReachabilityWatch>();
        m_watch->start(std::make_unique<RecordingActions>(&m_record));
        m_record = Record();
        m_record.clock.start();
    }

    // Lets the event loop run long enough for both timers to fire.
    static void settle(int ms) { QTest::qWait(ms); }

private slots:
    void init() { startWatch(); }

    void isReachable_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("unknown") << int(R::Unknown) << false;
        QTest::newRow("disconnected") << int(R::Disconnected) << false;
        QTest::newRow("local") << int(R::Local) << true;
        QTest::newRow("site") << int(R::Site) << true;
        QTest::newRow("online") << int(R::Online) << true;
    }

    void isReachable() {
        QFETCH(int, value);
        QFETCH(bool, reachable);
        QCOMPARE(NetworkReachabilityWatch::isReachable(R(value)), reachable);
    }

    // A short drop never reaches the SDK; the return re-registers once.
    void shortDropOnlyRefreshes() {
        m_watch->onReachabilityChanged(R::Disconnected);
        QTest::qWait(1000);
        m_watch->onReachabilityChanged(R::Online);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
        // Coarse bound only: it catches an action sent at once instead of after the delay.
        QVERIFY(m_record.at.first() >= 1000 + 200);
        settle(2000);
        QCOMPARE(m_record.calls.size(), 2);
    }

    // A long loss tells the SDK once, when the 2500 ms offline delay ends.
    void longDropTellsTheSdkOnce() {
        m_watch->onReachabilityChanged(R::Disconnected);
        QTest::qWait(1000);
        m_watch->onReachabilityChanged(R::Disconnected);  // does not restart the delay
        QTRY_COMPARE_WITH_TIMEOUT(m_record.calls, QStringList{u"unreachable"_s}, 5000);
        // Coarse bounds: the first report set the deadline, the second did not move it.
        QVERIFY(m_record.at.first() >= 2000);
        QVERIFY(m_record.at.first() < 3400);
        settle(600);
        QCOMPARE(m_record.calls.size(), 1);
    }

    // The offline timer fires but finds the state no longer Disconnected.
    void unknownBeforeTheDelayCancelsTheLoss() {
        m_watch->onReachabilityChanged(R::Disconnected);
        QTest::qWait(200);
        m_watch->onReachabilityChanged(R::Unknown);
        settle(3000);
        QVERIFY(m_record.calls.isEmpty());
    }

    // A burst of reachable reports refreshes once, 400 ms after the first.
    void burstRefreshesOnce() {
        m_watch->onReachabilityChanged(R::Online);
        QTest::qWait(350);
        m_watch->onReachabilityChanged(R::Site);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
        // A restarted timer would fire at 750 ms; the bound leaves room for a loaded machine.
        QVERIFY(m_record.at.first() < 700);
        settle(800);
        QCOMPARE(m_record.calls.size(), 2);
    }

    void transportChange_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("while disconnected") << int(R::Disconnected) << QStringList();
        QTest::newRow("while unknown") << int(R::Unknown) << QStringList();
        QTest::newRow("while online") << int(R::Online)
                                      << QStringList{u"reachable"_s, u"refresh"_s};
    }

    void transportChange() {
        QFETCH(int, state);
        QFETCH(QStringList, calls);
        // Reach the state first and let its own actions pass.
        m_watch->onReachabilityChanged(R(state));
        settle(3000);
        m_record.calls.clear();
        m_watch->onTransportChanged();
        settle(800);
        QCOMPARE(m_record.calls, calls);
    }

    // Whatever the machine offers, start() never acts by itself.
    void startSendsNothing() {
        settle(3000);
        QVERIFY(m_record.calls.isEmpty());
    }

    // Without actions the timers do nothing (and do not crash).
    void noActionsNoCalls() {
        NetworkReachabilityWatch watch;
        watch.onReachabilityChanged(R::Online);
        watch.applyRefresh();
        watch.onReachabilityChanged(R::Disconnected);
        watch.applyOffline();
        QCOMPARE(watch.currentReachability(), R::Disconnected);
    }

    // With a backend, its signals reach the watch. Without one (no network manager on the bus)
    // start() reports it, and this check does not apply.
    void backendSignalsReachTheWatch() {
        QNetworkInformation *information = QNetworkInformation::instance();
        if (!information)
            QSKIP("no QNetworkInformation backend on this machine");
        emit information->reachabilityChanged(R::Online);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
    }
};

QTEST_GUILESS_MAIN(TestNetworkReachabilityWatch)
#include "tst_NetworkReachabilityWatch.moc"
