#include "app/App.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/HttpAgentStatsSource.h"
#include "model/auth/KeychainThread.h"
#include "platform/AgentModeClient.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/RoleForTests.h"
#include "tests/support/TestPlatformOrigin.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {
const QString StatsPath = u"/api/phone/v1/me/stats"_s;

// The Authorization header of a request as the platform received it; null without one.
QByteArray authorization(const sim::SimRequest &request) {
    for (const auto &[name, value] : request.headers)
        if (name.compare("authorization", Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

// Runs one keychain job of the service to its end; its error code (-1 when it did not end in
// time). On the keychain thread, as every keychain job of the process: the keychain library's
// job queue is not safe for jobs from two threads at once.
template <typename Job>
int runJob(const QString &key, const std::function<void(Job *)> &prepare = {}) {
    auto error = std::make_shared<std::atomic_int>(-1);
    KeychainThread::runBlocking(
        [key, prepare, error](const std::function<void()> &done) {
            auto *job = new Job(u"RururarEzov"_s);
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            job->setKey(key);
            if (prepare)
                prepare(job);
            QObject::connect(job, &QKeychain::Job::finished, job, [error, done](QKeychain::Job *finished) {
                error->store(finished->error());
                done();
            });
            job->start();
        },
        30000);
    return error->load();
}
} // namespace

// The platform session as the application keeps it, against the simulated platform: every REST
// client reads the token at each request and sends nothing without one, the session drives the
// agent-mode client and the statistics, and sign-out leaves nothing working in the user's name.
class TestAppPlatformSession : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    App *app() { return App::getInstance(); }
    quillet::platform::PhoneRoleClient *role() { return app()->getRoleClient(); }

    // The application's session for a user of the world, by the real role proof.
    bool prove(const QString &user) {
        return RoleForTests::proveSession(m_platform.caCertificates(), user, m_platform.world().findUser(user)->password);
    }
    // A statistics source over the application's token function, pointed at the simulator.
    std::unique_ptr<HttpAgentStatsSource> source() {
        auto s = std::make_unique<HttpAgentStatsSource>(m_platform.httpsUrl(), app()->sessionTokenFunction());
        s->setCaCertificates(m_platform.caCertificates());
        return s;
    }
    // One fetch to its end; whether it succeeded.
    bool fetch(HttpAgentStatsSource &s) {
        int outcome = -1;
        s.fetch([&outcome](bool ok, const QByteArray &) { outcome = ok ? 1 : 0; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 20000); }();
        return outcome == 1;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        sim::PlatformSim::Options options;
        options.httpsPort = TestPlatformOrigin::port();
        QVERIFY2(m_platform.start(options), qPrintable(m_platform.errorString()));
        // Without a core owner only the platform reactions are wired.
        app()->initConsoleSupervision();
    }

    void init() {
        role()->endSession();
        app()->agentStats()->setIdentity(QString());
        m_platform.clearRequests();
    }

    void cleanupTestCase() { m_platform.stop(); }

    // The factory runs once, in the constructor, with the poll and after-call figures.
    void statisticsBuiltOnce() {
        AgentStatsCore *stats = app()->agentStats();
        QVERIFY(stats);
        QCOMPARE(stats->options().refreshIntervalMs, 30000);
        QCOMPARE(stats->options().afterCallDelayMs, 2000);
        QCOMPARE(stats->refreshIntervalMs(), 30000);
        QVERIFY(stats->cachePath().endsWith(u"/agent-stats.json"_s));
        QVERIFY(QDir(QFileInfo(stats->cachePath()).path()).exists());
        app()->createAgentStats(m_platform.httpsUrl());
        QCOMPARE(app()->agentStats(), stats);
        QCOMPARE(app()->getAgentStats(), stats);
    }

    // No session: no request at all. A session: its token, read afresh for every request.
    void bearerTokenPerRequest() {
        auto s = source();
        QVERIFY(!fetch(*s));
        QCOMPARE(m_platform.requestsTo(StatsPath).size(), 0);

        QVERIFY(prove(u"agent1"_s));
        const QByteArray first = role()->sessionToken();
        QVERIFY(fetch(*s));
        QVERIFY(prove(u"agent2"_s));
        const QByteArray second = role()->sessionToken();
        QVERIFY(second != first);
        QVERIFY(fetch(*s));
        const auto sent = m_platform.requestsTo(StatsPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(authorization(sent.at(0)), "Bearer " + first);
        QCOMPARE(authorization(sent.at(1)), "Bearer " + second);
    }

    // The session drives the agent-mode client; the statistics are bound to the line.
    void sessionReaction() {
        app()->detectRole(u"agent1"_s, u"Example.ORG"_s);
        QCOMPARE(app()->agentStats()->identity(), u"agent1@example.org"_s);
        QVERIFY(prove(u"agent1"_s));
        const QByteArray token = role()->sessionToken();
        QCOMPARE(app()->agentModeClient()->bearerToken(), token);
        role()->endSession();
        QVERIFY(app()->agentModeClient()->bearerToken().isEmpty());
    }

    // QML reads the application's role client as RoleCpp: the role as its text, the wallboard
    // flag and the features object. The role the cache holds shows from the start, and the
    // role client reads its line secrets where the sign-in keeps them.
    void roleFromQml() {
        App::initCppInterfaces();
        QVERIFY(RoleForTests::showRole(u"supervisor"_s, true));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport RoleCpp\nQtObject {\n"
                          "  property string role: RoleCpp.role\n"
                          "  property bool wallboard: RoleCpp.wallboardVisible\n"
                          "  property bool listen: RoleCpp.features.listen\n"
                          "  property bool barge: RoleCpp.features.barge\n}\n",
                          QUrl(u"qrc:/role.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("role").toString(), u"supervisor"_s);
        QVERIFY(object->property("wallboard").toBool());
        QVERIFY(object->property("listen").toBool());
        QVERIFY(!object->property("barge").toBool());
        QVERIFY(RoleForTests::showRole(u"agent"_s));
        QCOMPARE(object->property("role").toString(), u"agent"_s);
        QVERIFY(!object->property("listen").toBool());
        QCOMPARE(QJSEngine::objectOwnership(role()), QJSEngine::CppOwnership);
    }

    // The agent-mode API refusing the session makes the application prove the line again, and
    // the panel's client is signed in with the new session, not left signed out for the run.
    void agentModeRefusalRenewsTheSession() {
        QVERIFY(prove(u"agent1"_s));
        const QByteArray first = role()->sessionToken();
        auto *agent = app()->agentModeClient();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        agent->setSslConfiguration(tls);
        m_platform.script().next("GET", u"/api/coaching/agent/cues"_s, sim::SimAnswer::error(401, u"expired"_s));
        QSignalSpy rejected(agent, &quillet::platform::AgentModeClient::sessionRejected);
        agent->startCall(u"call-9"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rejected.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(agent->signedIn(), 20000);
        QVERIFY(!role()->sessionToken().isEmpty());
        QVERIFY(role()->sessionToken() != first);
        QCOMPARE(agent->bearerToken(), role()->sessionToken());
        QCOMPARE(m_platform.requestsTo(u"/api/phone/session"_s).size(), 2);
        agent->startCall(QString());
    }

    // After sign-out nothing reaches the platform in the user's name, and the portal token is
    // gone from the keychain; a missing portal token is no failure.
    void signOutLeavesNothingBehind_data() {
        QTest::addColumn<bool>("portalToken");
        QTest::addColumn<bool>("lineBound");
        QTest::newRow("line and portal token") << true << true;
        QTest::newRow("no line bound") << true << false;
        QTest::newRow("no portal token") << false << true;
    }
    void signOutLeavesNothingBehind() {
        QFETCH(bool, portalToken);
        QFETCH(bool, lineBound);
        if (portalToken)
            QCOMPARE(runJob<QKeychain::WritePasswordJob>(u"portal-refresh-token"_s,
                                                         [](QKeychain::WritePasswordJob *job) {
                                                             job->setBinaryData("refresh-token-value");
                                                         }),
                     int(QKeychain::NoError));
        if (lineBound)
            app()->detectRole(u"agent1"_s, u"example.org"_s);
        QVERIFY(prove(u"agent1"_s));
        auto s = source();
        QVERIFY(fetch(*s));
        m_platform.clearRequests();

        LogCapture logs;
        app()->signOut();
        QVERIFY(app()->getLineKey().isNull());
        QVERIFY(role()->sessionToken().isEmpty());
        QVERIFY(app()->agentModeClient()->bearerToken().isEmpty());
        QVERIFY(app()->agentStats()->identity().isEmpty());
        QVERIFY(!app()->agentStats()->hasData());

        // Whatever still asks: the poll's refresh, a call's end, a client of its own.
        app()->agentStats()->refresh();
        app()->agentStats()->onCallEnded();
        QVERIFY(!fetch(*s));
        QTRY_COMPARE_WITH_TIMEOUT(runJob<QKeychain::ReadPasswordJob>(u"portal-refresh-token"_s),
                                  int(QKeychain::EntryNotFound), 30000);
        QCOMPARE(m_platform.requests().size(), 0);
        QCOMPARE(logs.count(QtWarningMsg, u"Sign out: could not remove the portal token"_s), 0);
    }
};

int main(int argc, char *argv[]) {
    if (!TestPlatformOrigin::reserve())
        return 1;
    return runWithAppOnPrivateBus<TestAppPlatformSession>(argc, argv);
}

#include "tst_AppPlatformSession.moc"
