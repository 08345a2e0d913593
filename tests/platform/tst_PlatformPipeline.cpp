// The request pipeline the platform clients share, seen through the role client against the
// simulated platform: the address rule, the headers per method, redirects, the reply cap, the
// streamed body, and the redacted request log.
#include "PlatformTestKit.h"
#include "platform/BodyUpload.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "platform/PlatformLog.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"
#include "tool/network/PlatformReply.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;

Q_DECLARE_METATYPE(ErrorKind)

class TestPlatformPipeline : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    std::shared_ptr<KeychainSecretStore> m_store =
        std::make_shared<KeychainSecretStore>(u"RururarEzov.desktop.storage"_s);
    QTemporaryDir m_cache;
    std::unique_ptr<PhoneRoleClient> m_role;
    const QString m_key = u"line-secret/sup1@example.org"_s;

    std::unique_ptr<PhoneRoleClient> client(const QUrl &base) {
        auto role = std::make_unique<PhoneRoleClient>(m_store, base, RetryTiming{60000, 60000});
        role->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        role->setCacheDirectory(m_cache.path());
        return role;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_bus.startWithKeyring());
        QString error;
        QVERIFY2(PlatformTestKit::startDemoPlatform(m_platform, &error), qPrintable(error));
        QVERIFY(PlatformTestKit::storeLineSecret(*m_store, m_key, m_platform, u"sup1"_s).ok);
        m_role = client(m_platform.httpsUrl());
        QSignalSpy session(m_role.get(), &PhoneRoleClient::sessionChanged);
        m_role->detectRole(u"sup1"_s, m_key);
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
    }
    void cleanupTestCase() {
        QVERIFY(!CapturedLog::contains(m_role->sessionToken()));
        m_role.reset();
    }

    // https to any host is used; anything else is refused before a byte is sent, with the
    // refusal first and the challenge's failure last (the text left in error).
    void addressRule_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https, the simulator") << m_platform.httpsUrl() << true;
        QTest::newRow("https, a name") << QUrl(u"https://localhost:%1"_s.arg(m_platform.httpsPort())) << true;
        QTest::newRow("http to 127.0.0.1") << m_platform.httpUrl() << false;
        QTest::newRow("http to localhost") << QUrl(u"http://localhost:%1"_s.arg(m_platform.httpPort())) << false;
        QTest::newRow("http to ::1") << QUrl(u"http://[::1]:%1"_s.arg(m_platform.httpPort())) << false;
        QTest::newRow("http elsewhere") << QUrl(u"http://platform.example"_s) << false;
        QTest::newRow("ftp to localhost") << QUrl(u"ftp://localhost/"_s) << false;
        QTest::newRow("https without a host") << QUrl(u"https:/api"_s) << false;
        QTest::newRow("empty") << QUrl() << false;
    }
    void addressRule() {
        QFETCH(QUrl, base);
        QFETCH(bool, allowed);
        auto role = client(base);
        QSignalSpy errors(role.get(), &PhoneRoleClient::errorOccurred);
        QSignalSpy session(role.get(), &PhoneRoleClient::sessionChanged);
        role->detectRole(u"sup1"_s, m_key);
        QTRY_VERIFY_WITH_TIMEOUT(!role->detecting(), 20000);
        if (allowed) {
            QCOMPARE(errors.size(), 0);
            QCOMPARE(session.size(), 1);
            return;
        }
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).at(0).value<PlatformError>().kind, ErrorKind::Network);
        QCOMPARE(errors.at(0).at(0).value<PlatformError>().message, u"refusing to use an insecure console connection"_s);
        QCOMPARE(errors.at(1).at(0).value<PlatformError>().kind, ErrorKind::Network);
        QCOMPARE(role->error(), u"console did not issue a role challenge"_s);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // A GET carries Accept and the bearer token but no body or Content-Type; a POST carries
    // its JSON body with Content-Type, Content-Length and its Idempotency-Key.
    void headersPerMethod() {
        QSignalSpy agents(m_role.get(), &PhoneRoleClient::agentsReady);
        QSignalSpy target(m_role.get(), &PhoneRoleClient::supervisionTarget);
        // The agent's phone is about: only a signed-in agent's call can be supervised.
        m_platform.sessionTokenFor(u"agent1"_s);
        m_role->refreshAgents();
        m_role->requestSupervision(u"agent1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(agents.size() == 1 && target.size() == 1, 20000);
        const sim::SimRequest get = m_platform.requestsTo(u"/api/phone/agents"_s).at(0);
        QCOMPARE(get.method, "GET"_ba);
        QCOMPARE(get.header("Accept"), "application/json"_ba);
        QVERIFY(!get.hasHeader("Content-Type"));
        QVERIFY(get.body.isEmpty());
        QCOMPARE(get.header("Authorization"), "Bearer " + m_role->sessionToken());
        QVERIFY(!get.hasHeader("Cookie"));
        const sim::SimRequest post = m_platform.requestsTo(u"/api/phone/supervision"_s).at(0);
        QCOMPARE(post.method, "POST"_ba);
        QCOMPARE(post.header("Accept"), "application/json"_ba);
        QCOMPARE(post.header("Content-Type"), "application/json"_ba);
        QCOMPARE(post.header("Content-Length"), QByteArray::number(post.body.size()));
        QCOMPARE(post.body, R"({"agentId":"agent1"})"_ba);
        QVERIFY(!post.header("Idempotency-Key").isEmpty());
    }

    // A redirect reaches the operation as its status and is not followed.
    void redirectIsNotFollowed() {
        m_platform.script().next("GET", u"/api/phone/agents"_s,
                                 sim::SimAnswer::redirect(m_platform.httpsUrl().toEncoded() + "/api/phone/agents"));
        QSignalSpy failed(m_role.get(), &PhoneRoleClient::agentsFailed);
        m_role->refreshAgents();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QTest::qWait(300);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/agents"_s).size(), 1);
    }

    // A reply body is taken up to 1 MiB; one byte more is cut off as it arrives and handled
    // as no reply at all, announced or not.
    void replyCap_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the limit") << qint64(PlatformReply::MaxBodyBytes) << true << true;
        QTest::newRow("one byte over") << qint64(PlatformReply::MaxBodyBytes + 1) << true << false;
        QTest::newRow("at the limit, streamed") << qint64(PlatformReply::MaxBodyBytes) << false << true;
        QTest::newRow("far over, streamed") << qint64(8 * PlatformReply::MaxBodyBytes) << false << false;
    }
    void replyCap() {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(bool, taken);
        sim::SimAnswer answer = sim::SimAnswer::bytes(
            200, "application/json", sim::SimAnswer::paddedJson(QJsonObject{{u"agents"_s, QJsonArray()}}, size));
        answer.noContentLength = !announced;
        m_platform.script().next("GET", u"/api/phone/agents"_s, answer);
        QSignalSpy ready(m_role.get(), &PhoneRoleClient::agentsReady);
        QSignalSpy failed(m_role.get(), &PhoneRoleClient::agentsFailed);
        m_role->refreshAgents();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size() + failed.size(), 1, 20000);
        QCOMPARE(ready.size(), taken ? 1 : 0);
        // The session is untouched: a cut reply is no refusal.
        QVERIFY(!m_role->sessionToken().isEmpty());
    }

    // The body device hands out the body once, in the pieces asked for, and cannot rewind.
    void bodyUpload_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("chunk");
        QTest::newRow("empty") << QByteArray() << 4;
        QTest::newRow("in pieces") << "{\"a\":\"b\"}"_ba << 4;
        QTest::newRow("whole") << "{}"_ba << 64;
    }
    void bodyUpload() {
        QFETCH(QByteArray, body);
        QFETCH(int, chunk);
        BodyUpload upload(body);
        QVERIFY(upload.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QVERIFY(upload.isSequential());
        QVERIFY(!upload.reset());
        QCOMPARE(upload.bytesAvailable(), body.size());
        QByteArray read;
        char buffer[64];
        qint64 got = 0;
        while ((got = upload.read(buffer, chunk)) > 0)
            read.append(buffer, got);
        QCOMPARE(read, body);
        QCOMPARE(upload.read(buffer, chunk), qint64(-1));
        QCOMPARE(upload.bytesAvailable(), 0);
        QCOMPARE(upload.write("x", 1), qint64(-1));
    }

    // Credentials never survive redaction: JSON string members with a credential's name in any
    // case and spacing, and Bearer or Basic credentials; other values stay.
    void redaction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("password, spaced") << uR"({"user":"a", "PassWord" :  "s3cret"})"_s
                                          << uR"({"user":"a", "PassWord":"[REDACTED]"})"_s;
        QTest::newRow("tokens and code") << uR"({"access_token":"aa","refresh_token":"rr","code":"123456"})"_s
                                         << uR"({"access_token":"[REDACTED]","refresh_token":"[REDACTED]","code":"[REDACTED]"})"_s;
        QTest::newRow("challenge and totp") << uR"("challenge":"c1","totp":"9")"_s
                                            << uR"("challenge":"[REDACTED]","totp":"[REDACTED]")"_s;
        QTest::newRow("number and object kept") << uR"({"token":42,"password":{"x":"y"}})"_s
                                                << uR"({"token":42,"password":{"x":"y"}})"_s;
        QTest::newRow("bearer") << u"Authorization: Bearer abc.DEF-123_~+/="_s << u"Authorization: Bearer [REDACTED]"_s;
        QTest::newRow("basic, lower case") << u"basic   dXNlcjpwdw== end"_s << u"basic [REDACTED] end"_s;
        QTest::newRow("nothing to mask") << u"GET /api/phone/agents -> 200"_s << u"GET /api/phone/agents -> 200"_s;
    }
    void redaction() {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(redact(text), redacted);
        QCOMPARE(redact(text + u" and-the-secret"_s, {u"and-the-secret"_s, QString()}),
                 redacted + u" [REDACTED]"_s);
    }

    // One debug line per request, "METHOD path -> status", redacted like everything else.
    void requestLog() {
        CapturedLog::clear();
        logRequest(u"POST"_s, u"/api/v1/auth/login"_s, 200);
        logRequest(u"GET"_s, u"/api/x/Bearer abcdef"_s, 401);
        QCOMPARE(CapturedLog::linesOf(u"quillet.platform"_s),
                 (QStringList{u"POST /api/v1/auth/login -> 200"_s, u"GET /api/x/Bearer [REDACTED] -> 401"_s}));
        QCOMPARE(QByteArray(lcPlatform().categoryName()), "quillet.platform"_ba);
    }
};

QTEST_GUILESS_MAIN(TestPlatformPipeline)
#include "tst_PlatformPipeline.moc"
