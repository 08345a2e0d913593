// Console supervision as the application wires it, over the real start-up job, SDK thread and
// simulated network: the supervisor list and its provider built once, the agent-name table and
// the supervised agent's name kept in step with the console's answers before the provider sees
// them, the platform-session reaction, and the spy call placed by the dial function (audio only,
// default account, recorded under the agent's name, none while an update blocks calls, none to
// an address that is not one), its DTMF port ready once the call runs and gone, with its history
// entry, after the call has ended.
#include "app/App.h"
#include "app/AppConsoleAdapter.h"
#include "core/supervisor/ConsoleSupervisionProvider.h"
#include "core/supervisor/SupervisorCore.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "model/core/CoreModel.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "platform/AgentModeClient.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/TestPlatformOrigin.h"
#include "sdk/CallParams.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace Qt::StringLiterals;
using quillet::platform::PhoneAgent;
using quillet::platform::PhoneRoleClient;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
const QString NotSetUp = u"Supervision could not be started; the call was not set up."_s;

QList<PhoneAgent> agents(const QStringList &pairs) {
    QList<PhoneAgent> list;
    for (const QString &pair : pairs) {
        const auto parts = pair.split(u'=');
        list.append({parts.value(0), parts.value(1), u"on call"_s, true});
    }
    return list;
}
} // namespace

class TestAppConsoleSupervision : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    sim::PlatformSim m_platform;

    // A supervisor's session by the real proof (the targets themselves are handed in below).
    bool prove(PhoneRoleClient *client = nullptr) {
        return RoleForTests::proveSession(client ? client : roleClient(), m_platform.caCertificates(), u"sup1"_s,
                                          m_platform.world().findUser(u"sup1"_s)->password);
    }

    PhoneRoleClient *roleClient() const { return m_app->getRoleClient(); }
    ConsoleSupervisionProvider *provider() const {
        return qobject_cast<ConsoleSupervisionProvider *>(m_app->getSupervisor()->provider());
    }

    // The SDK calls other than the given ones, made since.
    std::shared_ptr<tavrel::Call> lastCall() {
        return inSdk([&] {
            const auto calls = m_core->getCalls();
            return calls.empty() ? std::shared_ptr<tavrel::Call>() : calls.back();
        });
    }

    // Starts supervising the agent and hands the console's target in, as the platform would.
    void superviseThrough(const QString &agentId, const QString &target) {
        QVERIFY(m_app->getSupervisor()->startListening(agentId));
        QCOMPARE(provider()->pendingAgentId(), agentId);
        emit roleClient()->supervisionTarget(agentId, target);
    }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"ruruappsupervision"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        m_platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        // The console's own supervision answers would race the targets the tests hand in.
        sim::SimAnswer never = sim::SimAnswer::error(503, u"held"_s);
        never.delayMs = 600000;
        m_platform.script().always("POST", u"/api/phone/supervision"_s, never);
        // Nothing before the application is paired with the core owner.
        QVERIFY(!m_app->getSupervisor());
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QVERIFY(inSdk([&] { return m_core->getDefaultAccount() != nullptr; }));
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
    }

    void cleanup() {
        m_app->getUpdateCallPolicy()->newCallsBlocked.store(false);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        roleClient()->endSession();
    }

    void builtOnce() {
        SupervisorCore *supervisor = m_app->getSupervisor();
        QVERIFY(supervisor);
        QCOMPARE(supervisor->parent(), m_app.get());
        QCOMPARE(QJSEngine::objectOwnership(supervisor), QJSEngine::CppOwnership);
        QVERIFY(provider());
        QCOMPARE(provider()->parent(), supervisor);
        m_app->initConsoleSupervision();
        QCOMPARE(m_app->getSupervisor(), supervisor);
        // QML reaches the application's list as SupervisorCpp.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport SupervisorCpp\nQtObject { property var list: SupervisorCpp }",
                          QUrl(u"qrc:/supervisor.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("list").value<QObject *>(), supervisor);
    }

    // Each agent list replaces the table before the provider passes the rows on; the name of the
    // agent whose target arrives last is the table's, or empty.
    void agentNamesFollowTheConsole_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("targetAgent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tableSize");
        QTest::newRow("named") << QStringList{u"a1=Ann"_s, u"a2=Bob"_s} << u"a2"_s << u"Bob"_s << 2;
        QTest::newRow("later entry wins") << QStringList{u"a1=Ann"_s, u"a1=Annie"_s} << u"a1"_s << u"Annie"_s << 1;
        QTest::newRow("missing agent") << QStringList{u"a1=Ann"_s} << u"a9"_s << QString() << 1;
        QTest::newRow("empty list") << QStringList{} << u"a1"_s << QString() << 0;
    }
    void agentNamesFollowTheConsole() {
        QFETCH(QStringList, list);
        QFETCH(QString, targetAgent);
        QFETCH(QString, label);
        QFETCH(int, tableSize);
        // A table from an earlier list, which the new one replaces whole.
        emit roleClient()->agentsReady(agents({u"old=Old Name"_s, u"a9=Nina"_s}));
        int tableWhenRowsArrived = -1;
        QList<SupervisedAgent> rows;
        const auto link = connect(provider(), &SupervisionProvider::agentsReady, this,
                                  [&](const QList<SupervisedAgent> &received) {
                                      tableWhenRowsArrived = int(m_app->agentNames().size());
                                      rows = received;
                                  });
        emit roleClient()->agentsReady(agents(list));
        disconnect(link);
        QCOMPARE(int(m_app->agentNames().size()), tableSize);
        QCOMPARE(tableWhenRowsArrived, tableSize);
        QCOMPARE(rows.size(), list.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].agentId, list[i].section(u'=', 0, 0));
            QCOMPARE(rows[i].displayName, list[i].section(u'=', 1));
            QCOMPARE(rows[i].agentState, u"on call"_s);
            QVERIFY(rows[i].eligible);
        }
        QVERIFY(!m_app->agentNames().contains(u"old"_s));
        // No supervision is pending: the provider dials nothing, the name is still taken.
        emit roleClient()->supervisionTarget(targetAgent, u"sip:spy@example.org"_s);
        QCOMPARE(m_app->supervisedAgentName(), label);
        QCOMPARE(callsNb(), 0);
    }

    // The session reaction: the list announces its status, the agent-mode client follows the
    // token, and only a token refreshes the inbox.
    void sessionReaction_data() {
        QTest::addColumn<bool>("session");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("new session") << true << 1;
        QTest::newRow("session ended") << false << 0;
    }
    void sessionReaction() {
        QFETCH(bool, session);
        QFETCH(int, refreshes);
        // From the other state, so that the row's change is announced.
        if (!session)
            QVERIFY(prove());
        else
            roleClient()->endSession();
        QSignalSpy status(m_app->getSupervisor(), &SupervisorCore::statusChanged);
        QVERIFY(status.isValid());
        const int before = m_app->voicemailInbox()->refreshCount();
        if (!session)
            roleClient()->endSession();
        else
            QVERIFY(prove());
        const QByteArray token = roleClient()->sessionToken();
        QCOMPARE(token.isEmpty(), !session);
        QCOMPARE(status.count(), 1);
        QCOMPARE(m_app->getSupervisor()->available(), session);
        auto *agentMode = qobject_cast<quillet::platform::AgentModeClient *>(m_app->getAgentModeClient());
        QCOMPARE(agentMode->bearerToken(), token);
        QCOMPARE(m_app->voicemailInbox()->refreshCount() - before, refreshes);
    }

    // Without a session the console is unusable: the provider refuses with its own texts and the
    // role client is asked nothing.
    void unusableConsoleRefuses() {
        QSignalSpy failed(provider(), &SupervisionProvider::agentsFailed);
        QSignalSpy supervisionFailed(provider(), &SupervisionProvider::supervisionFailed);
        QVERIFY(failed.isValid() && supervisionFailed.isValid());
        QVERIFY(!m_app->getSupervisor()->available());
        // The list refuses by itself; the provider refuses when asked all the same.
        m_app->getSupervisor()->refreshAgents();
        QCOMPARE(m_app->getSupervisor()->error(), u"The supervisor console is not configured."_s);
        QVERIFY(!m_app->getSupervisor()->loading());
        QCOMPARE(failed.count(), 0);
        provider()->refreshAgents();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"The supervisor console is not configured."_s);
        QVERIFY(!m_app->getSupervisor()->startListening(u"a1"_s));
        provider()->startSupervision(u"a1"_s);
        QCOMPARE(supervisionFailed.count(), 1);
        QCOMPARE(supervisionFailed.at(0).at(1).toString(), u"The supervisor console is not configured."_s);
    }

    // The adapter over a role client that is gone reports the console unusable and forwards
    // nothing.
    void adapterOverAGoneRoleClient() {
        auto *client = new PhoneRoleClient(
            std::make_shared<quillet::platform::KeychainSecretStore>(u"RururarEzov.desktop.storage"_s),
            m_platform.httpsUrl());
        AppConsoleAdapter adapter{QPointer<PhoneRoleClient>(client)};
        QVERIFY(!adapter.sessionUsable());
        QVERIFY(prove(client));
        QVERIFY(adapter.sessionUsable());
        QSignalSpy failed(client, &PhoneRoleClient::agentsFailed);
        client->endSession();
        adapter.requestAgents();
        QCOMPARE(failed.count(), 1);
        delete client;
        QVERIFY(!adapter.sessionUsable());
        adapter.requestAgents();
        adapter.requestSupervision(u"a1"_s);
    }

    // The whole road: the spy call is audio only from the default account, recorded under the
    // agent's name, its port ready once the streams run, a digit leaves on it, and the end of
    // the call deletes the port and handle and drops the call from the registry and history.
    void spyCallRoad() {
        const auto party = inSdk([&] {
            // Video asked for by default must not reach the spy call.
            auto party = tavrel::TestControl::party(m_core, "spy-a2", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
            return party;
        });
        QVERIFY(prove());
        m_app->getSupervisor()->refreshAgents();
        emit roleClient()->agentsReady(agents({u"a1=Ann"_s, u"a2=Bob Stone"_s}));
        QSignalSpy started(provider(), &SupervisionProvider::supervisionStarted);
        QSignalSpy failed(provider(), &SupervisionProvider::supervisionFailed);
        QVERIFY(started.isValid() && failed.isValid());
        superviseThrough(u"a2"_s, u"sip:spy-a2@example.org"_s);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(provider()->pendingAgentId().isEmpty());
        QCOMPARE(started.at(0).at(0).toString(), u"a2"_s);
        QPointer<SupervisorDtmfPort> port = started.at(0).at(1).value<SupervisorDtmfPort *>();
        QVERIFY(port);
        QCOMPARE(port->parent(), m_app.get());
        QCOMPARE(port->children().size(), 1);
        QPointer<QObject> handle = port->children().first();

        const auto call = lastCall();
        QVERIFY(call);
        const auto facts = inSdk([&] {
            const auto params = call->getParams();
            return std::make_tuple(params->audioEnabled(), params->videoEnabled(),
                                   params->getAccount() == m_core->getDefaultAccount(),
                                   SpyCallRegistry::isSpyCall(call), SpyCallRegistry::agentDisplayName(call),
                                   SpyCallRegistry::isDialled(call->getRemoteAddress()),
                                   call->getRemoteAddress()->getUsername());
        });
        QVERIFY(std::get<0>(facts));
        QVERIFY(!std::get<1>(facts));
        QVERIFY(std::get<2>(facts));
        QVERIFY(std::get<3>(facts));
        QCOMPARE(std::get<4>(facts), u"Bob Stone"_s);
        QVERIFY(!std::get<5>(facts));
        QCOMPARE(std::get<6>(facts), std::string("spy-a2"));

        QTRY_COMPARE(stateOf(call), tavrel::Call::State::StreamsRunning);
        QTRY_VERIFY(port->rfc2833Ready());
        QCOMPARE(port->callId(), QString::fromStdString(inSdk([&] { return call->getCallLog()->getCallId(); })));
        LogCapture logs;
        QSignalSpy sent(port.data(), &SupervisorDtmfPort::rfc2833Sent);
        QVERIFY(sent.isValid());
        port->sendRfc2833(7, u'4');
        QTRY_COMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toULongLong(), 7ull);
        QVERIFY(sent.at(0).at(1).toBool());

        // The list's session is bound to the call: a mode asked for shows once its digit left.
        SupervisorCallSession *session = m_app->getSupervisor()->session();
        QVERIFY(session->active());
        QCOMPARE(session->callId(), port->callId());
        SupervisorMode *mode = session->controller();
        QTRY_VERIFY(mode->available());
        QVERIFY(mode->requestMode(SupervisorMode::Whisper));
        QTRY_VERIFY(!mode->pending());
        QCOMPARE(mode->mode(), SupervisorMode::Whisper);
        QVERIFY(mode->error().isEmpty());
        QTRY_COMPARE(inSdk([&] { return QString::fromStdString(party->receivedDigits()); }), u"45"_s);
        // The road says that a mode digit went, never which.
        int digitLines = 0;
        for (QString line : logs.lines()) {
            if (!line.contains(u"dtmf"_s, Qt::CaseInsensitive) && !line.contains(u"digit"_s, Qt::CaseInsensitive))
                continue;
            ++digitLines;
            line.remove(u"2833"_s);
            QVERIFY2(!line.contains(u'4') && !line.contains(u'5'), qPrintable(line));
        }
        QVERIFY(digitLines >= 2);

        const std::string callId = inSdk([&] { return call->getCallLog()->getCallId(); });
        QSignalSpy ended(port.data(), &SupervisorDtmfPort::callEnded);
        QVERIFY(ended.isValid());
        inSdk([&] { call->terminate(); });
        QTRY_VERIFY(!port);
        QVERIFY(!handle);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!session->active());
        QCOMPARE(mode->mode(), SupervisorMode::Listen);
        waitSdkIdle();
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));
        QVERIFY(!inHistory(callId));
    }

    // No call is placed, no dialled entry is left, and the provider reports the set-up failure.
    void noCallPlaced_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("not an address") << u"no address at all"_s << false;
        QTest::newRow("blocked by an update") << u"sip:spy-a3@example.org"_s << true;
    }
    void noCallPlaced() {
        QFETCH(QString, target);
        QFETCH(bool, blocked);
        m_app->getUpdateCallPolicy()->newCallsBlocked.store(blocked);
        QVERIFY(prove());
        m_app->getSupervisor()->refreshAgents();
        emit roleClient()->agentsReady(agents({u"a3=Cleo"_s}));
        QSignalSpy started(provider(), &SupervisionProvider::supervisionStarted);
        QSignalSpy failed(provider(), &SupervisionProvider::supervisionFailed);
        QVERIFY(started.isValid() && failed.isValid());
        superviseThrough(u"a3"_s, target);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), u"a3"_s);
        QCOMPARE(failed.at(0).at(1).toString(), NotSetUp);
        QCOMPARE(started.count(), 0);
        QCOMPARE(callsNb(), 0);
        QVERIFY(provider()->pendingAgentId().isEmpty());
        const auto address = inSdk([&] {
            return std::shared_ptr<const tavrel::Address>(tavrel::Factory::get()->createAddress(target.toStdString()));
        });
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isDialled(address); }));
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppConsoleSupervision>(argc, argv);
}

#include "tst_AppConsoleSupervision.moc"
