// The team list and supervision targets over a session the real proof opened: reply tables,
// a refused session, requests a new detection abandons, and the supervision Idempotency-Key.
#include "PlatformTestKit.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;

class TestPhoneRoleTeam : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    std::shared_ptr<KeychainSecretStore> m_store =
        std::make_shared<KeychainSecretStore>(u"RururarEzov.desktop.storage"_s);
    QTemporaryDir m_cache;
    std::unique_ptr<PhoneRoleClient> m_role;
    QList<QByteArray> m_tokens;
    const QString m_key = u"line-secret/sup1@example.org"_s;

    // A supervisor's session, proven afresh.
    void signIn() {
        m_role = std::make_unique<PhoneRoleClient>(m_store, m_platform.httpsUrl(), RetryTiming{60000, 60000});
        m_role->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        m_role->setCacheDirectory(m_cache.path());
        QSignalSpy session(m_role.get(), &PhoneRoleClient::sessionChanged);
        m_role->detectRole(u"sup1"_s, m_key);
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        QVERIFY(!m_role->sessionToken().isEmpty());
        m_tokens << m_role->sessionToken();
        m_platform.clearRequests();
    }
    QList<QByteArray> keysSent() const {
        QList<QByteArray> keys;
        for (const sim::SimRequest &request : m_platform.requestsTo(u"/api/phone/supervision"_s))
            keys << request.header("Idempotency-Key");
        return keys;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_bus.startWithKeyring());
        QString error;
        QVERIFY2(PlatformTestKit::startDemoPlatform(m_platform, &error), qPrintable(error));
        QVERIFY(PlatformTestKit::storeLineSecret(*m_store, m_key, m_platform, u"sup1"_s).ok);
    }
    void init() {
        m_platform.script().clear();
        signIn();
    }
    void cleanupTestCase() {
        m_role.reset();
        QVERIFY(!CapturedLog::contains(m_platform.world().findUser(u"sup1"_s)->password));
        for (const QByteArray &token : std::as_const(m_tokens))
            QVERIFY(!CapturedLog::contains(token));
    }

    // Without a session nothing is sent and both requests are answered before they return.
    void withoutSessionNothingIsSent() {
        PhoneRoleClient signedOut(m_store, m_platform.httpsUrl());
        QSignalSpy agentsFailed(&signedOut, &PhoneRoleClient::agentsFailed);
        QSignalSpy supervisionFailed(&signedOut, &PhoneRoleClient::supervisionFailed);
        signedOut.refreshAgents();
        signedOut.requestSupervision(u"agent1"_s);
        QCOMPARE(agentsFailed.size(), 1);
        QCOMPARE(agentsFailed.at(0).at(0).toString(), u"team status is unavailable"_s);
        QCOMPARE(supervisionFailed.size(), 1);
        QCOMPARE(supervisionFailed.at(0).at(1).toString(), u"supervision is unavailable"_s);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // The list keeps the platform's order and drops members without a text id; missing
    // texts are empty and a missing or non-boolean eligibility is false.
    void agentListReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("the simulator's team") << 0 << QByteArray() << true << QStringList{u"agent1"_s, u"agent2"_s};
        QTest::newRow("empty list") << 200 << R"({"agents":[]})"_ba << true << QStringList();
        QTest::newRow("ids that are not texts")
            << 200 << R"({"agents":[{"id":7},{"id":""},{"displayName":"x"},"a",{"id":"a9","eligible":"yes"}]})"_ba
            << true << QStringList{u"a9"_s};
        QTest::newRow("agents an object") << 200 << R"({"agents":{"id":"a1"}})"_ba << false << QStringList();
        QTest::newRow("agents missing") << 200 << R"({"team":[]})"_ba << false << QStringList();
        QTest::newRow("forbidden") << 403 << R"({"error":"forbidden"})"_ba << false << QStringList();
        QTest::newRow("not JSON") << 200 << "agents"_ba << false << QStringList();
    }
    void agentListReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ready);
        QFETCH(QStringList, ids);
        if (status)
            m_platform.script().next("GET", u"/api/phone/agents"_s, sim::SimAnswer::bytes(status, "application/json", body));
        // Both agents' phones are about: the simulator reports the state and eligibility it has
        // for them, not offline.
        m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.sessionTokenFor(u"agent2"_s);
        QSignalSpy agentsReady(m_role.get(), &PhoneRoleClient::agentsReady);
        QSignalSpy agentsFailed(m_role.get(), &PhoneRoleClient::agentsFailed);
        QSignalSpy errors(m_role.get(), &PhoneRoleClient::errorOccurred);
        m_role->refreshAgents();
        QTRY_COMPARE_WITH_TIMEOUT(agentsReady.size() + agentsFailed.size(), 1, 20000);
        QCOMPARE(errors.size(), 0);
        const QList<sim::SimRequest> sent = m_platform.requestsTo(u"/api/phone/agents"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).bearer(), m_role->sessionToken());
        if (!ready) {
            QCOMPARE(agentsFailed.at(0).at(0).toString(), u"team status is unavailable"_s);
            return;
        }
        const auto agents = agentsReady.at(0).at(0).value<QList<PhoneAgent>>();
        QStringList got;
        for (const PhoneAgent &agent : agents)
            got << agent.id;
        QCOMPARE(got, ids);
        if (status == 0) {
            QCOMPARE(agents.at(0).displayName, m_platform.world().findUser(u"agent1"_s)->displayName);
            QVERIFY(agents.at(0).eligible);
            QCOMPARE(agents.at(1).state, m_platform.world().findUser(u"agent2"_s)->state);
            QVERIFY(!agents.at(1).eligible);
        } else if (!agents.isEmpty()) {
            QVERIFY(agents.at(0).displayName.isEmpty());
            QVERIFY(agents.at(0).state.isEmpty());
            QVERIFY(!agents.at(0).eligible);
        }
    }

    // An eligible agent's target comes back; any other answer asks the supervisor to start
    // again from the wallboard.
    void supervisionReplies_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QByteArray>("scripted");
        QTest::addColumn<QString>("target");
        QTest::newRow("eligible agent") << u"agent1"_s << QByteArray() << u"sip:spy-agent1@"_s;
        QTest::newRow("agent not eligible") << u"agent2"_s << QByteArray() << QString();
        QTest::newRow("unknown agent") << u"nobody"_s << QByteArray() << QString();
        QTest::newRow("empty target") << u"agent1"_s << R"({"spyTarget":""})"_ba << QString();
        QTest::newRow("target not a text") << u"agent1"_s << R"({"spyTarget":5})"_ba << QString();
    }
    void supervisionReplies() {
        QFETCH(QString, agent);
        QFETCH(QByteArray, scripted);
        QFETCH(QString, target);
        // The agents' phones are about: only a signed-in agent's call can be supervised.
        m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.sessionTokenFor(u"agent2"_s);
        if (!scripted.isEmpty())
            m_platform.script().next("POST", u"/api/phone/supervision"_s,
                                     sim::SimAnswer::bytes(200, "application/json", scripted));
        QSignalSpy targets(m_role.get(), &PhoneRoleClient::supervisionTarget);
        QSignalSpy failed(m_role.get(), &PhoneRoleClient::supervisionFailed);
        m_role->requestSupervision(agent);
        QTRY_COMPARE_WITH_TIMEOUT(targets.size() + failed.size(), 1, 20000);
        if (!target.isEmpty()) {
            QCOMPARE(targets.at(0).at(0).toString(), agent);
            QVERIFY(targets.at(0).at(1).toString().startsWith(target));
            return;
        }
        QCOMPARE(failed.at(0).at(0).toString(), agent);
        QCOMPARE(failed.at(0).at(1).toString(),
                 u"supervision could not be confirmed; start it again from the wallboard"_s);
    }

    // A refused session is emptied, the caller told, and a new proof started at once.
    void refusedSessionStartsDetection_data() {
        QTest::addColumn<bool>("supervision");
        QTest::newRow("team list") << false;
        QTest::newRow("supervision") << true;
    }
    void refusedSessionStartsDetection() {
        QFETCH(bool, supervision);
        m_platform.script().next(supervision ? "POST" : "GET",
                                 supervision ? u"/api/phone/supervision"_s : u"/api/phone/agents"_s,
                                 sim::SimAnswer::error(401, u"invalid_token"_s));
        QSignalSpy agentsFailed(m_role.get(), &PhoneRoleClient::agentsFailed);
        QSignalSpy supervisionFailed(m_role.get(), &PhoneRoleClient::supervisionFailed);
        // The client's changes in their order, each as it happened: the new proof can finish in
        // the same wait of the test that saw the failure (its keychain read and two requests to
        // the simulator in this thread), so the state after that wait may already be its own.
        QStringList changes;
        QObject context;
        connect(m_role.get(), &PhoneRoleClient::sessionChanged, &context, [&] {
            changes << (m_role->sessionToken().isEmpty() ? u"session emptied"_s : u"new session"_s);
        });
        connect(m_role.get(), &PhoneRoleClient::detectingChanged, &context,
                [&] { changes << (m_role->detecting() ? u"proof started"_s : u"proof ended"_s); });
        connect(m_role.get(), &PhoneRoleClient::agentsFailed, &context, [&] { changes << u"caller told"_s; });
        connect(m_role.get(), &PhoneRoleClient::supervisionFailed, &context, [&] { changes << u"caller told"_s; });
        if (supervision)
            m_role->requestSupervision(u"agent1"_s);
        else
            m_role->refreshAgents();
        QSignalSpy &failed = supervision ? supervisionFailed : agentsFailed;
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QCOMPARE(failed.at(0).last().toString(), u"not signed in to console"_s);
        // Emptied before the caller is told, the new proof started at once, and it brings one new session.
        QTRY_VERIFY_WITH_TIMEOUT(changes.contains(u"new session"_s), 20000);
        QCOMPARE(changes, QStringList({u"session emptied"_s, u"caller told"_s, u"proof started"_s, u"proof ended"_s,
                                       u"new session"_s}));
        QVERIFY(!m_role->sessionToken().isEmpty());
        m_tokens << m_role->sessionToken();
    }

    // A detectRole while both requests are out answers each caller once; the late replies
    // change nothing.
    void detectionAbandonsRequests() {
        m_platform.script().delay("GET", u"/api/phone/agents"_s, 1500, 2);
        m_platform.script().delay("POST", u"/api/phone/supervision"_s, 1500);
        QSignalSpy agentsReady(m_role.get(), &PhoneRoleClient::agentsReady);
        QSignalSpy agentsFailed(m_role.get(), &PhoneRoleClient::agentsFailed);
        QSignalSpy targets(m_role.get(), &PhoneRoleClient::supervisionTarget);
        QSignalSpy supervisionFailed(m_role.get(), &PhoneRoleClient::supervisionFailed);
        m_role->refreshAgents();
        m_role->refreshAgents();
        m_role->requestSupervision(u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requests().size(), 3, 20000);
        QSignalSpy session(m_role.get(), &PhoneRoleClient::sessionChanged);
        m_role->detectRole(u"sup1"_s, m_key);
        QCOMPARE(agentsFailed.size(), 1);
        QCOMPARE(agentsFailed.at(0).at(0).toString(), u"team status is unavailable"_s);
        QCOMPARE(supervisionFailed.size(), 1);
        QCOMPARE(supervisionFailed.at(0).at(0).toString(), u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        m_tokens << m_role->sessionToken();
        // Past the delayed answers: nothing more arrived.
        QTest::qWait(2000);
        QCOMPARE(agentsReady.size(), 0);
        QCOMPARE(targets.size(), 0);
        QCOMPARE(agentsFailed.size(), 1);
        QCOMPARE(supervisionFailed.size(), 1);
    }

    // A keychain read that never answers ends its attempt; a team request sent meanwhile (the
    // same line keeps its session while it is proven again) is answered then, not left
    // waiting for a reply that is dropped.
    void unansweredReadAnswersTheWaitingCallers() {
        m_role->setSecretReadTimeoutMs(500);
        QVERIFY(m_bus.pauseKeyring());
        // Running again for the next tests even when this one fails halfway.
        const auto resume = qScopeGuard([this] { m_bus.resumeKeyring(); });
        m_role->detectRole(u"sup1"_s, m_key);
        QVERIFY(!m_role->sessionToken().isEmpty());
        m_platform.script().delay("GET", u"/api/phone/agents"_s, 2000);
        QSignalSpy failed(m_role.get(), &PhoneRoleClient::agentsFailed);
        QSignalSpy ready(m_role.get(), &PhoneRoleClient::agentsReady);
        m_role->refreshAgents();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY(m_bus.resumeKeyring());
        QCOMPARE(failed.at(0).at(0).toString(), u"team status is unavailable"_s);
        QTest::qWait(2500);
        QCOMPARE(ready.size(), 0);
        QCOMPARE(failed.size(), 1);
    }

    // The key stays with an agent only while its request is unanswered or got no status; an
    // answered request, or another agent, gets a new one, so the platform never replays a
    // stale target.
    void supervisionKeys() {
        // Two requests for agent1 while the first is unanswered: one key.
        m_platform.script().delay("POST", u"/api/phone/supervision"_s, 800);
        QSignalSpy answers(m_role.get(), &PhoneRoleClient::supervisionTarget);
        QSignalSpy failed(m_role.get(), &PhoneRoleClient::supervisionFailed);
        m_role->requestSupervision(u"agent1"_s);
        m_role->requestSupervision(u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 20000);
        // Answered: the next request for agent1 has a new key.
        m_role->requestSupervision(u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 20000);
        // No status (the connection dropped): the platform may have acted, the key stays.
        sim::SimAnswer dropped;
        dropped.dropConnection = true;
        m_platform.script().next("POST", u"/api/phone/supervision"_s, dropped);
        m_role->requestSupervision(u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        m_role->requestSupervision(u"agent1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 4, 20000);
        // Another agent: a new key.
        m_role->requestSupervision(u"agent2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 20000);
        const QList<QByteArray> keys = keysSent();
        QCOMPARE(keys.size(), 6);
        static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        for (const QByteArray &key : keys)
            QVERIFY2(uuid.match(QString::fromLatin1(key)).hasMatch(), key.constData());
        QCOMPARE(keys.at(1), keys.at(0));
        QVERIFY(keys.at(2) != keys.at(0));
        QVERIFY(keys.at(3) != keys.at(2));
        QCOMPARE(keys.at(4), keys.at(3));
        QVERIFY(keys.at(5) != keys.at(4));
    }
};

QTEST_GUILESS_MAIN(TestPhoneRoleTeam)
#include "tst_PhoneRoleTeam.moc"
