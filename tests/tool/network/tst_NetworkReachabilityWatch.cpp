#include "tool/network/NetworkReachabilityWatch.h"
#include "tests/support/MissingPart.h"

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
    // The delays of the program, scaled down: the rules are the same, the waits shorter.
    static constexpr int kOfflineMs = NetworkReachabilityWatch::OfflineDelayMs / 10;
    static constexpr int kRefreshMs = NetworkReachabilityWatch::RefreshDelayMs / 10;

    Record m_record;
    std::unique_ptr<NetworkReachabilityWatch> m_watch;

    // Starts the watch with recording actions; the result of start() depends on the machine.
    void startWatch() {
        m_watch = std::make_unique<NetworkReachabilityWatch>();
        m_watch->setDelays(kOfflineMs, kRefreshMs);
        m_watch->start(std::make_unique<RecordingActions>(&m_record));
        m_record = Record();
        m_record.clock.start();
    }

    // Lets the event loop run past both delays, so that any action due has been taken.
    static void settle() { QTest::qWait(kOfflineMs + 2 * kRefreshMs); }

    // Sends the report again and again, each after a short turn of the event loop, until an
    // action is recorded or `times` reports went out; the number of reports sent. A timer that
    // each report restarted would never fire while the reports go on.
    int repeatUntilAction(R reachability, int times) {
        int sent = 0;
        while (sent < times && m_record.calls.isEmpty()) {
            m_watch->onReachabilityChanged(reachability);
            ++sent;
            QTest::qWait(kRefreshMs / 4);
        }
        return sent;
    }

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

    // The program's own delays: 2.5 s before a loss counts, 400 ms of bursts per refresh.
    void programDelays() {
        QCOMPARE(NetworkReachabilityWatch::OfflineDelayMs, 2500);
        QCOMPARE(NetworkReachabilityWatch::RefreshDelayMs, 400);
    }

    // A short drop never reaches the SDK; the return re-registers once, after the delay.
    void shortDropOnlyRefreshes() {
        m_watch->onReachabilityChanged(R::Disconnected);
        m_watch->onReachabilityChanged(R::Online);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
        // It catches an action sent at once instead of after the delay.
        QVERIFY(m_record.at.first() >= kRefreshMs * 9 / 10); // coarse timers may fire slightly early
        settle();
        QCOMPARE(m_record.calls.size(), 2);
    }

    // A long loss tells the SDK once; reports during the delay do not put the deadline off.
    void longDropTellsTheSdkOnce() {
        const int times = 100;
        const int sent = repeatUntilAction(R::Disconnected, times);
        QCOMPARE(m_record.calls, QStringList{u"unreachable"_s});
        QVERIFY2(sent < times, "the reports kept the loss from the SDK");
        QVERIFY(m_record.at.first() >= kOfflineMs - 1);
        settle();
        QCOMPARE(m_record.calls.size(), 1);
    }

    // The offline timer fires but finds the state no longer Disconnected.
    void unknownBeforeTheDelayCancelsTheLoss() {
        m_watch->onReachabilityChanged(R::Disconnected);
        m_watch->onReachabilityChanged(R::Unknown);
        settle();
        QVERIFY(m_record.calls.isEmpty());
    }

    // A burst of reachable reports refreshes once; later reports of the burst do not put the
    // refresh off.
    void burstRefreshesOnce() {
        const int times = 100;
        m_watch->onReachabilityChanged(R::Online);
        const int sent = repeatUntilAction(R::Site, times);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
        QVERIFY2(sent < times, "the burst kept putting the refresh off");
        settle();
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
        settle();
        m_record.calls.clear();
        m_watch->onTransportChanged();
        settle();
        QCOMPARE(m_record.calls, calls);
    }

    // Whatever the machine offers, start() never acts by itself.
    void startSendsNothing() {
        settle();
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

    // A machine without NetworkManager on its system bus, as this one, still has a backend:
    // GLib's network monitor, which ships with QtNetwork. Only the default one was tried before,
    // and every start here and on such a desktop went without a watch.
    void aBackendIsFoundWithoutNetworkManager() {
        QVERIFY(QNetworkInformation::instance());
        QVERIFY(QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability));
    }

    // With a backend, its signals reach the watch. Without one (no network manager on the bus)
    // start() reports it, and this check does not apply.
    void backendSignalsReachTheWatch() {
        QNetworkInformation *information = QNetworkInformation::instance();
        if (!information)
            RURU_SKIP_MISSING_PART(u"a QNetworkInformation backend"_s);
        emit information->reachabilityChanged(R::Online);
        QTRY_COMPARE(m_record.calls, (QStringList{u"reachable"_s, u"refresh"_s}));
    }
};

RURU_TEST_GUILESS_MAIN(TestNetworkReachabilityWatch)
#include "tst_NetworkReachabilityWatch.moc"
