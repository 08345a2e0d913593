// The install guard: the decision table, the call tracker's counting from the SDK core's events
// and the call lists (leaning towards a call whenever it does not know), and the list feeds that
// follow one list at a time. The tracker talks to a real, disabled update controller.
#include "core/call/CallList.h"
#include "core/update/HttpUpdateFetcher.h"
#include "core/update/NotifyOnlyInstaller.h"
#include "core/update/UpdateCore.h"
#include "core/update/UpdateInstallGuard.h"
#include "core/update/UpdateStateFile.h"
#include "tests/core/update/ManualClock.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using UpdateInstallGuard::CallTracker;
using UpdateInstallGuard::Decision;

class TestUpdateInstallGuard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    std::unique_ptr<UpdateCore> makeController() {
        UpdateCore::Options options;
        options.currentVersion = u"6.3.0"_s;
        options.platform = u"linux-deb"_s;
        options.updateDir = m_dir.path();
        options.disabled = true;
        auto time = std::make_shared<ManualClockTime>();
        time->now = QDateTime(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC);
        return std::make_unique<UpdateCore>(options, new HttpUpdateFetcher(), new NotifyOnlyInstaller(),
                                            new UpdateStateFile(m_dir.path()), new ManualClock(time));
    }

private slots:
    void decide_data() {
        QTest::addColumn<bool>("callActive");
        QTest::addColumn<bool>("canAutoInstall");
        QTest::addColumn<bool>("failedBefore");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<int>("decision");
        QTest::newRow("cannot install") << false << false << false << false << int(Decision::DoNotInstall);
        QTest::newRow("cannot install, call") << true << false << true << true << int(Decision::DoNotInstall);
        QTest::newRow("call") << true << true << false << false << int(Decision::WaitForCall);
        QTest::newRow("call, failed before") << true << true << true << false << int(Decision::WaitForCall);
        QTest::newRow("failed before") << false << true << true << false << int(Decision::DoNotInstall);
        QTest::newRow("failed before, consent") << false << true << true << true << int(Decision::Install);
        QTest::newRow("fresh") << false << true << false << false << int(Decision::Install);
    }
    void decide() {
        QFETCH(bool, callActive);
        QFETCH(bool, canAutoInstall);
        QFETCH(bool, failedBefore);
        QFETCH(bool, consent);
        QFETCH(int, decision);
        QCOMPARE(int(UpdateInstallGuard::decide(callActive, canAutoInstall, failedBefore, consent)), decision);
    }

    // Steps: "ready N", "stopped", "created N", "first N", "ended N", "changed N", "last N", "list N".
    void tracker_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("sdkCount");
        QTest::newRow("bound before the core runs") << QStringList() << true << 0;
        QTest::newRow("core ready, no call") << QStringList{u"ready 0"_s} << false << 0;
        QTest::newRow("created while the count reads 0") << QStringList{u"ready 0"_s, u"created 0"_s} << true << 1;
        QTest::newRow("then ended") << QStringList{u"ready 0"_s, u"created 0"_s, u"ended 0"_s} << false << 0;
        QTest::newRow("ready again before the end")
            << QStringList{u"ready 0"_s, u"created 0"_s, u"ready 0"_s} << true << 1;
        QTest::newRow("first call started") << QStringList{u"ready 0"_s, u"first -2"_s} << true << 1;
        QTest::newRow("state change, not ended") << QStringList{u"ready 0"_s, u"changed 0"_s} << true << 1;
        QTest::newRow("last call ended") << QStringList{u"ready 0"_s, u"created 2"_s, u"last -1"_s} << false << 0;
        QTest::newRow("stopped, empty list") << QStringList{u"ready 0"_s, u"stopped"_s} << true << 0;
        QTest::newRow("stopped ends a call in progress")
            << QStringList{u"ready 0"_s, u"created 1"_s, u"stopped"_s, u"ready 0"_s} << false << 0;
        QTest::newRow("list row, SDK count 0") << QStringList{u"ready 0"_s, u"list 1"_s} << true << 0;
        QTest::newRow("negative list count") << QStringList{u"ready 0"_s, u"list -3"_s} << false << 0;
        QTest::newRow("negative ready count") << QStringList{u"ready -4"_s} << false << 0;
    }
    void tracker() {
        QFETCH(QStringList, steps);
        QFETCH(bool, active);
        QFETCH(int, sdkCount);
        const auto controller = makeController();
        CallTracker tracker;
        // The controller counts a call until the tracker speaks; make it say "none" first so
        // that a report of "active" is seen to arrive.
        controller->setCallActive(false);
        tracker.bind(controller.get());
        QVERIFY(controller->callActive());
        for (const QString &step : std::as_const(steps)) {
            const QStringList parts = step.split(u' ');
            const int n = parts.value(1).toInt();
            const QString op = parts.at(0);
            if (op == u"ready"_s)
                tracker.onCoreReady(n);
            else if (op == u"stopped"_s)
                tracker.onCoreStopped();
            else if (op == u"created"_s)
                tracker.onCallCreated(n);
            else if (op == u"first"_s)
                tracker.onFirstCallStarted(n);
            else if (op == u"ended"_s)
                tracker.onCallStateChanged(true, n);
            else if (op == u"changed"_s)
                tracker.onCallStateChanged(false, n);
            else if (op == u"last"_s)
                tracker.onLastCallEnded(n);
            else if (op == u"list"_s)
                tracker.setCallListCount(n);
        }
        QCOMPARE(tracker.callActive(), active);
        QCOMPARE(controller->callActive(), active);
        QCOMPARE(tracker.sdkCallCount(), sdkCount);
        QVERIFY(tracker.listCallCount() >= 0);
    }

    void controllerGoneIsSkipped() {
        CallTracker tracker;
        {
            const auto controller = makeController();
            tracker.bind(controller.get());
        }
        tracker.onCoreReady(0);  // must not reach the destroyed controller
        QVERIFY(!tracker.callActive());
        tracker.bind(nullptr);
        tracker.onCallCreated(1);
        QVERIFY(tracker.callActive());
    }

    void listModelFeed() {
        CallTracker tracker;
        tracker.onCoreReady(0);
        auto first = std::make_unique<QStandardItemModel>();
        QStandardItemModel second;
        UpdateInstallGuard::wireCallListModel(first.get(), &tracker);
        QCOMPARE(tracker.listCallCount(), 0);
        first->appendRow(new QStandardItem(u"call"_s));
        QCOMPARE(tracker.listCallCount(), 1);
        QVERIFY(tracker.callActive());
        first->clear();
        QCOMPARE(tracker.listCallCount(), 0);
        first->appendRow(new QStandardItem(u"call"_s));

        // Another model replaces the first: the first no longer counts.
        UpdateInstallGuard::wireCallListModel(&second, &tracker);
        QCOMPARE(tracker.listCallCount(), 0);
        first->appendRow(new QStandardItem(u"call"_s));
        QCOMPARE(tracker.listCallCount(), 0);
        second.appendRow(new QStandardItem(u"call"_s));
        QCOMPARE(tracker.listCallCount(), 1);

        // No model: 0 and no feed from the previous one.
        UpdateInstallGuard::wireCallListModel(nullptr, &tracker);
        QCOMPARE(tracker.listCallCount(), 0);
        second.appendRow(new QStandardItem(u"call"_s));
        QCOMPARE(tracker.listCallCount(), 0);

        // A destroyed model counts 0.
        UpdateInstallGuard::wireCallListModel(first.get(), &tracker);
        QCOMPARE(tracker.listCallCount(), 2);
        first.reset();
        QCOMPARE(tracker.listCallCount(), 0);
        UpdateInstallGuard::wireCallListModel(first.get(), nullptr);  // no tracker: nothing
    }

    void callListFeed() {
        CallTracker tracker;
        tracker.onCoreReady(0);
        auto list = std::make_unique<CallList>();
        UpdateInstallGuard::wireCallList(list.get(), &tracker);
        QCOMPARE(tracker.listCallCount(), 0);
        QVERIFY(!tracker.callActive());
        // A list that holds a call but has no row yet counts one.
        list->setHaveCall(true);
        QCOMPARE(tracker.listCallCount(), 1);
        QVERIFY(tracker.callActive());
        list->setHaveCall(false);
        QCOMPARE(tracker.listCallCount(), 0);

        // Replaced by none: 0, and the old list is no longer followed.
        UpdateInstallGuard::wireCallList<CallList>(nullptr, &tracker);
        list->setHaveCall(true);
        QCOMPARE(tracker.listCallCount(), 0);

        UpdateInstallGuard::wireCallList(list.get(), &tracker);
        QCOMPARE(tracker.listCallCount(), 1);
        list.reset();
        QCOMPARE(tracker.listCallCount(), 0);
    }
};

QTEST_MAIN(TestUpdateInstallGuard)
#include "tst_UpdateInstallGuard.moc"
