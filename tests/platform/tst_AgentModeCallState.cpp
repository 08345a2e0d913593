// The agent-mode changes and call state against the simulated platform over HTTPS on
// 127.0.0.1: the change table (valid, invalid, refused, lost and undelivered outcomes), the
// unknown state and reconcile, and replies overtaken by a change.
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
using Tag = AgentModeClient::AgentTag;

Q_DECLARE_METATYPE(ErrorKind)

class TestAgentModeCallState : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;

    std::unique_ptr<AgentModeClient> openOn(const QString &callId, sim::PlatformSim &platform) {
        auto agent = std::make_unique<AgentModeClient>(platform.httpsUrl());
        agent->setSslConfiguration(PlatformTestKit::trusting(platform));
        agent->setBearerToken(platform.sessionTokenFor(u"agent1"_s));
        agent->startCall(callId);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(agent->ready(), 20000); }();
        return agent;
    }
    std::unique_ptr<AgentModeClient> openOn(const QString &callId) { return openOn(callId, m_platform); }
    QList<sim::SimRequest> presenceRequests() const { return m_platform.requestsTo(u"/api/coaching/presence"_s); }
    static PlatformError lastError(const QSignalSpy &spy) { return spy.last().at(0).value<PlatformError>(); }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(PlatformTestKit::startDemoPlatform(m_platform, &error), qPrintable(error));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
        m_platform.world().findUser(u"agent1"_s)->availability = u"available"_s;
    }
    void cleanupTestCase() { QVERIFY(!CapturedLog::contains(m_token)); }

    // The change table: what the platform's reply makes of a change. A known wire name in a
    // 200 completes it (even another one than asked); anything else leaves its outcome unknown
    // and the change pending, without a second try.
    void changeOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("availability");
        const QString unknown = u"agent mutation outcome is unknown; reconcile before retrying"_s;
        QTest::newRow("accepted") << -1 << QByteArray() << false << ErrorKind::None << QString() << int(Availability::WrapUp);
        QTest::newRow("another name in the reply") << 200 << R"({"status":"break"})"_ba << false << ErrorKind::None
                                                   << QString() << int(Availability::Break);
        QTest::newRow("200 without a name") << 200 << R"({})"_ba << false << ErrorKind::Protocol
                                            << u"agent mutation response is invalid; reconcile before retrying"_s
                                            << int(Availability::Available);
        QTest::newRow("conflict") << 409 << R"({"error":"conflict"})"_ba << false << ErrorKind::Server << unknown
                                  << int(Availability::Available);
        QTest::newRow("not JSON") << 502 << "bad gateway"_ba << false << ErrorKind::Protocol << unknown
                                  << int(Availability::Available);
        QTest::newRow("connection closed, no answer") << 200 << QByteArray() << true << ErrorKind::Network << unknown
                                                      << int(Availability::Available);
    }
    void changeOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, dropped);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(int, availability);
        auto agent = openOn(u"call-10"_s);
        if (status >= 0) {
            sim::SimAnswer answer = sim::SimAnswer::bytes(status, "application/json", body);
            answer.dropConnection = dropped;
            m_platform.script().next("POST", u"/api/coaching/presence"_s, answer);
        }
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        QSignalSpy pending(agent.get(), &AgentModeClient::mutationPendingChanged);
        // Written loosely: trimmed and compared in lower case, sent as the wire name.
        agent->setAvailabilityName(u" WRAP_UP "_s);
        QVERIFY(agent->mutationPending());
        QTRY_VERIFY_WITH_TIMEOUT(!agent->mutationPending() || agent->mutationUnknown(), 20000);
        const QList<sim::SimRequest> sent = presenceRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).jsonObject()->value(u"status"_s).toString(), u"wrap-up"_s);
        QCOMPARE(sent.at(0).header("Content-Type"), "application/json"_ba);
        QVERIFY(!sent.at(0).header("Idempotency-Key").isEmpty());
        QCOMPARE(int(agent->availability()), availability);
        if (kind == ErrorKind::None) {
            QCOMPARE(errors.size(), 0);
            QVERIFY(!agent->mutationUnknown());
            QCOMPARE(pending.size(), 2);
            return;
        }
        QCOMPARE(errors.size(), 1);
        QCOMPARE(lastError(errors).kind, kind);
        QCOMPARE(lastError(errors).message, message);
        QVERIFY(agent->mutationUnknown());
        QVERIFY(agent->mutationPending());
        // Nothing else is accepted until the state is reconciled.
        agent->setCallTagName(u"ftd"_s);
        agent->setAvailabilityName(u"break"_s);
        QTest::qWait(200);
        QCOMPARE(presenceRequests().size(), 1);
        QVERIFY(m_platform.requestsTo(u"/api/agent/calls/call-10/tag"_s).isEmpty());
        QSignalSpy unknownChanged(agent.get(), &AgentModeClient::mutationUnknownChanged);
        agent->reconcile();
        QTRY_COMPARE_WITH_TIMEOUT(unknownChanged.size(), 1, 20000);
        QVERIFY(!agent->mutationUnknown());
        QVERIFY(!agent->mutationPending());
        QVERIFY(agent->lastError().isEmpty());
    }

    // A change that surely never reached the platform (the connection refused) is sent once
    // more at once; when that fails too it is reported as undelivered.
    void undeliveredChangeIsSentOnceMore() {
        sim::PlatformSim closing;
        closing.loadDemo();
        QVERIFY2(closing.start(), qPrintable(closing.errorString()));
        auto agent = openOn(u"call-11"_s, closing);
        closing.stop();
        // The kept-alive connection sees its close first, so the change needs a new one.
        QTest::qWait(500);
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        agent->setCallTagName(u"ftd"_s);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(lastError(errors).kind, ErrorKind::Network);
        QCOMPARE(lastError(errors).message, u"agent mutation could not be delivered; reconcile before retrying"_s);
        QVERIFY(agent->mutationUnknown());
        QVERIFY(AgentModeClient::undelivered(1));
        QVERIFY(!AgentModeClient::undelivered(2));
    }

    // A change whose connection failed before any request went out (the TLS handshake) cannot
    // have arrived: its second sending, at once, is the one the platform gets, and the change
    // completes without a word.
    void undeliveredChangeSucceedsOnItsSecondSending() {
        TestConnectProxy relay(m_platform.httpsPort());
        QVERIFY(relay.startRelay());
        auto agent = std::make_unique<AgentModeClient>(QUrl(u"https://127.0.0.1:%1"_s.arg(relay.port())));
        agent->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        agent->setBearerToken(m_token);
        agent->startCall(u"call-18"_s);
        QTRY_VERIFY_WITH_TIMEOUT(agent->ready(), 20000);
        // Cut again while the relay took a new connection during the wait: a connection the
        // client was still setting up at the cut would carry the change.
        for (qsizetype seen = -1; seen != relay.connectTargets().size();) {
            seen = relay.connectTargets().size();
            relay.cutTunnels();
            // The client sees its kept-alive connection close, so the change needs a new one.
            QTest::qWait(500);
        }
        const qsizetype before = relay.connectTargets().size();
        relay.refuseNext(1);
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        agent->setCallTagName(u"ftd"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!agent->mutationPending() || agent->mutationUnknown(), 20000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(agent->callTag(), Tag::Ftd);
        QVERIFY(!agent->mutationUnknown());
        QCOMPARE(m_platform.requestsTo(u"/api/agent/calls/call-18/tag"_s).size(), 1);
        QVERIFY2(relay.connectTargets().size() >= before + 2,
                 qPrintable(u"%1 connections before the change, %2 after"_s.arg(before).arg(relay.connectTargets().size())));
    }

    // Changes asked while one is out, before the state has loaded or with a name outside the
    // table are dropped without a word.
    void changesThatAreDropped() {
        auto agent = std::make_unique<AgentModeClient>(m_platform.httpsUrl());
        agent->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        agent->setBearerToken(m_token);
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        agent->setCallTagName(u"ftd"_s);
        agent = openOn(u"call-12"_s);
        agent->setAvailabilityName(u"lunch"_s);
        agent->setCallTag(0);
        m_platform.script().delay("POST", u"/api/agent/calls/call-12/tag"_s, 800);
        agent->setCallTagName(u"redeposit"_s);
        agent->setCallTagName(u"ftd"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!agent->mutationPending(), 20000);
        const QList<sim::SimRequest> tags = m_platform.requestsTo(u"/api/agent/calls/call-12/tag"_s);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.at(0).jsonObject()->value(u"tag"_s).toString(), u"redeposit"_s);
        QCOMPARE(agent->callTag(), Tag::Redeposit);
        QCOMPARE(presenceRequests().size(), 0);
        QCOMPARE(errors.size(), 0);
    }

    // A state reply sent before a change started is dropped when it arrives after; a state
    // that is not valid is reported and not applied.
    void callStateReplies() {
        auto agent = openOn(u"call-13"_s);
        sim::SimAnswer late = sim::SimAnswer::bytes(200, "application/json",
                                                    R"({"availability":"break","tag":"ftd","whisper":true})"_ba);
        late.delayMs = 800;
        m_platform.script().next("GET", u"/api/agent/calls/call-13/state"_s, late);
        agent->poll();
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/agent/calls/call-13/state"_s).size(), 2, 20000);
        agent->setAvailabilityName(u"available"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!agent->mutationPending(), 20000);
        QTest::qWait(1200);
        QCOMPARE(agent->availability(), Availability::Available);
        QCOMPARE(agent->callTag(), Tag::None);
        QVERIFY(!agent->supervisorWhisper());

        // "whisper" must be a JSON boolean: a fresh call never gets ready on such a state.
        m_platform.script().always("GET", u"/api/agent/calls/call-14/state"_s,
                                   sim::SimAnswer::bytes(200, "application/json",
                                                         R"({"availability":"break","tag":"ftd","whisper":"true"})"_ba));
        auto fresh = std::make_unique<AgentModeClient>(m_platform.httpsUrl());
        fresh->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        fresh->setBearerToken(m_token);
        QSignalSpy errors(fresh.get(), &AgentModeClient::errorOccurred);
        fresh->startCall(u"call-14"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 20000);
        QCOMPARE(lastError(errors).kind, ErrorKind::Protocol);
        QCOMPARE(fresh->lastError(), u"invalid agent call state"_s);
        QVERIFY(!fresh->ready());
        QCOMPARE(fresh->availability(), Availability::Unknown);
    }

    // reconcile() while a change is out: whichever answer comes first, the change ends once and
    // the later reply overtaken by it changes nothing.
    void reconcileRaces_data() {
        QTest::addColumn<bool>("changeFirst");
        QTest::newRow("reconcile answered first") << false;
        QTest::newRow("change answered first") << true;
    }
    void reconcileRaces() {
        QFETCH(bool, changeFirst);
        auto agent = openOn(u"call-15"_s);
        if (changeFirst) {
            m_platform.script().delay("GET", u"/api/agent/calls/call-15/state"_s, 800);
        } else {
            m_platform.script().delay("POST", u"/api/coaching/presence"_s, 800);
        }
        QSignalSpy errors(agent.get(), &AgentModeClient::errorOccurred);
        QSignalSpy unknownChanged(agent.get(), &AgentModeClient::mutationUnknownChanged);
        agent->setAvailabilityName(u"break"_s);
        agent->reconcile();
        if (!changeFirst) {
            // The reconcile's state clears the pending flag before the change has answered.
            QTRY_VERIFY_WITH_TIMEOUT(!agent->mutationPending(), 20000);
            QCOMPARE(unknownChanged.size(), 1);
        }
        // The change's reply completes it in both orders.
        QTRY_COMPARE_WITH_TIMEOUT(agent->availability(), Availability::Break, 20000);
        QTest::qWait(1200);
        QCOMPARE(agent->availability(), Availability::Break);
        QVERIFY(!agent->mutationPending());
        QCOMPARE(errors.size(), 0);
        // The reconcile's delayed reply (changeFirst) was overtaken: only the change spoke.
        QCOMPARE(unknownChanged.size(), changeFirst ? 1 : 2);
    }

    // A new call while a change is out ends it at once; its late reply is ignored.
    void newCallEndsTheChange() {
        auto agent = openOn(u"call-16"_s);
        m_platform.script().delay("POST", u"/api/coaching/presence"_s, 800);
        agent->setAvailabilityName(u"break"_s);
        agent->startCall(u"call-17"_s);
        QVERIFY(!agent->mutationPending());
        QVERIFY(!agent->mutationUnknown());
        QTRY_VERIFY_WITH_TIMEOUT(agent->ready(), 20000);
        const Availability loaded = agent->availability();
        QTest::qWait(1200);
        QCOMPARE(agent->availability(), loaded);
    }
};

QTEST_GUILESS_MAIN(TestAgentModeCallState)
#include "tst_AgentModeCallState.moc"
