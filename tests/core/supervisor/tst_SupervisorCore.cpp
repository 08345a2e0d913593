// The supervisor list over a scripted provider (the provider is the seam), under
// QAbstractItemModelTester: loading and stale states, one refresh at a time, starts refused
// while anything is pending, answers of other agents ignored, and the session bound by a start.
#include "ScriptedDtmfPort.h"
#include "core/supervisor/SupervisorCore.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
class ScriptedProvider : public SupervisionProvider {
public:
    bool configured = true;
    int refreshes = 0;
    QStringList starts;
    bool isConfigured() const override { return configured; }
    void refreshAgents() override { ++refreshes; }
    void startSupervision(const QString &agentId) override { starts << agentId; }
};

QList<SupervisedAgent> threeAgents() {
    return {{u"a1"_s, u"Ana Ruiz"_s, u"on call"_s, true},
            {u"a2"_s, u"Ben Ode"_s, u"wrap-up"_s, false},
            {QString(), u"Nameless"_s, u"on call"_s, true}};
}
} // namespace

class TestSupervisorCore : public QObject {
    Q_OBJECT

    static QList<bool> canListenColumn(const SupervisorCore &list) {
        QList<bool> column;
        for (int row = 0; row < list.rowCount(); ++row)
            column << list.data(list.index(row), SupervisorCore::CanListenRole).toBool();
        return column;
    }

private slots:
    // Without a configured console nothing is asked and nothing can start.
    void notConfigured() {
        SupervisorCore list(nullptr);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!list.available());
        list.refreshAgents();
        QCOMPARE(list.error(), u"The supervisor console is not configured."_s);
        QVERIFY(!list.loading());
        QVERIFY(!list.startListening(u"a1"_s));
    }

    // Rows and roles after a refresh; the provider is asked once while one is out.
    void rowsAndRoles() {
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&list, &SupervisorCore::countChanged);
        list.refreshAgents();
        list.refreshAgents();
        QCOMPARE(provider->refreshes, 1);
        QVERIFY(list.loading());
        emit provider->agentsReady(threeAgents());
        QVERIFY(!list.loading());
        QCOMPARE(list.count(), 3);
        QCOMPARE(count.size(), 1);
        const auto roles = list.roleNames();
        QCOMPARE(roles.value(257), QByteArray("agentId"));
        QCOMPARE(roles.value(261), QByteArray("canListen"));
        QCOMPARE(roles.value(262), QByteArray("agentStateText"));
        const QModelIndex first = list.index(0);
        QCOMPARE(list.data(first, 257).toString(), u"a1"_s);
        QCOMPARE(list.data(first, 258).toString(), u"Ana Ruiz"_s);
        QCOMPARE(list.data(first, Qt::DisplayRole).toString(), u"Ana Ruiz"_s);
        QCOMPARE(list.data(first, 259).toString(), u"on call"_s);
        QCOMPARE(list.data(first, 260).toBool(), true);
        QCOMPARE(list.data(first, 262).toString(), u"On a call"_s);
        QVERIFY(!list.data(first, 263).isValid());
        QVERIFY(!list.data(list.index(3), 257).isValid());
        // Not eligible, or without an id: no Listen.
        QCOMPARE(canListenColumn(list), (QList<bool>{true, false, false}));
        QVERIFY(!list.startListening(u"a2"_s));
        QVERIFY(!list.startListening(QString()));
        QVERIFY(!list.startListening(u"absent"_s));
        QVERIFY(provider->starts.isEmpty());
        // An answer while no refresh is out is ignored.
        emit provider->agentsReady({});
        QCOMPARE(list.count(), 3);
    }

    // The words a row's state is shown in: known states in any spelling the console uses, other
    // texts readable rather than as codes, no state as "Unknown"; the delivered text stays as it
    // came.
    void stateWords_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("words");
        QTest::newRow("on a call, as a code") << u"on_call"_s << u"On a call"_s;
        QTest::newRow("on a call, as text") << u"On Call"_s << u"On a call"_s;
        QTest::newRow("available") << u"available"_s << u"Available"_s;
        QTest::newRow("wrap-up, as a code") << u"wrap_up"_s << u"Wrap-up"_s;
        QTest::newRow("wrap-up, as the status text") << u"Wrap-Up"_s << u"Wrap-up"_s;
        QTest::newRow("break") << u"break"_s << u"Break"_s;
        QTest::newRow("on break") << u"ON_BREAK"_s << u"Break"_s;
        QTest::newRow("unknown code") << u"lunch_break"_s << u"Lunch break"_s;
        QTest::newRow("unknown code in capitals") << u"ON_HOLD"_s << u"On hold"_s;
        QTest::newRow("unknown word") << u"ready"_s << u"Ready"_s;
        QTest::newRow("free text kept") << u"Training with Sam"_s << u"Training with Sam"_s;
        QTest::newRow("empty") << QString() << u"Unknown"_s;
        QTest::newRow("blank") << u"  "_s << u"Unknown"_s;
        QTest::newRow("underscores only") << u"___"_s << u"Unknown"_s;
    }
    void stateWords() {
        QFETCH(QString, state);
        QFETCH(QString, words);
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.refreshAgents();
        emit provider->agentsReady({{u"a1"_s, u"Ana Ruiz"_s, state, true}});
        QCOMPARE(list.data(list.index(0), SupervisorCore::AgentStateTextRole).toString(), words);
        QCOMPARE(list.data(list.index(0), SupervisorCore::AgentStateRole).toString(), state);
    }

    // A refresh that fails over shown rows makes them stale until a refresh succeeds; over an
    // empty list it only reports.
    void staleRows() {
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.refreshAgents();
        emit provider->agentsFailed(u"team status is unavailable"_s);
        QVERIFY(!list.stale());
        QCOMPARE(list.error(), u"team status is unavailable"_s);

        list.refreshAgents();
        emit provider->agentsReady(threeAgents());
        QVERIFY(list.error().isEmpty());
        list.refreshAgents();
        QCOMPARE(canListenColumn(list), (QList<bool>{false, false, false})); // loading
        QSignalSpy rowsChanged(&list, &QAbstractItemModel::dataChanged);
        emit provider->agentsFailed(u"team status is unavailable"_s);
        QVERIFY(list.stale());
        QCOMPARE(list.count(), 3);
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(rowsChanged.at(0).at(2).value<QList<int>>(), QList<int>{SupervisorCore::CanListenRole});
        QCOMPARE(canListenColumn(list), (QList<bool>{false, false, false}));
        QVERIFY(!list.startListening(u"a1"_s));
        list.refreshAgents();
        emit provider->agentsReady(threeAgents());
        QVERIFY(!list.stale());
        QVERIFY(list.error().isEmpty());
        QCOMPARE(canListenColumn(list), (QList<bool>{true, false, false}));
    }

    // A start: pending until its own answer; the session is bound by it, and its end makes
    // the rows listenable again.
    void startAndSession() {
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.refreshAgents();
        emit provider->agentsReady(threeAgents());
        QVERIFY(list.startListening(u"a1"_s));
        QCOMPARE(provider->starts, QStringList{u"a1"_s});
        QVERIFY(list.startPending());
        QVERIFY(!list.startListening(u"a1"_s));
        QCOMPARE(canListenColumn(list), (QList<bool>{false, false, false}));
        emit provider->supervisionFailed(u"a2"_s, u"not yours"_s);
        QVERIFY(list.startPending());

        ScriptedDtmfPort port;
        emit provider->supervisionStarted(u"a1"_s, &port);
        QVERIFY(!list.startPending());
        QVERIFY(list.session()->active());
        QCOMPARE(list.session()->callId(), u"spy-call-1"_s);
        QCOMPARE(canListenColumn(list), (QList<bool>{false, false, false}));
        QVERIFY(!list.startListening(u"a1"_s));

        emit port.callEnded();
        QVERIFY(!list.session()->active());
        QCOMPARE(canListenColumn(list), (QList<bool>{true, false, false}));

        // A failed start keeps the console's text.
        QVERIFY(list.startListening(u"a1"_s));
        emit provider->supervisionFailed(u"a1"_s, u"supervision is unavailable"_s);
        QVERIFY(!list.startPending());
        QCOMPARE(list.error(), u"supervision is unavailable"_s);
    }

    // A monitoring call that ends in error before it connects is said on the wallboard, with the
    // call's reason when it has one; a call hung up after it ran leaves no error.
    void callFailureSaid_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error");
        QTest::newRow("with reason") << u" Proxy Authentication Required "_s
                                     << u"The supervision call could not be connected: Proxy Authentication Required"_s;
        QTest::newRow("without reason") << QString() << u"The supervision call could not be connected."_s;
    }
    void callFailureSaid() {
        QFETCH(QString, reason);
        QFETCH(QString, error);
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        list.refreshAgents();
        emit provider->agentsReady(threeAgents());
        QSignalSpy status(&list, &SupervisorCore::statusChanged);
        QVERIFY(list.startListening(u"a1"_s));
        ScriptedDtmfPort port;
        emit provider->supervisionStarted(u"a1"_s, &port);
        QVERIFY(list.error().isEmpty());
        status.clear();
        emit port.callFailed(reason);
        emit port.callEnded();
        QCOMPARE(list.error(), error);
        QVERIFY(status.size() >= 1);
        QVERIFY(!list.session()->active());
        QCOMPARE(canListenColumn(list), (QList<bool>{true, false, false}));

        // The next start clears it; that call runs and is hung up: nothing to say.
        QVERIFY(list.startListening(u"a1"_s));
        QVERIFY(list.error().isEmpty());
        ScriptedDtmfPort next;
        emit provider->supervisionStarted(u"a1"_s, &next);
        emit next.callEnded();
        QVERIFY(list.error().isEmpty());
    }

    // A start answered without a port to bind: the start ends with the error.
    void startWithoutPort() {
        auto *provider = new ScriptedProvider;
        SupervisorCore list(provider);
        list.refreshAgents();
        emit provider->agentsReady(threeAgents());
        QVERIFY(list.startListening(u"a1"_s));
        emit provider->supervisionStarted(u"a1"_s, nullptr);
        QCOMPARE(list.error(), u"Supervision started but its call could not be identified."_s);
        QVERIFY(!list.startPending());
        QVERIFY(!list.session()->active());
    }
};

QTEST_GUILESS_MAIN(TestSupervisorCore)
#include "tst_SupervisorCore.moc"
