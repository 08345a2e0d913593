// The agent-mode client against the simulated platform over HTTPS on 127.0.0.1 (its local
// contract): the session check and what follows it, cue parsing, replies that a new call makes
// stale, per-call paths whatever the call id holds, and a refused session.
#include "PlatformTestKit.h"
#include "TestConnectProxy.h"
#include "platform/AgentModeClient.h"
#include "sim/PlatformSim.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;
using Availability = AgentModeClient::AgentAvailability;

class TestAgentModeClient : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;

    std::unique_ptr<AgentModeClient> client(const QUrl &base = {}) {
        auto agent = std::make_unique<AgentModeClient>(base.isEmpty() ? m_platform.httpsUrl() : base);
        agent->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        agent->setBearerToken(m_token);
        return agent;
    }
    // Open on a call and wait until its state has loaded.
    void open(AgentModeClient &agent, const QString &callId) {
        agent.startCall(callId);
        QTRY_VERIFY_WITH_TIMEOUT(agent.ready(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).size() >= 1, 20000);
    }
    static QStringList idsOf(const QList<AgentCue> &cues) {
        QStringList ids;
        for (const AgentCue &cue : cues)
            ids << cue.id;
        return ids;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(PlatformTestKit::startDemoPlatform(m_platform, &error), qPrintable(error));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
    }
    void cleanupTestCase() { QVERIFY(!CapturedLog::contains(m_token)); }

    // A valid session is followed by the script, the state and the cues, each with the bearer
    // token; under the local contract nothing is reported as unsupported.
    void sessionCheckLoadsTheCall() {
        auto agent = client();
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        open(*agent, u"call-1"_s);
        QVERIFY(agent->signedIn());
        QVERIFY(agent->mockContractAllowed());
        QCOMPARE(errors.size(), 0);
        QVERIFY(agent->lastError().isEmpty());
        // Script, state and cues are three requests, answered in any order.
        QTRY_VERIFY_WITH_TIMEOUT(!agent->script().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!agent->cues().isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(agent->availability(), Availability::Available, 20000);
        QCOMPARE(agent->callTag(), AgentModeClient::AgentTag::None);
        QStringList paths;
        for (const sim::SimRequest &request : m_platform.requests()) {
            paths << request.path;
            QCOMPARE(request.bearer(), m_token);
            QCOMPARE(request.header("Accept"), "application/json"_ba);
        }
        QCOMPARE(paths.first(), u"/api/me"_s);
        QVERIFY(paths.contains(u"/api/agent/calls/call-1/script"_s));
        QVERIFY(paths.contains(u"/api/agent/calls/call-1/state"_s));
    }

    // No call or no token: nothing is sent; only the second is an error.
    void nothingSentWithoutCallOrToken() {
        auto agent = client();
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        QSignalSpy pending(agent.get(), &AgentModeClient::mutationPendingChanged);
        agent->startCall(QString());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(errors.size(), 0);
        agent->setBearerToken(QByteArray());
        agent->startCall(u"call-1"_s);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).value<PlatformError>().kind, ErrorKind::Auth);
        QCOMPARE(agent->lastError(), u"not signed in to console"_s);
        QCOMPARE(m_platform.requests().size(), 0);
        // The same bytes again change nothing; new ones restart the call.
        agent->setBearerToken(QByteArray());
        QCOMPARE(errors.size(), 1);
        agent->setBearerToken(m_token);
        QTRY_VERIFY_WITH_TIMEOUT(agent->signedIn(), 20000);
    }

    // Cues: ids as texts or whole numbers, a text required, "info" as the default urgency, one
    // cue per id (the last entry's content at the first entry's place), newest first, cues
    // without a time last in reply order.
    void cueParsing_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("urgencies");
        QTest::newRow("ids of every kind")
            << R"({"cues":[{"id":42,"text":"a"},{"id":1.5,"text":"b"},{"id":true,"text":"c"},{"id":"","text":"d"},{"id":"x","text":""},{"id":"y"}]})"_ba
            << QStringList{u"42"_s, u"0"_s} << QStringList{u"info"_s, u"info"_s};
        QTest::newRow("urgency kept or defaulted")
            << R"({"cues":[{"id":"a","text":"t","urgency":3},{"id":"b","text":"t","urgency":""},{"id":"c","text":"t","urgency":"critical"}]})"_ba
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"info"_s, QString(), u"critical"_s};
        QTest::newRow("newest first, untimed last")
            << R"({"cues":[{"id":"u1","text":"t"},{"id":"old","text":"t","ts":1000},{"id":"iso","text":"t","createdAt":"2026-01-01T10:00:00Z"},{"id":"u2","text":"t","ts":"5"},{"id":"new","text":"t","ts":1767300000000}]})"_ba
            << QStringList{u"new"_s, u"iso"_s, u"old"_s, u"u1"_s, u"u2"_s}
            << QStringList{u"info"_s, u"info"_s, u"info"_s, u"info"_s, u"info"_s};
        QTest::newRow("one cue per id")
            << R"({"cues":[{"id":"a","text":"first","urgency":"low"},{"id":"b","text":"t"},{"id":"a","text":"second","urgency":"high"}]})"_ba
            << QStringList{u"a"_s, u"b"_s} << QStringList{u"high"_s, u"info"_s};
        QTest::newRow("no cues member") << R"({"sessionId":3})"_ba << QStringList() << QStringList();
    }
    void cueParsing() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, urgencies);
        m_platform.script().always("GET", u"/api/coaching/agent/cues"_s,
                                   sim::SimAnswer::bytes(200, "application/json", reply));
        auto agent = client();
        QSignalSpy cues(agent.get(), &AgentModeClient::cuesChanged);
        open(*agent, u"call-2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).size() >= 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(agent->cues()), ids, 20000);
        QStringList gotUrgencies;
        for (const AgentCue &cue : agent->cues())
            gotUrgencies << cue.urgency;
        QCOMPARE(gotUrgencies, urgencies);
        if (QByteArray(QTest::currentDataTag()) == "one cue per id")
            QCOMPARE(agent->cues().first().text, u"second"_s);
        // The same reply at the next poll changes nothing.
        const qsizetype changes = cues.size();
        agent->poll();
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).size() >= 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!agent->cues().isEmpty() || ids.isEmpty(), 20000);
        QCOMPARE(cues.size(), changes);
    }

    // A cue reply sent for the previous call never fills the next call's list.
    void staleCueReplyIsIgnored() {
        sim::SimAnswer old = sim::SimAnswer::bytes(200, "application/json", R"({"cues":[{"id":"stale","text":"t"}]})"_ba);
        old.delayMs = 1500;
        m_platform.script().next("GET", u"/api/coaching/agent/cues"_s, old);
        auto agent = client();
        agent->startCall(u"call-a"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).size(), 1, 20000);
        agent->startCall(u"call-b"_s);
        QTRY_VERIFY_WITH_TIMEOUT(agent->ready() && !agent->cues().isEmpty(), 20000);
        QTest::qWait(2000);
        QVERIFY(!idsOf(agent->cues()).contains(u"stale"_s));
    }

    // A call id is one path segment whatever it holds; the dot segments form none, so nothing
    // of the call is asked for.
    void callIdIsOneSegment_data() {
        QTest::addColumn<QString>("callId");
        QTest::addColumn<bool>("sent");
        QTest::newRow("plain") << u"abc-123_x.y~z"_s << true;
        QTest::newRow("delimiters") << u"a/b?c#d%e f"_s << true;
        QTest::newRow("caller's Call-ID") << u"8f2@host;tag=../state"_s << true;
        QTest::newRow("dot") << u"."_s << false;
        QTest::newRow("dot dot") << u".."_s << false;
    }
    void callIdIsOneSegment() {
        QFETCH(QString, callId);
        QFETCH(bool, sent);
        auto agent = client();
        agent->startCall(callId);
        QTRY_VERIFY_WITH_TIMEOUT(agent->signedIn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).size() >= 1, 20000);
        if (sent)
            QTRY_VERIFY_WITH_TIMEOUT(agent->ready(), 20000);
        QList<sim::SimRequest> perCall;
        for (const sim::SimRequest &request : m_platform.requests())
            if (request.segments.value(1) == u"agent"_s)
                perCall << request;
        if (!sent) {
            QCOMPARE(perCall.size(), 0);
            QVERIFY(!agent->ready());
            return;
        }
        QVERIFY(!perCall.isEmpty());
        for (const sim::SimRequest &request : perCall) {
            QCOMPARE(request.segments.size(), 5);
            QCOMPARE(request.segments.at(3), callId);
        }
    }

    // A refused session ends the client's use of its token: the call restarts without one, the
    // owner is told once, and the text says why.
    void refusedSession() {
        auto agent = client();
        open(*agent, u"call-3"_s);
        m_platform.script().next("GET", u"/api/coaching/agent/cues"_s, sim::SimAnswer::error(401, u"expired"_s));
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        QSignalSpy rejected(agent.get(), &AgentModeClient::sessionRejected);
        agent->poll();
        QTRY_COMPARE_WITH_TIMEOUT(rejected.size(), 1, 20000);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(1).at(0).value<PlatformError>().kind, ErrorKind::Auth);
        QVERIFY(agent->bearerToken().isEmpty());
        QVERIFY(!agent->signedIn());
        QVERIFY(!agent->ready());
        QCOMPARE(agent->lastError(), u"not signed in to console"_s);
    }

    // A console named by a host that is not a loopback address is the console API: the session
    // check and the cues are used, the per-call contract is not, and the client says so.
    void consoleApiHost() {
        TestConnectProxy proxy(m_platform.httpsPort());
        QVERIFY(proxy.start());
        auto agent = client(QUrl(u"https://console.sim.test:%1"_s.arg(m_platform.httpsPort())));
        QVERIFY(!agent->mockContractAllowed());
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        agent->startCall(u"call-5"_s);
        QTRY_VERIFY_WITH_TIMEOUT(agent->signedIn(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errors.at(0).at(0).value<PlatformError>().kind, ErrorKind::Server);
        QCOMPARE(agent->lastError(), u"availability, script and tagging are not supported by the console API"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform.requestsTo(u"/api/coaching/agent/cues"_s).isEmpty(), 20000);
        agent->setAvailabilityName(u"break"_s);
        agent->setCallTagName(u"ftd"_s);
        agent->reconcile();
        QTest::qWait(300);
        for (const sim::SimRequest &request : m_platform.requests())
            QVERIFY2(request.segments.value(1) != u"agent"_s && request.path != u"/api/coaching/presence"_s,
                     qPrintable(request.describe()));
        QVERIFY(!agent->ready());
        QVERIFY(proxy.connectTargets().value(0).contains(u"console.sim.test"_s));
    }

    // The session check's failures; none is retried by itself.
    void sessionCheckFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("forbidden, JSON") << 403 << R"({"error":"forbidden"})"_ba << ErrorKind::Auth;
        QTest::newRow("200, not JSON") << 200 << "ok"_ba << ErrorKind::Protocol;
        QTest::newRow("no reply") << 0 << QByteArray() << ErrorKind::Network;
    }
    void sessionCheckFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ErrorKind, kind);
        sim::SimAnswer answer = sim::SimAnswer::bytes(status ? status : 200, "application/json", body);
        answer.dropConnection = status == 0;
        m_platform.script().always("GET", u"/api/me"_s, answer);
        auto agent = client();
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        agent->startCall(u"call-4"_s);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errors.at(0).at(0).value<PlatformError>().kind, kind);
        QCOMPARE(agent->lastError(), u"console session is unavailable"_s);
        QVERIFY(!agent->signedIn());
        QTest::qWait(3500);
        QVERIFY(m_platform.requestsTo(u"/api/coaching/agent/cues"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgentModeClient)
#include "tst_AgentModeClient.moc"
