// The simulator's contract: each endpoint answers a correct request and refuses a wrong
// token or shape, the role proof matches independently computed vectors, idempotency keys
// replay, and scripted answers reach a real HTTP client as scripted.

#include "sim/CrashIntakeService.h"
#include "sim/DemoWorld.h"
#include "sim/PlatformSim.h"
#include "sim/SimAnswer.h"
#include "tests/sim/SimHttpClient.h"
#include "tool/predial/DestinationZones.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtEndian>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using sim::PlatformSim;
using sim::SimAnswer;

class TestPlatformSim : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PlatformSim> m_sim;
    std::unique_ptr<SimHttpClient> m_client;

    QUrl url(const QString &pathAndQuery, bool https = true) const {
        QUrl base = https ? m_sim->httpsUrl() : m_sim->httpUrl();
        return base.resolved(QUrl(pathAndQuery));
    }
    QByteArray tokenFor(const QString &user) { return m_sim->sessionTokenFor(user); }
    SimReply call(const QByteArray &method, const QString &path, const QByteArray &body, HeaderList headers) {
        if (!body.isEmpty()) headers.append(hdr("Content-Type", "application/json"));
        return m_client->send(method, url(path), body, headers);
    }
    // A registrar's log the test writes for the simulator to read, in a folder of its own.
    struct SipLog {
        QTemporaryDir dir;
        QFile file;
        // A request's line, as the registrar's script writes it.
        void line(const char *method, const char *callId, qint64 seconds, const char *from, const char *to) {
            file.write(QByteArray(" 0(4242) ALERT: <script>: IN ") + method + " tls sip:x@127.0.0.1 " + callId + " 1 " +
                       QByteArray::number(seconds) + ' ' + from + ' ' + to + '\n');
        }
    };
    // The simulator started again on that log.
    void startReadingSipLog(SipLog &log) {
        QVERIFY(log.dir.isValid());
        log.file.setFileName(log.dir.filePath(u"kamailio.log"_s));
        QVERIFY(log.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        PlatformSim::Options options;
        options.sipLogFile = log.file.fileName();
        QVERIFY2(m_sim->start(options), qPrintable(m_sim->errorString()));
        m_client = std::make_unique<SimHttpClient>(m_sim->caCertificates());
    }

private slots:
    void init() {
        m_sim = std::make_unique<PlatformSim>();
        m_sim->loadDemo();
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_client = std::make_unique<SimHttpClient>(m_sim->caCertificates());
    }
    void cleanup() {
        m_client.reset();
        m_sim.reset();
    }

    // Fault: a server certificate the phone cannot verify, or one that any CA would accept.
    void tls() {
        QCOMPARE(m_client->get(url(u"/oidc/.well-known/openid-configuration"_s)).status, 200);
        QUrl byName = url(u"/oidc/.well-known/openid-configuration"_s);
        byName.setHost(u"localhost"_s);
        QCOMPARE(m_client->get(byName).status, 200);
        SimHttpClient untrusting(QList<QSslCertificate>{});
        const SimReply refused = untrusting.get(url(u"/oidc/.well-known/openid-configuration"_s));
        QCOMPARE(refused.status, 0);
        QVERIFY(refused.error != QNetworkReply::NoError);
        // The same service on plain HTTP for the loopback contracts.
        QCOMPARE(m_client->get(url(u"/oidc/.well-known/openid-configuration"_s, false)).status, 200);
        const QStringList names = m_sim->certificates().dnsNames();
        QVERIFY(names.contains(u"*.sim.test"_s));
        QVERIFY(names.contains(u"edge-eu1.sim.test"_s));
    }

    // Vectors computed with Python's hashlib, not with this code.
    void roleProof_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("cnonce");
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("demo agent") << u"agent1"_s << u"rururarezov-role"_s << u"agent1-demo-secret"_s
                                    << QByteArray("0123456789abcdef0123456789abcdef")
                                    << QByteArray("fedcba9876543210fedcba9876543210")
                                    << QByteArray("5d6557f0123fb07b8882faf08624b5f12282a36dae7011670e6d33cbd7400e8d");
        QTest::newRow("utf-8, other realm, long nonce")
            << u"zoë"_s << u"other-realm-1234"_s << u"pässword"_s
            << QByteArray("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100")
            << QByteArray("00112233445566778899aabbccddeeff")
            << QByteArray("d653cdabcaa10bc523b37c37c4a9baac919b73212a4c1b8a5ab89e3e3d768cba");
    }
    void roleProof() {
        QFETCH(QString, user);
        QFETCH(QString, realm);
        QFETCH(QString, password);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, cnonce);
        QFETCH(QByteArray, response);
        m_sim->world().realm = realm;
        if (!m_sim->world().findUser(user)) {
            sim::PlatformWorld::User u;
            u.user = user;
            u.role = u"team_lead"_s;
            u.listen = true;
            m_sim->world().users.append(u);
        }
        m_sim->world().findUser(user)->password = password.toUtf8();

        m_sim->sessions().setNextNonce(nonce);
        const SimReply challenge = m_client->postJson(url(u"/api/phone/challenge"_s), {{u"user"_s, user}});
        QCOMPARE(challenge.status, 200);
        QCOMPARE(challenge.json().value(u"nonce"_s).toString().toLatin1(), nonce);

        const QJsonObject good{{u"user"_s, user}, {u"cnonce"_s, QString::fromLatin1(cnonce)},
                               {u"response"_s, QString::fromLatin1(response)}};
        const SimReply session = m_client->postJson(url(u"/api/phone/session"_s), good);
        QCOMPARE(session.status, 200);
        const QJsonObject o = session.json();
        QVERIFY(!o.value(u"token"_s).toString().isEmpty());
        QVERIFY(o.value(u"features"_s).isObject());
        const QByteArray token = o.value(u"token"_s).toString().toLatin1();
        QCOMPARE(m_sim->sessions().sessionUser(token), user);

        // The nonce was used up: the same answer again is refused.
        QCOMPARE(m_client->postJson(url(u"/api/phone/session"_s), good).status, 401);
        // A wrong response to a fresh nonce is refused, and gives no token.
        m_sim->sessions().setNextNonce(nonce);
        QCOMPARE(m_client->postJson(url(u"/api/phone/challenge"_s), {{u"user"_s, user}}).status, 200);
        QJsonObject wrong = good;
        wrong.insert(u"response"_s, QString(64, u'0'));
        const SimReply refused = m_client->postJson(url(u"/api/phone/session"_s), wrong);
        QCOMPARE(refused.status, 401);
        QVERIFY(!refused.json().contains(u"token"_s));
    }

    // Fault: the team list reporting a state the world was written with while the agent's phone
    // is silent (signed out, never signed in), and offering that agent for supervision. An agent
    // is "offline" and not eligible until a session is issued to it, reported as the world has
    // it while its phone is heard from, and "offline" and not eligible again once the phone has
    // been silent longer than the window; a supervision of it is refused meanwhile.
    void teamStatesOfNow() {
        QDateTime now = QDateTime::fromString(u"2026-03-02T10:00:00Z"_s, Qt::ISODate);
        m_sim->setClock([&] { return now; });
        const QByteArray lead = tokenFor(u"lead1"_s);
        const auto states = [&] {
            QStringList list;
            const SimReply reply = m_client->get(url(u"/api/phone/agents"_s), SimHttpClient::bearer(lead));
            for (const QJsonValue &value : reply.json().value(u"agents"_s).toArray()) {
                const QJsonObject agent = value.toObject();
                list << agent.value(u"id"_s).toString() + u'=' + agent.value(u"state"_s).toString() +
                            (agent.value(u"eligible"_s).toBool() ? u" eligible"_s : QString());
            }
            return list;
        };
        int keys = 0;
        const auto supervise = [&](const QString &agentId) {
            const HeaderList key{{"Idempotency-Key", "key-states-" + QByteArray::number(++keys)}};
            return m_client->postJson(url(u"/api/phone/supervision"_s), {{u"agentId"_s, agentId}}, key + SimHttpClient::bearer(lead))
                .status;
        };
        QCOMPARE(states(), (QStringList{u"agent1=offline"_s, u"agent2=offline"_s}));
        QCOMPARE(supervise(u"agent1"_s), 409);
        const QByteArray agent = tokenFor(u"agent2"_s);
        const QByteArray eligible = tokenFor(u"agent1"_s);
        QCOMPARE(states(), (QStringList{u"agent1=available eligible"_s, u"agent2=wrap_up"_s}));
        QCOMPARE(supervise(u"agent1"_s), 200);
        now = now.addSecs(PlatformSim::PresenceWindowSecs);
        QCOMPARE(states(), (QStringList{u"agent1=available eligible"_s, u"agent2=wrap_up"_s}));
        now = now.addSecs(1);
        QCOMPARE(states(), (QStringList{u"agent1=offline"_s, u"agent2=offline"_s}));
        QCOMPARE(supervise(u"agent1"_s), 409);
        // Heard from again: any request made with its session.
        QCOMPARE(m_client->get(url(u"/api/me"_s), SimHttpClient::bearer(agent)).status, 200);
        QCOMPARE(m_client->get(url(u"/api/me"_s), SimHttpClient::bearer(eligible)).status, 200);
        QCOMPARE(states(), (QStringList{u"agent1=available eligible"_s, u"agent2=wrap_up"_s}));
        m_sim->setClock({});
    }

    // Fault: the figures not following the calls made (talk time that never moves, a call
    // counted connected only once its outcome is saved, more calls connected than made). With
    // the registrar's log every figure comes from it: a call counts at its first INVITE, placed
    // or offered, answered or not (a re-INVITE of the same call counts no second one); one that
    // connected and ended counts connected when the SIP side saw it end, its talk time (first
    // ACK to BYE) added; a refusal, a cancelled call or a BYE sent again adds no connected call,
    // a line still being written is read once whole, and the phone's questions about the call
    // and its outcome saved later count nothing more.
    void figuresFromTheSipSide() {
        SipLog log;
        startReadingSipLog(log);
        if (QTest::currentTestFailed())
            return;
        const QByteArray agent = tokenFor(u"agent1"_s);
        const auto figures = [&] {
            const QJsonObject stats = m_client->get(url(u"/api/phone/v1/me/stats"_s), SimHttpClient::bearer(agent)).json();
            const QJsonObject progress = stats.value(u"targets"_s).toArray().first().toObject().value(u"progress"_s).toObject();
            return u"calls %1 (target %2), connected %3 (%4), talk %5"_s.arg(stats.value(u"calls"_s).toInteger())
                .arg(progress.value(u"calls"_s).toObject().value(u"value"_s).toInteger())
                .arg(stats.value(u"connected"_s).toInteger())
                .arg(stats.value(u"connectRate"_s).toString())
                .arg(stats.value(u"talkSec"_s).toInteger());
        };
        QCOMPARE(figures(), u"calls 12 (target 12), connected 9 (75%), talk 3725"_s);
        // Placed by the agent and answered: a call at its INVITE, connected when it ends, 63 s
        // of talk; the re-INVITE (hold) is the same call.
        log.line("INVITE", "out-1", 1000, "agent1", "+12125550101");
        QCOMPARE(figures(), u"calls 13 (target 13), connected 9 (69%), talk 3725"_s);
        log.line("ACK", "out-1", 1006, "agent1", "+12125550101");
        log.line("INVITE", "out-1", 1030, "agent1", "+12125550101");
        QCOMPARE(figures(), u"calls 13 (target 13), connected 9 (69%), talk 3725"_s);
        log.line("BYE", "out-1", 1069, "+12125550101", "agent1");
        log.line("BYE", "out-1", 1070, "+12125550101", "agent1");
        QCOMPARE(figures(), u"calls 13 (target 13), connected 10 (77%), talk 3788"_s);
        // The phone asks for the call's context: no second count.
        QCOMPARE(m_client->get(url(u"/api/agent/calls/out-1/context"_s), SimHttpClient::bearer(agent)).status, 200);
        QCOMPARE(figures(), u"calls 13 (target 13), connected 10 (77%), talk 3788"_s);
        // Refused (its ACK, no BYE) and cancelled (no ACK): calls, not connected; a BYE of a
        // call never seen: nothing.
        log.line("INVITE", "busy-1", 1100, "agent1", "+12125550186");
        log.line("ACK", "busy-1", 1101, "agent1", "+12125550186");
        log.line("INVITE", "ring-1", 1110, "agent1", "+12125550180");
        log.line("BYE", "other-1", 1120, "agent2", "agent1");
        QCOMPARE(figures(), u"calls 15 (target 15), connected 10 (67%), talk 3788"_s);
        // Taken by the agent: the caller is no user; the BYE's line comes in two writes.
        log.line("INVITE", "in-1", 1200, "+12125550101", "agent1");
        log.line("ACK", "in-1", 1205, "+12125550101", "agent1");
        log.file.write(" 0(4242) ALERT: <script>: IN BYE tls sip:agent1@127.0.0.1 in-1 2 ");
        QCOMPARE(figures(), u"calls 16 (target 16), connected 10 (63%), talk 3788"_s);
        log.file.write("1235 +12125550101 agent1\n");
        QCOMPARE(figures(), u"calls 16 (target 16), connected 11 (69%), talk 3818"_s);
        // Its outcome, saved later, counts the call no second time.
        const HeaderList key{{"Idempotency-Key", "key-figures-1"}};
        QCOMPARE(m_client->postJson(url(u"/api/phone/v1/calls/out-1/outcome"_s), {{u"outcomeId"_s, u"sale"_s}},
                                    key + SimHttpClient::bearer(agent)).status,
                 201);
        QCOMPARE(figures(), u"calls 16 (target 16), connected 11 (69%), talk 3818"_s);
    }

    // Fault: a supervisor's Listen counted as the supervisor's call, and the pre-dial card's
    // attempts following only the phone's questions. From the registrar's log, a leg to an
    // agent's supervision target counts in nobody's figures, connected or not; a call placed to
    // a number is an attempt on it at its INVITE, answered or not, refused included, and its
    // context then reads otherwise (another entity tag); a number without a context is left
    // alone, and a call the agent takes is no attempt on the caller.
    void sipSideAttemptsAndSupervision() {
        SipLog log;
        startReadingSipLog(log);
        if (QTest::currentTestFailed())
            return;
        const auto figures = [&](const QString &user) {
            const QJsonObject stats =
                m_client->get(url(u"/api/phone/v1/me/stats"_s), SimHttpClient::bearer(tokenFor(user))).json();
            return u"calls %1, connected %2, talk %3"_s.arg(stats.value(u"calls"_s).toInteger())
                .arg(stats.value(u"connected"_s).toInteger())
                .arg(stats.value(u"talkSec"_s).toInteger());
        };
        const QByteArray agent = tokenFor(u"agent1"_s);
        struct Context {
            int attempts;
            QString lastCallAt;
            QByteArray etag;
        };
        const auto context = [&](const QString &number) {
            const SimReply reply = m_client->get(
                url(u"/api/phone/v1/context?number="_s + QString::fromLatin1(QUrl::toPercentEncoding(number))),
                SimHttpClient::bearer(agent));
            const QJsonObject history = reply.json().value(u"history"_s).toObject();
            return Context{history.value(u"attemptsToday"_s).toInt(), history.value(u"lastCallAt"_s).toString(),
                           reply.header("ETag")};
        };
        // The supervisor listens in on agent1: the leg is logged as any call.
        const QString supervisor = figures(u"sup1"_s);
        QCOMPARE(supervisor, u"calls 4, connected 3, talk 610"_s);
        const QString agentBefore = figures(u"agent1"_s);
        log.line("INVITE", "spy-1", 900, "sup1", "spy-agent1");
        log.line("ACK", "spy-1", 901, "sup1", "spy-agent1");
        log.line("BYE", "spy-1", 960, "sup1", "spy-agent1");
        QCOMPARE(figures(u"sup1"_s), supervisor);
        QCOMPARE(figures(u"agent1"_s), agentBefore);
        // A user named like a target is one only for an agent of the world.
        log.line("INVITE", "spy-2", 970, "sup1", "spy-nobody");
        QCOMPARE(figures(u"sup1"_s), u"calls 5, connected 3, talk 610"_s);

        const QString number = u"+12125550101"_s;
        const Context first = context(number);
        QCOMPARE(first.attempts, 0);
        QVERIFY(!first.etag.isEmpty());
        // Placed and refused (busy): an attempt all the same.
        log.line("INVITE", "out-1", 1000, "agent1", "+12125550101");
        log.line("ACK", "out-1", 1001, "agent1", "+12125550101");
        const Context second = context(number);
        QCOMPARE(second.attempts, 1);
        QCOMPARE(QDateTime::fromString(second.lastCallAt, Qt::ISODate).toUTC().date(), m_sim->now().toUTC().date());
        QVERIFY(second.etag != first.etag);
        // Its re-INVITE is the same call; a national form of the number finds it with "+".
        log.line("INVITE", "out-1", 1002, "agent1", "+12125550101");
        log.line("INVITE", "out-2", 1010, "agent1", "12125550101");
        QCOMPARE(context(number).attempts, 2);
        // The phone's questions about the call count no second attempt.
        QCOMPARE(m_client->get(url(u"/api/agent/calls/out-1/context"_s), SimHttpClient::bearer(agent)).status, 200);
        QCOMPARE(context(number).attempts, 2);
        // Taken from the number: the caller's attempt, not the agent's.
        log.line("INVITE", "in-1", 1100, "+12125550101", "agent1");
        QCOMPARE(context(number).attempts, 2);
        // A number without a context gets none.
        log.line("INVITE", "out-3", 1200, "agent1", "+12125550177");
        QCOMPARE(m_client->get(url(u"/api/phone/v1/context?number=%2B12125550177"_s), SimHttpClient::bearer(agent))
                     .json()
                     .contains(u"history"_s),
                 false);
    }

    void roles() {
        const SimReply asAgent = m_client->get(url(u"/api/phone/agents"_s), SimHttpClient::bearer(tokenFor(u"agent1"_s)));
        QCOMPARE(asAgent.status, 403);
        const SimReply asLead = m_client->get(url(u"/api/phone/agents"_s), SimHttpClient::bearer(tokenFor(u"lead1"_s)));
        QCOMPARE(asLead.status, 200);
        const QJsonArray agents = asLead.json().value(u"agents"_s).toArray();
        QCOMPARE(agents.size(), 2);
        QCOMPARE(agents[0].toObject().value(u"id"_s).toString(), u"agent1"_s);
        QCOMPARE(agents[1].toObject().value(u"eligible"_s).toBool(true), false);
        HeaderList h = SimHttpClient::bearer(tokenFor(u"sup1"_s));
        h.append(hdr("Idempotency-Key", "key-agent2"));
        QCOMPARE(m_client->postJson(url(u"/api/phone/supervision"_s), {{u"agentId"_s, u"agent2"_s}}, h).status, 409);
        h.last().second = "key-nobody";
        QCOMPARE(m_client->postJson(url(u"/api/phone/supervision"_s), {{u"agentId"_s, u"nobody"_s}}, h).status, 404);
    }

    // Every endpoint that needs the platform session: right token, wrong token, none.
    void endpoints_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("member"); // a member the answer must carry
        QTest::newRow("agents") << u"sup1"_s << QByteArray("GET") << u"/api/phone/agents"_s << QByteArray() << 200 << u"agents"_s;
        QTest::newRow("supervision") << u"sup1"_s << QByteArray("POST") << u"/api/phone/supervision"_s
                                     << QByteArray(R"({"agentId":"agent1"})") << 200 << u"spyTarget"_s;
        QTest::newRow("me") << u"agent1"_s << QByteArray("GET") << u"/api/me"_s << QByteArray() << 200 << u"user"_s;
        QTest::newRow("cues") << u"agent1"_s << QByteArray("GET") << u"/api/coaching/agent/cues"_s << QByteArray() << 200 << u"cues"_s;
        QTest::newRow("presence") << u"agent1"_s << QByteArray("POST") << u"/api/coaching/presence"_s
                                  << QByteArray(R"({"status":"wrap_up"})") << 200 << u"status"_s;
        QTest::newRow("script") << u"agent1"_s << QByteArray("GET") << u"/api/agent/calls/call-1/script"_s << QByteArray() << 200 << u"script"_s;
        QTest::newRow("state") << u"agent1"_s << QByteArray("GET") << u"/api/agent/calls/call-1/state"_s << QByteArray() << 200 << u"whisper"_s;
        QTest::newRow("tag") << u"agent1"_s << QByteArray("POST") << u"/api/agent/calls/call-1/tag"_s
                             << QByteArray(R"({"tag":"ftd"})") << 200 << u"tag"_s;
        QTest::newRow("call context") << u"agent1"_s << QByteArray("GET") << u"/api/agent/calls/call%2F1/context"_s
                                      << QByteArray() << 200 << u"outcomes"_s;
        QTest::newRow("outcome") << u"agent1"_s << QByteArray("POST") << u"/api/phone/v1/calls/call-9/outcome"_s
                                 << QByteArray(R"({"outcomeId":"callback","notes":"Call after 5","callback":{"at":"2026-01-06T15:00:00Z","timeZone":"America/New_York"}})")
                                 << 201 << u"recorded"_s;
        QTest::newRow("pre-dial") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/context?number=%2B17135550199"_s
                                  << QByteArray() << 200 << u"dnc"_s;
        QTest::newRow("stats") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/me/stats"_s << QByteArray() << 200 << u"calls"_s;
        QTest::newRow("line") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/me/line"_s << QByteArray() << 200 << u"callerIds"_s;
        QTest::newRow("inbox") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/voicemail"_s << QByteArray() << 200 << u"items"_s;
        QTest::newRow("heard") << u"agent1"_s << QByteArray("POST") << u"/api/phone/v1/voicemail/vm-1/heard"_s << QByteArray() << 200 << u"heard"_s;
        QTest::newRow("delete") << u"agent1"_s << QByteArray("DELETE") << u"/api/phone/v1/voicemail/vm-2"_s << QByteArray() << 200 << u"deleted"_s;
        QTest::newRow("greeting") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/voicemail/greeting?type=busy"_s
                                  << QByteArray() << 200 << u"active"_s;
        QTest::newRow("greeting set") << u"agent1"_s << QByteArray("PUT") << u"/api/phone/v1/voicemail/greeting"_s
                                      << QByteArray(R"({"type":"busy","text":"I am on a call","voice":"en-us-ava","language":"en-US"})")
                                      << 200 << u"previous"_s;
        QTest::newRow("greeting remove") << u"agent1"_s << QByteArray("POST") << u"/api/phone/v1/voicemail/greeting/remove"_s
                                         << QByteArray(R"({"type":"name"})") << 200 << u"active"_s;
        QTest::newRow("voices") << u"agent1"_s << QByteArray("GET") << u"/api/phone/v1/tts/voices"_s << QByteArray() << 200 << u"voices"_s;
        QTest::newRow("preview") << u"agent1"_s << QByteArray("POST") << u"/api/phone/v1/tts/preview"_s
                                 << QByteArray(R"({"text":"Hello","voice":"en-us-leo","language":"en-US"})") << 200 << u"wav"_s;
        QTest::newRow("drop message") << u"agent1"_s << QByteArray("POST") << u"/api/phone/v1/tts/drop-message"_s
                                      << QByteArray(R"({"text":"Sorry I missed you","voice":"de-de-mia","language":"de-DE"})")
                                      << 200 << u"wav"_s;
    }
    void endpoints() {
        QFETCH(QString, user);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, member);
        const HeaderList key{{"Idempotency-Key", "6f1c2e4a-0000-4000-8000-000000000001"}};

        const SimReply none = call(method, path, body, key);
        QCOMPARE(none.status, 401);
        QCOMPARE(none.header("WWW-Authenticate").left(6), QByteArray("Bearer"));
        QCOMPARE(call(method, path, body, key + SimHttpClient::bearer("not-a-session")).status, 401);
        // A session of the portal or of another service is no platform session.
        QCOMPARE(call(method, path, body, key + SimHttpClient::bearer(m_sim->sessions().issuePortal(user, m_sim->now().addSecs(60)).access)).status, 401);

        // The supervised agent's phone is signed in: only then may it be supervised.
        tokenFor(u"agent1"_s);
        const SimReply ok = call(method, path, body, key + SimHttpClient::bearer(tokenFor(user)));
        QCOMPARE(ok.status, status);
        QVERIFY2(ok.json().contains(member), ok.body.constData());
    }

    // Refusals a real server makes for a malformed request.
    void shapes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("idempotencyKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QByteArray json = "application/json";
        QTest::newRow("not JSON") << QByteArray("POST") << u"/api/phone/challenge"_s << json << QByteArray("{user") << QByteArray() << 400 << u"invalid_json"_s;
        QTest::newRow("JSON array") << QByteArray("POST") << u"/api/phone/challenge"_s << json << QByteArray("[]") << QByteArray() << 400 << u"invalid_json"_s;
        QTest::newRow("form body") << QByteArray("POST") << u"/api/phone/challenge"_s << QByteArray("text/plain") << QByteArray(R"({"user":"a"})") << QByteArray() << 415 << u"unsupported_media_type"_s;
        QTest::newRow("user not a string") << QByteArray("POST") << u"/api/phone/challenge"_s << json << QByteArray(R"({"user":5})") << QByteArray() << 422 << u"invalid_field"_s;
        QTest::newRow("session without response") << QByteArray("POST") << u"/api/phone/session"_s << json << QByteArray(R"({"user":"agent1","cnonce":"00112233445566778899aabbccddeeff"})") << QByteArray() << 422 << u"invalid_field"_s;
        QTest::newRow("wrong method") << QByteArray("GET") << u"/api/phone/challenge"_s << QByteArray() << QByteArray() << QByteArray() << 405 << u"method_not_allowed"_s;
        QTest::newRow("unknown path") << QByteArray("GET") << u"/api/phone/nothing"_s << QByteArray() << QByteArray() << QByteArray() << 404 << u"not_found"_s;
        QTest::newRow("outcome not offered") << QByteArray("POST") << u"/api/phone/v1/calls/c1/outcome"_s << json << QByteArray(R"({"outcomeId":"upsell"})") << QByteArray("k1") << 422 << u"unknown_outcome"_s;
        QTest::newRow("outcome callback with offset") << QByteArray("POST") << u"/api/phone/v1/calls/c1/outcome"_s << json
            << QByteArray(R"({"outcomeId":"callback","callback":{"at":"2026-01-06T15:00:00+01:00","timeZone":"Europe/Berlin"}})") << QByteArray("k2") << 422 << u"invalid_callback"_s;
        QTest::newRow("outcome without key") << QByteArray("POST") << u"/api/phone/v1/calls/c1/outcome"_s << json << QByteArray(R"({"outcomeId":"sale"})") << QByteArray() << 400 << u"idempotency_key_required"_s;
        QTest::newRow("unknown availability") << QByteArray("POST") << u"/api/coaching/presence"_s << json << QByteArray(R"({"status":"lunch"})") << QByteArray("k3") << 422 << u"invalid_field"_s;
        QTest::newRow("tag in capitals") << QByteArray("POST") << u"/api/agent/calls/c1/tag"_s << json << QByteArray(R"({"tag":"FTD"})") << QByteArray("k4") << 422 << u"invalid_field"_s;
        QTest::newRow("pre-dial without number") << QByteArray("GET") << u"/api/phone/v1/context"_s << QByteArray() << QByteArray() << QByteArray() << 400 << u"missing_number"_s;
        QTest::newRow("pre-dial bad number") << QByteArray("GET") << u"/api/phone/v1/context?number=sip%3Aa%40b"_s << QByteArray() << QByteArray() << QByteArray() << 422 << u"invalid_number"_s;
        QTest::newRow("greeting type") << QByteArray("GET") << u"/api/phone/v1/voicemail/greeting?type=holiday"_s << QByteArray() << QByteArray() << QByteArray() << 422 << u"invalid_type"_s;
        QTest::newRow("greeting unknown voice") << QByteArray("PUT") << u"/api/phone/v1/voicemail/greeting"_s << json
            << QByteArray(R"({"type":"busy","text":"Hi","voice":"en-us-ava","language":"de-DE"})") << QByteArray("k5") << 422 << u"unknown_voice"_s;
        QTest::newRow("preview too long") << QByteArray("POST") << u"/api/phone/v1/tts/preview"_s << json
            << (R"({"text":")" + QByteArray(501, 'a') + R"(","voice":"en-us-ava","language":"en-US"})") << QByteArray() << 413 << u"text_too_long"_s;
        QTest::newRow("preview blank") << QByteArray("POST") << u"/api/phone/v1/tts/preview"_s << json
            << QByteArray(R"({"text":"   ","voice":"en-us-ava","language":"en-US"})") << QByteArray() << 422 << u"invalid_field"_s;
        QTest::newRow("revert without previous") << QByteArray("POST") << u"/api/phone/v1/voicemail/greeting/revert"_s << json
            << QByteArray(R"({"type":"busy"})") << QByteArray("k6") << 409 << u"no_previous_greeting"_s;
        QTest::newRow("unknown voicemail") << QByteArray("POST") << u"/api/phone/v1/voicemail/vm-404/heard"_s << QByteArray() << QByteArray() << QByteArray() << 404 << u"not_found"_s;
    }
    void shapes() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, idempotencyKey);
        QFETCH(int, status);
        QFETCH(QString, error);
        HeaderList headers = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        if (!contentType.isEmpty()) headers.append(hdr("Content-Type", contentType));
        if (!idempotencyKey.isEmpty()) headers.append(hdr("Idempotency-Key", idempotencyKey));
        const SimReply reply = m_client->send(method, url(path), body, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json().value(u"error"_s).toString(), error);
        if (status == 405) QCOMPARE(reply.header("Allow"), QByteArray("POST"));
    }

    // Fault: a retried post recorded twice, or a reused key accepted for other content.
    void idempotency() {
        HeaderList h = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        h.append(hdr("Idempotency-Key", "0b7e9a3c-1d2f-4e5a-8b6c-7d8e9f0a1b2c"));
        const QJsonObject body{{u"outcomeId"_s, u"sale"_s}};
        QSignalSpy recorded(m_sim.get(), &PlatformSim::outcomeRecorded);
        const SimReply first = m_client->postJson(url(u"/api/phone/v1/calls/c7/outcome"_s), body, h);
        QCOMPARE(first.status, 201);
        const SimReply again = m_client->postJson(url(u"/api/phone/v1/calls/c7/outcome"_s), body, h);
        QCOMPARE(again.status, 201);
        QCOMPARE(again.body, first.body);
        QCOMPARE(again.header("Idempotent-Replayed"), QByteArray("true"));
        const SimReply other = m_client->postJson(url(u"/api/phone/v1/calls/c7/outcome"_s), {{u"outcomeId"_s, u"no-answer"_s}}, h);
        QCOMPARE(other.status, 422);
        QCOMPARE(other.json().value(u"error"_s).toString(), u"idempotency_key_reused"_s);
        h.last().second = "a-new-key";
        QCOMPARE(m_client->postJson(url(u"/api/phone/v1/calls/c7/outcome"_s), body, h).status, 409);
        QCOMPARE(m_sim->world().call(u"c7"_s).outcome->value(u"outcomeId"_s).toString(), u"sale"_s);
        // The record announced once: the replay and the refusals recorded nothing.
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first(), (QVariantList{u"c7"_s, u"sale"_s}));
        // The same key from another user is another request.
        HeaderList other2 = SimHttpClient::bearer(tokenFor(u"agent2"_s));
        other2.append(hdr("Idempotency-Key", "0b7e9a3c-1d2f-4e5a-8b6c-7d8e9f0a1b2c"));
        QCOMPARE(m_client->postJson(url(u"/api/phone/v1/calls/c8/outcome"_s), body, other2).status, 201);
    }

    void entityTags() {
        const HeaderList auth = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        const QString path = u"/api/phone/v1/context?number=%2B12125550101"_s;
        const SimReply first = m_client->get(url(path), auth);
        QCOMPARE(first.status, 200);
        const QByteArray tag = first.header("ETag");
        QVERIFY(tag.startsWith('"'));
        const SimReply same = m_client->get(url(path), auth + HeaderList{{"If-None-Match", tag}});
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());
        QCOMPARE(same.header("ETag"), tag);
        m_sim->world().contexts[u"+12125550101"_s].insert(u"dnc"_s, true);
        const SimReply changed = m_client->get(url(path), auth + HeaderList{{"If-None-Match", tag}});
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.header("ETag") != tag);
        QCOMPARE(changed.json().value(u"dnc"_s).toBool(), true);
        const SimReply unknown = m_client->get(url(u"/api/phone/v1/context?number=%2B4930123456"_s), auth);
        QCOMPARE(unknown.json().value(u"lineType"_s).toString(), u"unknown"_s);
    }

    // Fault: a demo started at some hour of the day, or of the year, whose calling-hours number
    // is inside its hours then or soon after, so a person trying the demo never meets the guard.
    // Every quarter hour of a winter and a summer day: the number's zone (the hour there read
    // from the system's zone database, not from the choice) is outside 09:00-17:00 then and
    // still six hours later, and the simulator serves the number's context with those hours.
    void outOfHoursNumber_data() {
        QTest::addColumn<QDate>("day");
        QTest::newRow("winter") << QDate(2026, 1, 15);
        QTest::newRow("summer") << QDate(2026, 7, 15);
        QTest::newRow("a change of clocks") << QDate(2026, 3, 29);
    }
    void outOfHoursNumber() {
        QFETCH(QDate, day);
        const auto outside = [](const QDateTime &at, const QString &zone) {
            const QTime local = at.toTimeZone(QTimeZone(zone.toLatin1())).time();
            return local < QTime(9, 0) || local >= QTime(17, 0);
        };
        for (int quarter = 0; quarter < 24 * 4; ++quarter) {
            const QDateTime now(day, QTime(0, 0).addSecs(quarter * 15 * 60), Qt::UTC);
            const auto chosen = sim::DemoWorld::outOfHoursNumber(now);
            QVERIFY2(!chosen.number.isEmpty(), qPrintable(now.toString(Qt::ISODate)));
            QVERIFY2(QTimeZone(chosen.zone.toLatin1()).isValid(), qPrintable(chosen.zone));
            for (int hour = 0; hour <= 6; ++hour)
                QVERIFY2(outside(now.addSecs(hour * 3600), chosen.zone),
                         qPrintable(u"%1 +%2 h in %3"_s.arg(now.toString(Qt::ISODate)).arg(hour).arg(chosen.zone)));
            QCOMPARE(chosen.localTime, now.toTimeZone(QTimeZone(chosen.zone.toLatin1())).toString(u"HH:mm"_s));
        }

        const QDateTime now(day, QTime(13, 5), Qt::UTC);
        const auto added = sim::DemoWorld::addOutOfHoursNumber(m_sim->world(), now);
        const SimReply context = m_client->get(
            url(u"/api/phone/v1/context?number="_s + QString::fromLatin1(QUrl::toPercentEncoding(added.number))),
            SimHttpClient::bearer(tokenFor(u"agent1"_s)));
        QCOMPARE(context.status, 200);
        const QJsonObject hours = context.json().value(u"callingHours"_s).toObject();
        QCOMPARE(hours.value(u"start"_s).toString(), u"09:00"_s);
        QCOMPARE(hours.value(u"end"_s).toString(), u"17:00"_s);
        QCOMPARE(hours.value(u"allowOverride"_s).toBool(true), false);
        QCOMPARE(context.json().value(u"dnc"_s).toBool(true), false);
    }

    // Fault: the number the demo has the user call was inside its calling hours only from 08:00
    // to 20:00 in New York, so a first call in the evening met a confirmation, and the stories
    // of the job run failed after 20:00 there. Every quarter hour of the days: its hours hold
    // the time there, and six hours later; they stay whole hours and the override stays.
    void demoNumberInsideItsHours_data() { outOfHoursNumber_data(); }
    void demoNumberInsideItsHours() {
        QFETCH(QDate, day);
        sim::PlatformWorld world;
        QString error;
        QVERIFY2(world.load(sim::DemoWorld::json(day), &error), qPrintable(error));
        const QTimeZone newYork("America/New_York");
        for (int quarter = 0; quarter < 24 * 4; ++quarter) {
            const QDateTime now(day, QTime(0, 0).addSecs(quarter * 15 * 60), Qt::UTC);
            sim::DemoWorld::openDemoNumberHours(world, now);
            const QJsonObject hours = world.contexts.value(u"+12125550101"_s).value(u"callingHours"_s).toObject();
            const QTime start = QTime::fromString(hours.value(u"start"_s).toString(), u"HH:mm"_s);
            const QTime end = QTime::fromString(hours.value(u"end"_s).toString(), u"HH:mm"_s);
            QVERIFY2(start.isValid() && end.isValid() && start.minute() == 0 && end.minute() == 0,
                     qPrintable(QJsonDocument(hours).toJson()));
            QVERIFY(hours.value(u"allowOverride"_s).toBool(false));
            for (int hour = 0; hour <= 6; ++hour) {
                const QTime local = now.addSecs(hour * 3600).toTimeZone(newYork).time();
                const bool inside = start < end ? local >= start && local < end : local >= start || local < end;
                QVERIFY2(inside, qPrintable(u"%1 +%2 h: %3 outside %4-%5"_s.arg(now.toString(Qt::ISODate)).arg(hour)
                                                .arg(local.toString(), start.toString(), end.toString())));
            }
        }
    }

    // Fault: figures and a number's history that never move however many calls are made, so
    // the phone cannot be seen refreshing them. A call counts once, when the phone first asks
    // about it after it ended; its outcome moves the connected count and the number's history.
    void callsMoveTheFigures() {
        const HeaderList auth = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        const QString stats = u"/api/phone/v1/me/stats"_s;
        const QString number = u"/api/phone/v1/context?number=%2B12125550101"_s;
        const QJsonObject before = m_client->get(url(stats), auth).json();
        QCOMPARE(before.value(u"calls"_s).toInt(), 12);
        QCOMPARE(before.value(u"connected"_s).toInt(), 9);
        const QByteArray tag = m_client->get(url(number), auth).header("ETag");

        // The call's end: asked twice (a retry), counted once.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(m_client->get(url(u"/api/agent/calls/c-9/context"_s), auth).status, 200);
        const QJsonObject after = m_client->get(url(stats), auth).json();
        QCOMPARE(after.value(u"calls"_s).toInt(), 13);
        QCOMPARE(after.value(u"connected"_s).toInt(), 9);
        QCOMPARE(after.value(u"connectRate"_s).toString(), u"69%"_s); // 9 of 13
        QCOMPARE(after.value(u"targets"_s).toArray().at(0)[u"progress"_s][u"calls"_s][u"value"_s].toInt(), 13);
        const SimReply called = m_client->get(url(number), auth + HeaderList{{"If-None-Match", tag}});
        QCOMPARE(called.status, 200);
        const QJsonObject history = called.json().value(u"history"_s).toObject();
        QCOMPARE(history.value(u"attemptsToday"_s).toInt(), 1);
        QCOMPARE(QDateTime::fromString(history.value(u"lastCallAt"_s).toString(), Qt::ISODate).date(),
                 QDateTime::currentDateTimeUtc().date());

        // Its outcome: a new callback replaces the old one, the answered call is connected.
        HeaderList h = auth + HeaderList{{"Idempotency-Key", "k-9"}};
        const QJsonObject outcome{{u"outcomeId"_s, u"callback"_s},
                                  {u"callback"_s, QJsonObject{{u"at"_s, u"2026-12-29T19:00:00Z"_s},
                                                              {u"timeZone"_s, u"America/New_York"_s}}}};
        QCOMPARE(m_client->postJson(url(u"/api/phone/v1/calls/c-9/outcome"_s), outcome, h).status, 201);
        QCOMPARE(m_client->get(url(stats), auth).json().value(u"connected"_s).toInt(), 10);
        const QJsonObject recorded = m_client->get(url(number), auth).json().value(u"history"_s).toObject();
        QCOMPARE(recorded.value(u"callbackAt"_s).toString(), u"2026-12-29T19:00:00Z"_s);
        QCOMPARE(recorded.value(u"lastOutcome"_s).toString(), u"Call back later"_s);
        QCOMPARE(recorded.value(u"attemptsToday"_s).toInt(), 1);

        // Nobody answered the next one: counted, not connected, and no callback stays.
        QCOMPARE(m_client->get(url(number), auth).status, 200);
        QCOMPARE(m_client->get(url(u"/api/agent/calls/c-10/context"_s), auth).status, 200);
        h.last().second = "k-10";
        QCOMPARE(m_client->postJson(url(u"/api/phone/v1/calls/c-10/outcome"_s), {{u"outcomeId"_s, u"no-answer"_s}}, h).status, 201);
        const QJsonObject last = m_client->get(url(stats), auth).json();
        QCOMPARE(last.value(u"calls"_s).toInt(), 14);
        QCOMPARE(last.value(u"connected"_s).toInt(), 10);
        const QJsonObject unanswered = m_client->get(url(number), auth).json().value(u"history"_s).toObject();
        QCOMPARE(unanswered.value(u"attemptsToday"_s).toInt(), 2);
        QCOMPARE(unanswered.value(u"lastOutcome"_s).toString(), u"No answer"_s);
        QVERIFY(!unanswered.contains(u"callbackAt"_s));
        // Another user's figures did not move.
        QCOMPARE(m_client->get(url(stats), SimHttpClient::bearer(tokenFor(u"agent2"_s))).json().value(u"calls"_s).toInt(), 5);
    }

    // Fault: demo numbers of an area code no area has (555), so that every card read "Local time
    // unknown". Each number the world names, a line's or a party's, is of a real area whose zone
    // the phone's own table gives; and the calling-hours number is in the zone the launcher
    // names, whatever the hour it is chosen at.
    void demoNumbersHaveAZone() {
        QStringList numbers;
        const std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &value) {
            static const QRegularExpression e164(u"^\\+\\d{7,15}$"_s);
            if (value.isObject()) {
                const QJsonObject object = value.toObject();
                for (auto it = object.begin(); it != object.end(); ++it) {
                    if (e164.match(it.key()).hasMatch())
                        numbers << it.key();
                    collect(it.value());
                }
            } else if (value.isArray()) {
                for (const QJsonValue &element : value.toArray())
                    collect(element);
            } else if (e164.match(value.toString()).hasMatch()) {
                numbers << value.toString();
            }
        };
        collect(sim::DemoWorld::json());
        numbers.removeDuplicates();
        // The lines' numbers and caller IDs, the voicemail callers, the contexts' numbers.
        QVERIFY2(numbers.contains(u"+12125550101"_s) && numbers.contains(u"+13125550121"_s), qPrintable(numbers.join(u' ')));
        for (const QString &number : numbers) {
            const DestinationZones::Destination destination = DestinationZones::resolve(number);
            QVERIFY2(destination.plausible && !destination.zoneId.isEmpty(), qPrintable(number));
            QVERIFY2(DestinationZones::timeZone(destination.zoneId).isValid(), qPrintable(destination.zoneId));
        }
        const QDateTime day(QDate(2026, 7, 15), QTime(0, 0), Qt::UTC);
        for (int hour = 0; hour < 24; ++hour) {
            const auto chosen = sim::DemoWorld::outOfHoursNumber(day.addSecs(hour * 3600));
            const DestinationZones::Destination destination = DestinationZones::resolve(chosen.number);
            // Plausible too: the card shows no local time for a number the phone cannot place.
            QVERIFY2(destination.plausible, qPrintable(chosen.number));
            QCOMPARE(destination.zoneId, chosen.zone);
        }
    }

    // Fault: demo stamps fixed to one day, so that on any other day "yesterday's" call reads
    // as a date months away and today's callback as long past.
    void demoIsRelativeToToday() {
        const QJsonObject world = sim::DemoWorld::json(QDate(2026, 12, 28));
        const QJsonObject history = world[u"contexts"_s][u"+12125550101"_s][u"history"_s].toObject();
        QCOMPARE(history.value(u"lastCallAt"_s).toString(), u"2026-12-27T15:00:00Z"_s);
        QCOMPARE(history.value(u"callbackAt"_s).toString(), u"2026-12-28T10:00:00Z"_s);
        QCOMPARE(history.value(u"attemptsToday"_s).toInt(), 0); // the last call was yesterday
        const QJsonObject agent1 = world[u"users"_s].toArray().at(2).toObject();
        QCOMPARE(agent1[u"voicemails"_s].toArray().at(0)[u"receivedAt"_s].toString(), u"2026-12-28T08:15:00Z"_s);
        QCOMPARE(agent1[u"cues"_s].toArray().at(0)[u"createdAt"_s].toString(), u"2026-12-28T09:00:00Z"_s);
        // Across a year's end and a leap day the clock time stays.
        const QJsonObject leap = sim::DemoWorld::json(QDate(2028, 3, 1));
        QCOMPARE(leap[u"contexts"_s][u"+12125550101"_s][u"history"_s][u"lastCallAt"_s].toString(), u"2028-02-29T15:00:00Z"_s);
    }

    void agentMode() {
        const HeaderList auth = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        m_sim->world().findUser(u"agent1"_s)->cues.append({u"cue-2"_s, u"Slow down"_s, u"critical"_s, {}});
        const QJsonArray cues = m_client->get(url(u"/api/coaching/agent/cues"_s), auth).json().value(u"cues"_s).toArray();
        QCOMPARE(cues.size(), 2);
        QCOMPARE(cues[1].toObject().value(u"urgency"_s).toString(), u"critical"_s);
        QVERIFY(!cues[1].toObject().contains(u"createdAt"_s));

        HeaderList h = auth + HeaderList{{"Idempotency-Key", "p1"}};
        QCOMPARE(m_client->postJson(url(u"/api/coaching/presence"_s, false), {{u"status"_s, u"Wrap_Up "_s}}, h)
                     .json().value(u"status"_s).toString(), u"wrap-up"_s);
        h.last().second = "t1";
        QCOMPARE(m_client->postJson(url(u"/api/agent/calls/c%2F5/tag"_s, false), {{u"tag"_s, u"redeposit"_s}}, h).status, 200);
        const QJsonObject state = m_client->get(url(u"/api/agent/calls/c%2F5/state"_s, false), auth).json();
        QCOMPARE(state.value(u"availability"_s).toString(), u"wrap-up"_s);
        // One availability: the figures' status and the team list's state say the same.
        QCOMPARE(m_client->get(url(u"/api/phone/v1/me/stats"_s), auth).json().value(u"status"_s).toString(), u"wrap_up"_s);
        QCOMPARE(m_sim->world().findUser(u"agent1"_s)->state, u"wrap_up"_s);
        QCOMPARE(state.value(u"tag"_s).toString(), u"redeposit"_s);
        QCOMPARE(state.value(u"whisper"_s).toBool(true), false);
        QCOMPARE(m_sim->world().call(u"c/5"_s).tag, u"redeposit"_s);
        m_sim->world().call(u"c/6"_s).script.clear();
        QCOMPARE(m_client->get(url(u"/api/agent/calls/c%2F6/script"_s), auth).status, 404);
    }

    void voicemail() {
        const HeaderList auth = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        const QJsonObject list = m_client->get(url(u"/api/phone/v1/voicemail"_s), auth).json();
        QCOMPARE(list.value(u"items"_s).toArray().size(), 3);
        QCOMPARE(list.value(u"unreadCount"_s).toInt(), 2);
        const SimReply audio = m_client->get(url(u"/api/phone/v1/voicemail/vm-1/audio"_s), auth);
        QCOMPARE(audio.status, 200);
        QCOMPARE(audio.header("Content-Type"), QByteArray("audio/wav"));
        QCOMPARE(audio.header("Content-Length").toLongLong(), audio.body.size());
        QVERIFY(audio.body.startsWith("RIFF"));
        QCOMPARE(audio.body.mid(8, 8), QByteArray("WAVEfmt "));
        // 16 kHz mono 16-bit: the data size gives the listed duration (6 s).
        QCOMPARE(qFromLittleEndian<quint32>(audio.body.constData() + 24), 16000u);
        QCOMPARE(qFromLittleEndian<quint32>(audio.body.constData() + 40), 6u * 16000u * 2u);
        QCOMPARE(m_client->get(url(u"/api/phone/v1/voicemail/vm-21/audio"_s), auth).status, 404); // another user's
        QCOMPARE(m_client->send("POST", url(u"/api/phone/v1/voicemail/vm-3/heard"_s), {}, auth).status, 200);
        QCOMPARE(m_client->get(url(u"/api/phone/v1/voicemail"_s), auth).json().value(u"unreadCount"_s).toInt(), 1);

        HeaderList h = auth + HeaderList{{"Idempotency-Key", "g1"}};
        const QJsonObject put{{u"type"_s, u"unavailable"_s}, {u"text"_s, u"Back soon"_s},
                              {u"voice"_s, u"en-us-ava"_s}, {u"language"_s, u"en-US"_s}};
        const QJsonObject set = m_client->send("PUT", url(u"/api/phone/v1/voicemail/greeting"_s),
                                               QJsonDocument(put).toJson(), h + HeaderList{{"Content-Type", "application/json"}}).json();
        QCOMPARE(set.value(u"active"_s).toObject().value(u"source"_s).toString(), u"custom"_s);
        QCOMPARE(set.value(u"previous"_s).toObject().value(u"source"_s).toString(), u"default"_s);
        h.last().second = "g2";
        const QJsonObject reverted = m_client->postJson(url(u"/api/phone/v1/voicemail/greeting/revert"_s), {{u"type"_s, u"unavailable"_s}}, h).json();
        QCOMPARE(reverted.value(u"active"_s).toObject().value(u"source"_s).toString(), u"default"_s);
        QCOMPARE(reverted.value(u"previous"_s).toObject().value(u"text"_s).toString(), u"Back soon"_s);

        const QJsonObject speech{{u"text"_s, u"Hello"_s}, {u"voice"_s, u"en-us-ava"_s}, {u"language"_s, u"en-US"_s}};
        const SimReply wav = m_client->postJson(url(u"/api/phone/v1/tts/preview"_s), speech, auth + HeaderList{{"Accept", "audio/wav, application/json"}});
        QCOMPARE(wav.header("Content-Type"), QByteArray("audio/wav"));
        QVERIFY(wav.body.startsWith("RIFF"));
        const SimReply wrapped = m_client->postJson(url(u"/api/phone/v1/tts/preview"_s), speech, auth + HeaderList{{"Accept", "application/json"}});
        QCOMPARE(QByteArray::fromBase64(wrapped.json().value(u"wav"_s).toString().toLatin1()), wav.body);
    }

    void portal() {
        const QUrl login = url(u"/api/v1/auth/login"_s);
        QCOMPARE(m_client->postJson(login, {{u"username"_s, u"owner@demo.sim.test"_s}, {u"password"_s, u"wrong"_s}}).status, 401);
        const SimReply first = m_client->postJson(login, {{u"username"_s, u"owner@demo.sim.test"_s}, {u"password"_s, u"portal-demo-secret"_s}});
        QCOMPARE(first.json().value(u"status"_s).toString(), u"totp_required"_s);
        const QString challenge = first.json().value(u"challenge"_s).toString();
        QVERIFY(!challenge.isEmpty());
        const QUrl totp = url(u"/api/v1/auth/totp"_s);
        QCOMPARE(m_client->postJson(totp, {{u"challenge"_s, challenge}, {u"code"_s, u"000000"_s}}).status, 422);
        const SimReply tokens = m_client->postJson(totp, {{u"challenge"_s, challenge}, {u"code"_s, u"246810"_s}});
        QCOMPARE(tokens.status, 200);
        QCOMPARE(m_client->postJson(totp, {{u"challenge"_s, challenge}, {u"code"_s, u"246810"_s}}).status, 410);
        const QByteArray access = tokens.json().value(u"access_token"_s).toString().toLatin1();
        const QByteArray refresh = tokens.json().value(u"refresh_token"_s).toString().toLatin1();

        const SimReply numbers = m_client->get(url(u"/api/v1/me/numbers"_s), SimHttpClient::bearer(access));
        QCOMPARE(numbers.json().value(u"numbers"_s).toArray().size(), 2);
        QCOMPARE(m_client->get(url(u"/api/v1/me/lines"_s), SimHttpClient::bearer(access)).json().value(u"lines"_s).toArray().size(), 2);
        QCOMPARE(m_client->get(url(u"/api/v1/me/balance"_s), SimHttpClient::bearer(access)).json().value(u"currency"_s).toString(), u"USD"_s);
        // A platform session is no portal token.
        QCOMPARE(m_client->get(url(u"/api/v1/me/balance"_s), SimHttpClient::bearer(tokenFor(u"agent1"_s))).status, 401);

        m_sim->sessions().expirePortalAccess();
        QCOMPARE(m_client->get(url(u"/api/v1/me/numbers"_s), SimHttpClient::bearer(access)).status, 401);
        const SimReply renewed = m_client->postJson(url(u"/api/v1/auth/refresh"_s), {{u"refresh_token"_s, QString::fromLatin1(refresh)}});
        QCOMPARE(renewed.status, 200);
        // Rotation: the old refresh token is spent.
        QCOMPARE(m_client->postJson(url(u"/api/v1/auth/refresh"_s), {{u"refresh_token"_s, QString::fromLatin1(refresh)}}).status, 401);
        const QByteArray access2 = renewed.json().value(u"access_token"_s).toString().toLatin1();
        QCOMPARE(m_client->get(url(u"/api/v1/me/numbers"_s), SimHttpClient::bearer(access2)).status, 200);
        // Sign-out: "{}" without a content type, as the phone sends it.
        QCOMPARE(m_client->send("POST", url(u"/api/v1/auth/logout"_s), "{}", SimHttpClient::bearer(access2)).status, 200);
        QCOMPARE(m_client->get(url(u"/api/v1/me/numbers"_s), SimHttpClient::bearer(access2)).status, 401);
    }

    void oidc() {
        const QJsonObject discovery = m_client->get(url(u"/oidc/.well-known/openid-configuration?client_id=x"_s)).json();
        const QUrl authorize(discovery.value(u"authorization_endpoint"_s).toString());
        const QUrl tokenUrl(discovery.value(u"token_endpoint"_s).toString());
        QCOMPARE(authorize.host(), u"127.0.0.1"_s);

        QUrl ask = authorize;
        QUrlQuery q;
        q.addQueryItem(u"response_type"_s, u"code"_s);
        q.addQueryItem(u"client_id"_s, u"rururarezov"_s);
        q.addQueryItem(u"redirect_uri"_s, u"http://127.0.0.1:9/"_s);
        q.addQueryItem(u"state"_s, u"st4te"_s);
        q.addQueryItem(u"scope"_s, u"openid offline_access"_s);
        ask.setQuery(q);
        const SimReply redirect = m_client->get(ask);
        QCOMPARE(redirect.status, 302);
        const QUrl location(QString::fromLatin1(redirect.header("Location")));
        QCOMPARE(location.port(), 9);
        const QUrlQuery back(location);
        QCOMPARE(back.queryItemValue(u"state"_s), u"st4te"_s);
        const QString code = back.queryItemValue(u"code"_s);
        QVERIFY(!code.isEmpty());

        const HeaderList form{{"Content-Type", "application/x-www-form-urlencoded"}};
        auto exchange = [&](const QByteArray &body) { return m_client->send("POST", tokenUrl, body, form); };
        const QByteArray grant = "grant_type=authorization_code&code=" + QUrl::toPercentEncoding(code) +
                                 "&redirect_uri=" + QUrl::toPercentEncoding(u"http://127.0.0.1:9/"_s) + "&client_id=rururarezov";
        const SimReply tokens = exchange(grant);
        QCOMPARE(tokens.status, 200);
        const QJsonObject t = tokens.json();
        QCOMPARE(t.value(u"token_type"_s).toString(), u"Bearer"_s);
        QVERIFY(t.value(u"expires_in"_s).toInt() > 0);
        const QList<QByteArray> parts = t.value(u"id_token"_s).toString().toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
        QCOMPARE(claims.value(u"sip_identity"_s).toString(), u"sip:agent1@sip.sim.test"_s);
        QCOMPARE(claims.value(u"aud"_s).toString(), u"rururarezov"_s);
        QCOMPARE(exchange(grant).status, 400); // a code works once

        const SimReply renewed = exchange("grant_type=refresh_token&client_id=rururarezov&refresh_token=" +
                                          QUrl::toPercentEncoding(t.value(u"refresh_token"_s).toString()));
        QCOMPARE(renewed.status, 200);
        QCOMPARE(exchange("grant_type=password&client_id=rururarezov").json().value(u"error"_s).toString(), u"unsupported_grant_type"_s);

        // A confidential client must authenticate; 401 with a Basic challenge asks for it.
        m_sim->world().oidcClients.append({u"secretive"_s, u"s3cret"_s});
        const SimReply unauthenticated = exchange("grant_type=refresh_token&client_id=secretive&refresh_token=x");
        QCOMPARE(unauthenticated.status, 401);
        QVERIFY(unauthenticated.header("WWW-Authenticate").startsWith("Basic"));
        const SimReply basic = m_client->send("POST", tokenUrl, "grant_type=refresh_token&refresh_token=x",
                                              form + HeaderList{{"Authorization", "Basic " + QByteArray("secretive:s3cret").toBase64()}});
        QCOMPARE(basic.status, 400); // authenticated; the refresh token is unknown

        // No code for a redirect that leaves the machine or for an unknown client.
        q.removeQueryItem(u"redirect_uri"_s);
        q.addQueryItem(u"redirect_uri"_s, u"https://example.invalid/cb"_s);
        ask.setQuery(q);
        QCOMPARE(m_client->get(ask).status, 400);
    }

    // Scripted answers and failures as a real client sees them.
    void scripting() {
        const HeaderList auth = SimHttpClient::bearer(tokenFor(u"agent1"_s));
        const QString stats = u"/api/phone/v1/me/stats"_s;
        m_sim->script().next("GET", stats, SimAnswer::error(503, u"maintenance"_s));
        m_sim->script().next("GET", stats, SimAnswer::redirect("https://127.0.0.1:1/elsewhere"));
        QCOMPARE(m_client->get(url(stats), auth).status, 503);
        const SimReply moved = m_client->get(url(stats), auth);
        QCOMPARE(moved.status, 302);
        QCOMPARE(moved.header("Location"), QByteArray("https://127.0.0.1:1/elsewhere"));
        QCOMPARE(m_client->get(url(stats), auth).status, 200); // the script is used up

        // A cut-off body: the client sees an error, not a short success.
        SimAnswer cut;
        cut.truncateAt = 10;
        m_sim->script().add("GET", stats, cut, 1, true);
        const SimReply truncated = m_client->get(url(stats), auth);
        QVERIFY(truncated.error != QNetworkReply::NoError);

        SimAnswer drop;
        drop.dropConnection = true;
        // Every time: Qt resends a GET once when a reused connection closes unanswered.
        const int dropping = m_sim->script().always("*", u"/api/phone/v1/**"_s, drop);
        const SimReply dropped = m_client->get(url(u"/api/phone/v1/me/line"_s), auth);
        QCOMPARE(dropped.status, 0);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        m_sim->script().remove(dropping);

        // Slow answers still arrive whole.
        SimAnswer slow;
        slow.bodyDelayMs = 50;
        slow.trickleBytes = 7;
        slow.trickleIntervalMs = 5;
        m_sim->script().add("GET", stats, slow, 1, true);
        m_sim->script().delay("GET", stats, 50);
        const SimReply trickled = m_client->get(url(stats), auth);
        QCOMPARE(trickled.status, 200);
        QCOMPARE(trickled.json().value(u"calls"_s).toInt(), 12);
        QCOMPARE(m_client->get(url(stats), auth).status, 200);

        // An oversize JSON body of an exact length.
        SimAnswer big = SimAnswer::bytes(200, "application/json", SimAnswer::paddedJson({{u"calls"_s, 1}}, 65537));
        m_sim->script().next("GET", u"/api/phone/v1/context"_s, big);
        const SimReply oversize = m_client->get(url(u"/api/phone/v1/context?number=123"_s), auth);
        QCOMPARE(oversize.body.size(), 65537);
        QVERIFY(QJsonDocument::fromJson(oversize.body).isObject());

        QCOMPARE(m_sim->requestsTo(stats).size(), 6);
        QCOMPARE(m_sim->script().pending(), 0);
    }

    void scenario_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("script on the demo") << QByteArray(R"({"demo":true,"script":[{"method":"GET","path":"/api/phone/v1/me/stats","times":2,"answer":{"status":429,"headers":{"Retry-After":"3"},"json":{"error":"slow_down"}}}]})") << true;
        QTest::newRow("own world") << QByteArray(R"({"world":{"realm":"0123456789abcdef","users":[{"user":"solo","password":"pw","role":"agent","stats":{"calls":1}}]},"script":[{"path":"/api/phone/v1/me/stats","answer":{"status":429}},{"path":"/api/phone/v1/me/stats","answer":{"status":429}}]})") << true;
        QTest::newRow("bad role") << QByteArray(R"({"world":{"users":[{"user":"x","role":"boss"}]}})") << false;
        QTest::newRow("rule without path") << QByteArray(R"({"demo":true,"script":[{"method":"GET"}]})") << false;
        QTest::newRow("zero times") << QByteArray(R"({"demo":true,"script":[{"path":"/x","times":0}]})") << false;
    }
    void scenario() {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, accepted);
        const int usersBefore = int(m_sim->world().users.size());
        QString error;
        QCOMPARE(m_sim->loadScenario(QJsonDocument::fromJson(scenario).object(), &error), accepted);
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            QCOMPARE(m_sim->world().users.size(), usersBefore); // nothing half-loaded
            QCOMPARE(m_sim->script().pending(), 0);
            return;
        }
        const QString user = m_sim->world().findUser(u"solo"_s) ? u"solo"_s : u"agent1"_s;
        const HeaderList auth = SimHttpClient::bearer(tokenFor(user));
        for (int i = 0; i < 2; ++i) QCOMPARE(m_client->get(url(u"/api/phone/v1/me/stats"_s), auth).status, 429);
        QCOMPARE(m_client->get(url(u"/api/phone/v1/me/stats"_s), auth).status, 200);
    }

    // Fault: an intake that keeps a report a crash-report service would refuse, or refuses
    // one it would take. Envelopes written out by hand: a header line, then item headers each
    // followed by their payload.
    void crashIntake_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray key = sim::CrashIntakeService::DemoKey;
        const QByteArray head = "{\"event_id\":\"0123456789abcdef0123456789abcdef\"}\n";
        const QByteArray event = "{\"type\":\"event\",\"length\":2}\n{}\n";
        const QByteArray dump = "{\"type\":\"attachment\",\"attachment_type\":\"event.minidump\",\"length\":8}\nMDMPabcd";
        const QByteArray octets = "application/octet-stream";
        const QString path = u"/api/7/envelope/"_s;
        QTest::newRow("event and dump") << path << key << octets << head + event + dump << 200;
        QTest::newRow("event only, last payload ends the body") << path << key << octets << head + "{\"type\":\"event\",\"length\":2}\n{}"_ba << 200;
        QTest::newRow("another project") << u"/api/8/envelope/"_s << key << octets << head + event << 404;
        QTest::newRow("another key") << path << QByteArray("0123456789abcdef0123456789abcdef") << octets << head + event << 401;
        QTest::newRow("no key") << path << QByteArray() << octets << head + event << 401;
        QTest::newRow("JSON body") << path << key << QByteArray("application/json") << head + event << 415;
        QTest::newRow("no header line") << path << key << octets << QByteArray("{\"event_id\":\"x\"}") << 400;
        QTest::newRow("no event id") << path << key << octets << "{}\n"_ba + event << 400;
        QTest::newRow("no item") << path << key << octets << head << 400;
        QTest::newRow("item without length") << path << key << octets << head + "{\"type\":\"event\"}\n{}\n"_ba << 400;
        QTest::newRow("length past the end") << path << key << octets << head + "{\"type\":\"event\",\"length\":9}\n{}\n"_ba << 400;
        QTest::newRow("no line feed after a payload") << path << key << octets << head + "{\"type\":\"event\",\"length\":2}\n{}x"_ba + event << 400;
        QTest::newRow("event not an object") << path << key << octets << head + "{\"type\":\"event\",\"length\":2}\n[]\n"_ba << 400;
        QTest::newRow("dump without its signature") << path << key << octets
                                                    << head + "{\"type\":\"attachment\",\"attachment_type\":\"event.minidump\",\"length\":4}\nMDMX"_ba << 400;
    }
    void crashIntake() {
        QFETCH(QString, path);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        HeaderList headers{hdr("Content-Type", type)};
        if (!key.isEmpty())
            headers.append(hdr("X-Report-Key", key));
        const SimReply reply = m_client->send("POST", url(path), body, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(m_sim->crashIntake().reports().size(), status == 200 ? 1 : 0);
        if (status == 200) {
            QCOMPARE(m_sim->crashIntake().reports().first().envelope, body);
            QCOMPARE(reply.json().value(u"id"_s).toString(), u"0123456789abcdef0123456789abcdef"_s);
        }
        // A GET is no upload.
        QCOMPARE(m_client->get(url(path)).status, 405);
    }

    // A report larger than the platform endpoints' 1 MiB is still taken.
    void crashIntakeTakesLargeReports() {
        const QByteArray payload(3 * 1024 * 1024, 'x');
        const QByteArray body = "{\"event_id\":\"0123456789abcdef0123456789abcdef\"}\n{\"type\":\"attachment\",\"length\":"
            + QByteArray::number(payload.size()) + "}\n" + payload;
        const SimReply reply = m_client->send("POST", url(u"/api/7/envelope/"_s), body,
                                              {hdr("Content-Type", "application/octet-stream"),
                                               hdr("X-Report-Key", sim::CrashIntakeService::DemoKey)});
        QCOMPARE(reply.status, 200);
        QCOMPARE(m_sim->crashIntake().reports().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPlatformSim)
#include "tst_PlatformSim.moc"
