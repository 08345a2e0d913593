// The application's self-updater wiring over the real start-up job, SDK thread and simulated
// network: the updater built once (off in this build, which ships no release key), its call
// policy mirrored into the flag call placement reads, the install guard's call tracker fed from
// the core owner's call events and from the call list, the start with the main window, and the
// QML singleton.
#include "app/App.h"
#include "core/call/CallList.h"
#include "core/update/UpdateCore.h"
#include "model/core/CoreModel.h"
#include "model/core/IApplicationPort.h"
#include "sdk/TestControl.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/ProgramFolders.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
// A minimum version stored by an earlier run, above the running one.
const QByteArray StoredState = "{\"minimumVersion\":\"99.0.0\",\"channel\":\"beta\"}";
} // namespace

class TestAppUpdate : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;

    UpdateInstallGuard::CallTracker *tracker() { return m_app->getUpdateCallTracker(); }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruappupdate"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
    }

    void builtOnce() {
        UpdateCore *update = m_app->getUpdateCore();
        QVERIFY(update);
        QCOMPARE(update->parent(), m_app.get());
        QCOMPARE(QJSEngine::objectOwnership(update), QJSEngine::CppOwnership);
        // This build carries the placeholder release key: updates stay off, nothing is fetched.
        QCOMPARE(update->state(), UpdateCore::Disabled);
        QCOMPARE(update->statusText(), u"Automatic updates are not configured in this build."_s);
        QCOMPARE(update->currentVersion(), QCoreApplication::applicationVersion());
        QCOMPARE(update->channel(), u"beta"_s);
        QCOMPARE(update->manifestUrl(), QStringLiteral(RURU_UPDATE_BASE_URL) + u"/beta/latest.json"_s);
        QVERIFY(update->manifestUrl().startsWith(u"https://"_s));
        LogCapture logs;
        m_app->createUpdateCore();
        QCOMPARE(m_app->getUpdateCore(), update);
        QCOMPARE(logs.count(QtInfoMsg, u"Self-updater:"_s), 0);
    }

    // The main window set at start-up started the updater (its timers stay off while disabled).
    void startedWithTheMainWindow() {
        QVERIFY(m_app->getMainWindow());
        QVERIFY(m_app->getUpdateCore()->isStarted());
    }

    // The minimum stored by an earlier run blocks new calls in the flag the SDK thread reads.
    void callPolicyMirrored() {
        QCOMPARE(m_app->getUpdateCore()->minimumVersion(), u"99.0.0"_s);
        QVERIFY(m_app->getUpdateCore()->newCallsBlocked());
        QVERIFY(m_app->newCallsBlocked());
        QVERIFY(m_app->getUpdateCallPolicy()->newCallsBlocked.load());
        // What call placement in the SDK thread reads.
        QVERIFY(inSdk([] { return IApplicationPort::instance() && IApplicationPort::instance()->newCallsBlocked(); }));
    }

    // The core runs without a call and the call list is empty: no call is active.
    void idleCoreCountsNoCall() {
        QTRY_VERIFY(tracker()->coreReady());
        QTRY_VERIFY(m_app->getCallList());
        QTRY_VERIFY(!m_app->getUpdateCore()->callActive());
        QCOMPARE(tracker()->sdkCallCount(), 0);
        QCOMPARE(tracker()->listCallCount(), 0);
    }

    // A call from the simulated network is seen from the SDK side and from the call list; its
    // end clears both.
    void callIsActiveUntilItEnds() {
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.org", false));
        });
        QTRY_VERIFY(tracker()->callInProgress());
        QVERIFY(tracker()->sdkCallCount() >= 1);
        QTRY_VERIFY(tracker()->listCallCount() >= 1);
        QVERIFY(m_app->getUpdateCore()->callActive());
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        QTRY_VERIFY(!m_app->getUpdateCore()->callActive());
        QVERIFY(!tracker()->callInProgress());
        QCOMPARE(tracker()->listCallCount(), 0);
        m_app->closeCallsWindow();
    }

    // A core that is not On counts as a call (every event then reports 0 calls); On again with
    // no call clears it.
    void coreNotOnCountsAsCall_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("shutdown") << int(tavrel::GlobalState::Shutdown);
        QTest::newRow("configuring") << int(tavrel::GlobalState::Configuring);
    }
    void coreNotOnCountsAsCall() {
        QFETCH(int, state);
        inSdk([&] { emit m_model->globalStateChanged(m_core, tavrel::GlobalState(state), ""); });
        QTRY_VERIFY(!tracker()->coreReady());
        QVERIFY(m_app->getUpdateCore()->callActive());
        QCOMPARE(tracker()->sdkCallCount(), 0);
        inSdk([&] { emit m_model->globalStateChanged(m_core, tavrel::GlobalState::On, ""); });
        QTRY_VERIFY(tracker()->coreReady());
        QTRY_VERIFY(!m_app->getUpdateCore()->callActive());
        QTRY_VERIFY(m_app->getCoreStarted());
    }

    // The call list counts a call it holds even before it has a row; another list replaces the
    // feed, and none clears it.
    void callListFeed() {
        const QSharedPointer<CallList> calls = m_app->getCallList();
        QVERIFY(calls);
        calls->setHaveCall(true);
        QCOMPARE(tracker()->listCallCount(), 1);
        QVERIFY(m_app->getUpdateCore()->callActive());
        calls->setHaveCall(false);
        QCOMPARE(tracker()->listCallCount(), 0);
        QVERIFY(!m_app->getUpdateCore()->callActive());

        m_app->setCallList(nullptr);
        calls->setHaveCall(true);
        QCOMPARE(tracker()->listCallCount(), 0);
        calls->setHaveCall(false);
        m_app->setCallList(calls);
        QCOMPARE(tracker()->listCallCount(), 0);
        calls->setHaveCall(true);
        QCOMPARE(tracker()->listCallCount(), 1);
        calls->setHaveCall(false);
    }

    // QML reaches the application's updater through its own module.
    void qmlSingleton() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport UpdateCpp\nQtObject {\n"
                          "    property QtObject updater: UpdateCpp\n"
                          "    property bool disabled: UpdateCpp.state === UpdateCpp.Disabled\n"
                          "}\n",
                          QUrl(u"qrc:/tst_AppUpdate.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("updater").value<QObject *>(), m_app->getUpdateCore());
        QVERIFY(object->property("disabled").toBool());
        QCOMPARE(QJSEngine::objectOwnership(m_app->getUpdateCore()), QJSEngine::CppOwnership);
    }
};

int main(int argc, char *argv[]) {
    // What an earlier run left in the update folder of this program's own data folder, before
    // the application object reads it.
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + u"/rururarezov/updates"_s;
    QDir().mkpath(folder);
    QFile state(folder + u"/state.json"_s);
    if (!state.open(QIODevice::WriteOnly) || state.write(StoredState) != StoredState.size())
        return 1;
    state.close();
    return runWithAppOnPrivateBus<TestAppUpdate>(argc, argv);
}

#include "tst_AppUpdate.moc"
