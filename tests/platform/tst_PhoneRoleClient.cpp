// The role proof against the simulated platform over HTTPS, the line secret in a gnome-keyring
// on the test's own session bus: secret forms, challenge and session replies, the retry
// schedule, abandoned and unanswered keychain reads, and that no secret reaches the log.
#include "PlatformTestKit.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;

namespace {
const QString Service = u"RururarEzov.desktop.storage"_s;
QString keyOf(const QString &user) {
    return u"line-secret/%1@example.org"_s.arg(user);
}
} // namespace

Q_DECLARE_METATYPE(ErrorKind)

class TestPhoneRoleClient : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    std::shared_ptr<KeychainSecretStore> m_store = std::make_shared<KeychainSecretStore>(Service);
    QTemporaryDir m_cache;
    QList<QByteArray> m_secrets;

    void storeSecret(const QString &key, const QByteArray &secret) {
        m_secrets << secret;
        const SecretResult written =
            PlatformTestKit::await([&](SecretStore::Callback done) { m_store->write(key, secret, done); });
        QVERIFY2(written.ok, qPrintable(written.errorText));
    }
    std::unique_ptr<PhoneRoleClient> client(RetryTiming timing = {60000, 60000}) {
        auto role = std::make_unique<PhoneRoleClient>(m_store, m_platform.httpsUrl(), timing);
        role->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        role->setCacheDirectory(m_cache.path());
        return role;
    }
    QByteArray passwordOf(const QString &user) { return m_platform.world().findUser(user)->password; }
    static PlatformError lastError(const QSignalSpy &spy) { return spy.last().at(0).value<PlatformError>(); }

private slots:
    void initTestCase() {
        CapturedLog::install();
        QVERIFY(m_bus.startWithKeyring());
        QVERIFY(m_cache.isValid());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_secrets << passwordOf(u"sup1"_s) << passwordOf(u"agent1"_s);
    }
    void init() {
        m_platform.clearRequests();
        m_platform.script().clear();
    }
    // No password, derived key, nonce answer or token of any test went to the log.
    void cleanupTestCase() {
        for (const QByteArray &secret : std::as_const(m_secrets))
            QVERIFY2(!CapturedLog::contains(secret), secret.constData());
    }

    // The platform takes the proof made from the stored secret, with or without its "pw:"
    // prefix, and grants the role and features the world gives the user; neither request
    // carries an Authorization header or the secret itself.
    void proofGrantsTheRole_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("prefixed");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("listen");
        QTest::newRow("supervisor, pw: secret") << u"sup1"_s << true << u"supervisor"_s << true;
        QTest::newRow("supervisor, bare secret") << u"sup1"_s << false << u"supervisor"_s << true;
        QTest::newRow("agent") << u"agent1"_s << true << u"agent"_s << false;
    }
    void proofGrantsTheRole() {
        QFETCH(QString, user);
        QFETCH(bool, prefixed);
        QFETCH(QString, role);
        QFETCH(bool, listen);
        const QByteArray password = passwordOf(user);
        storeSecret(keyOf(user), prefixed ? "pw:" + password : password);
        auto roleClient = client();
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        roleClient->detectRole(user, keyOf(user));
        QVERIFY(roleClient->detecting());
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        QCOMPARE(errors.size(), 0);
        QVERIFY(!roleClient->detecting());
        QCOMPARE(roleClient->role(), role);
        QCOMPARE(roleClient->features()->listen(), listen);
        QCOMPARE(roleClient->wallboardVisible(), role != u"agent"_s);
        QVERIFY(roleClient->error().isEmpty());
        m_secrets << roleClient->sessionToken();
        // The token is one the platform issued for this user.
        QCOMPARE(m_platform.sessions().sessionUser(roleClient->sessionToken()), user);
        const QList<sim::SimRequest> requests = m_platform.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path, u"/api/phone/challenge"_s);
        QCOMPARE(requests.at(1).path, u"/api/phone/session"_s);
        for (const sim::SimRequest &request : requests) {
            QVERIFY(request.header("Authorization").isEmpty());
            QVERIFY(!request.body.contains(password));
        }
    }

    // A wrong password is refused by the platform with its own check; a legacy digest never
    // leaves the machine.
    void unusableSecrets_data() {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("wrong password") << "pw:not-the-password"_ba << ErrorKind::Auth
                                        << u"console rejected the line sign-in"_s << 2;
        QTest::newRow("legacy digest") << "ha1:0123456789abcdef0123456789abcdef"_ba << ErrorKind::Auth
                                       << u"the stored line secret cannot prove the console role"_s << 0;
    }
    void unusableSecrets() {
        QFETCH(QByteArray, secret);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(int, requests);
        storeSecret(keyOf(u"agent2"_s), secret);
        auto roleClient = client();
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        roleClient->detectRole(u"agent2"_s, keyOf(u"agent2"_s));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(lastError(errors).kind, kind);
        QCOMPARE(lastError(errors).message, message);
        QCOMPARE(roleClient->error(), message);
        QVERIFY(roleClient->sessionToken().isEmpty());
        QCOMPARE(roleClient->role(), u"agent"_s);
        QCOMPARE(m_platform.requests().size(), requests);
        for (const sim::SimRequest &request : m_platform.requests())
            QVERIFY(!request.body.contains(secret.mid(3)));
    }

    // The nonce is taken only as 32 to 64 hexadecimal digits (in any case, used in lower case);
    // any other challenge answer ends the attempt before the session request.
    void challengeReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<ErrorKind>("kind");
        const QByteArray hex32 = QByteArray(32, 'a');
        QTest::newRow("32 digits") << 200 << "{\"nonce\":\""_ba + hex32 + "\"}"_ba << false << true << ErrorKind::None;
        QTest::newRow("64 upper-case digits") << 200 << "{\"nonce\":\""_ba + QByteArray(64, 'F') + "\"}"_ba << false
                                              << true << ErrorKind::None;
        QTest::newRow("31 digits") << 200 << "{\"nonce\":\""_ba + QByteArray(31, 'a') + "\"}"_ba << false << false
                                   << ErrorKind::Protocol;
        QTest::newRow("65 digits") << 200 << "{\"nonce\":\""_ba + QByteArray(65, 'a') + "\"}"_ba << false << false
                                   << ErrorKind::Protocol;
        QTest::newRow("not hexadecimal") << 200 << "{\"nonce\":\""_ba + QByteArray(31, 'a') + "g\"}"_ba << false
                                         << false << ErrorKind::Protocol;
        QTest::newRow("nonce a number") << 200 << R"({"nonce":12345678901234567890123456789012})"_ba << false
                                        << false << ErrorKind::Protocol;
        QTest::newRow("server error, JSON") << 503 << R"({"error":"busy"})"_ba << false << false << ErrorKind::Server;
        QTest::newRow("200, not JSON") << 200 << "nonce"_ba << false << false << ErrorKind::Protocol;
        QTest::newRow("connection dropped") << 0 << QByteArray() << true << false << ErrorKind::Network;
    }
    void challengeReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, dropped);
        QFETCH(bool, accepted);
        QFETCH(ErrorKind, kind);
        sim::SimAnswer answer = sim::SimAnswer::bytes(status ? status : 200, "application/json", body);
        answer.dropConnection = dropped;
        m_platform.script().always("POST", u"/api/phone/challenge"_s, answer);
        storeSecret(keyOf(u"agent1"_s), "pw:" + passwordOf(u"agent1"_s));
        auto roleClient = client();
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        const QList<sim::SimRequest> sessions = m_platform.requestsTo(u"/api/phone/session"_s);
        if (accepted) {
            // The simulator issued no such nonce, so the session is refused: what counts is
            // that the proof went on with the nonce in lower case.
            QCOMPARE(sessions.size(), 1);
            QCOMPARE(lastError(errors).message, u"console rejected the line sign-in"_s);
            return;
        }
        QCOMPARE(sessions.size(), 0);
        QCOMPARE(lastError(errors).kind, kind);
        QCOMPARE(lastError(errors).message, u"console did not issue a role challenge"_s);
    }

    // Only the three exact role words and a token make a session; features default to off.
    void sessionReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("role");
        const QString unconfirmed = u"console did not confirm the line role"_s;
        QTest::newRow("supervisor without features")
            << 200 << R"({"role":"supervisor","token":"tok-a"})"_ba << ErrorKind::None << QString() << u"supervisor"_s;
        QTest::newRow("team lead, features not booleans")
            << 200 << R"({"role":"team_lead","token":"tok-b","features":{"listen":"true","barge":1}})"_ba
            << ErrorKind::None << QString() << u"team_lead"_s;
        QTest::newRow("capitalised role") << 200 << R"({"role":"Supervisor","token":"tok-c"})"_ba
                                          << ErrorKind::Protocol << unconfirmed << u"agent"_s;
        QTest::newRow("hyphenated role") << 200 << R"({"role":"team-lead","token":"tok-d"})"_ba
                                         << ErrorKind::Protocol << unconfirmed << u"agent"_s;
        QTest::newRow("empty token") << 200 << R"({"role":"agent","token":""})"_ba << ErrorKind::Protocol
                                     << unconfirmed << u"agent"_s;
        QTest::newRow("refused") << 401 << R"({"error":"invalid_credentials"})"_ba << ErrorKind::Auth
                                 << u"console rejected the line sign-in"_s << u"agent"_s;
        QTest::newRow("server error") << 500 << R"({"error":"x"})"_ba << ErrorKind::Server << unconfirmed
                                      << u"agent"_s;
        QTest::newRow("not JSON") << 200 << "<html>"_ba << ErrorKind::Protocol << unconfirmed << u"agent"_s;
    }
    void sessionReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(QString, role);
        m_platform.script().always("POST", u"/api/phone/session"_s,
                                   sim::SimAnswer::bytes(status, "application/json", body));
        storeSecret(keyOf(u"agent1"_s), "pw:" + passwordOf(u"agent1"_s));
        auto roleClient = client();
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        QSignalSpy detecting(roleClient.get(), &PhoneRoleClient::detectingChanged);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(detecting.size(), 2, 20000);
        QCOMPARE(roleClient->role(), role);
        if (kind == ErrorKind::None) {
            QCOMPARE(errors.size(), 0);
            QVERIFY(!roleClient->sessionToken().isEmpty());
            QVERIFY(!roleClient->features()->listen());
            QVERIFY(!roleClient->features()->barge());
            return;
        }
        QCOMPARE(errors.size(), 1);
        QCOMPARE(lastError(errors).kind, kind);
        QCOMPARE(lastError(errors).message, message);
        QVERIFY(roleClient->sessionToken().isEmpty());
    }

    // A new proof of the same line that brings the token already held is no session change.
    void sameTokenIsNoSessionChange() {
        m_platform.script().always("POST", u"/api/phone/session"_s,
                                   sim::SimAnswer::bytes(200, "application/json", R"({"role":"agent","token":"fixed-token"})"_ba));
        m_secrets << "fixed-token"_ba;
        storeSecret(keyOf(u"agent1"_s), "pw:" + passwordOf(u"agent1"_s));
        auto roleClient = client();
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        QSignalSpy detecting(roleClient.get(), &PhoneRoleClient::detectingChanged);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(detecting.size(), 2, 20000);
        QCOMPARE(session.size(), 1);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(detecting.size(), 4, 20000);
        QCOMPARE(session.size(), 1);
        QCOMPARE(roleClient->sessionToken(), "fixed-token"_ba);
    }

    // Failures back off by doubling from the initial delay up to the cap; a new detectRole
    // starts the schedule again. A success clears the error text.
    void retriesBackOff() {
        auto roleClient = client({40, 100});
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        QSignalSpy errorText(roleClient.get(), &PhoneRoleClient::errorChanged);
        roleClient->detectRole(u"agent1"_s, u"line-secret/nobody@example.org"_s);
        QList<int> delays;
        for (int failure = 1; failure <= 4; ++failure) {
            QTRY_COMPARE_WITH_TIMEOUT(errors.size(), failure, 20000);
            QCOMPARE(lastError(errors).kind, ErrorKind::Storage);
            QCOMPARE(lastError(errors).message, u"line secret is unavailable"_s);
            delays << roleClient->retryDelayMs();
        }
        QCOMPARE(delays, (QList<int>{40, 80, 100, 100}));
        // The same text again changed nothing.
        QCOMPARE(errorText.size(), 1);

        storeSecret(keyOf(u"agent1"_s), "pw:" + passwordOf(u"agent1"_s));
        const qsizetype before = errors.size();
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        QCOMPARE(errors.size(), before);
        QVERIFY(roleClient->error().isEmpty());
        QCOMPARE(errorText.size(), 2);
        QCOMPARE(roleClient->retryDelayMs(), -1);
    }

    // A keychain answer that comes after a newer detectRole belongs to an abandoned attempt:
    // only the newer line is proven, with one challenge.
    void lateKeychainResultIsDropped() {
        storeSecret(keyOf(u"sup1"_s), "pw:" + passwordOf(u"sup1"_s));
        storeSecret(keyOf(u"agent2"_s), "pw:wrong");
        auto roleClient = client();
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        QVERIFY(m_bus.pauseKeyring());
        // Running again for the next tests even when this one fails halfway.
        const auto resume = qScopeGuard([this] { m_bus.resumeKeyring(); });
        roleClient->detectRole(u"agent2"_s, keyOf(u"agent2"_s));
        roleClient->detectRole(u"sup1"_s, keyOf(u"sup1"_s));
        QVERIFY(m_bus.resumeKeyring());
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        QCOMPARE(roleClient->role(), u"supervisor"_s);
        QCOMPARE(errors.size(), 0);
        const QList<sim::SimRequest> challenges = m_platform.requestsTo(u"/api/phone/challenge"_s);
        QCOMPARE(challenges.size(), 1);
        QCOMPARE(challenges.at(0).jsonObject()->value(u"user"_s).toString(), u"sup1"_s);
    }

    // A keychain that never answers does not leave the client detecting: the attempt fails
    // after the limit and is retried; the late answer, when it comes, changes nothing.
    void unansweredKeychainReadFails() {
        storeSecret(keyOf(u"agent1"_s), "pw:" + passwordOf(u"agent1"_s));
        auto roleClient = client();
        roleClient->setSecretReadTimeoutMs(300);
        QSignalSpy errors(roleClient.get(), &PhoneRoleClient::errorOccurred);
        QVERIFY(m_bus.pauseKeyring());
        // Running again for the next tests even when this one fails halfway.
        const auto resume = qScopeGuard([this] { m_bus.resumeKeyring(); });
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QVERIFY(m_bus.resumeKeyring());
        QCOMPARE(lastError(errors).kind, ErrorKind::Storage);
        QCOMPARE(lastError(errors).message, u"line secret is unavailable"_s);
        QVERIFY(!roleClient->detecting());
        QVERIFY(roleClient->retryDelayMs() > 0);
        // The answer to the abandoned read arrives and is dropped: no challenge goes out.
        const SecretResult probe =
            PlatformTestKit::await([&](SecretStore::Callback done) { m_store->read(keyOf(u"agent1"_s), done); });
        QVERIFY(probe.ok);
        QCoreApplication::processEvents();
        QCOMPARE(m_platform.requestsTo(u"/api/phone/challenge"_s).size(), 0);
        QVERIFY(!roleClient->detecting());
    }

    // While the same line is proven again, a supervisor keeps the wallboard; a new line drops
    // the role and the session at once.
    void redetectionKeepsTheRoleOfTheSameLine() {
        storeSecret(keyOf(u"sup1"_s), "pw:" + passwordOf(u"sup1"_s));
        auto roleClient = client();
        QSignalSpy session(roleClient.get(), &PhoneRoleClient::sessionChanged);
        roleClient->detectRole(u"sup1"_s, keyOf(u"sup1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(session.size(), 1, 20000);
        roleClient->detectRole(u"sup1"_s, keyOf(u"sup1"_s));
        QVERIFY(roleClient->detecting());
        QVERIFY(roleClient->wallboardVisible());
        QVERIFY(!roleClient->sessionToken().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!roleClient->detecting(), 20000);
        roleClient->detectRole(u"agent1"_s, keyOf(u"agent1"_s));
        QVERIFY(!roleClient->wallboardVisible());
        QVERIFY(roleClient->sessionToken().isEmpty());
        // An empty key stores the line but starts nothing.
        roleClient->detectRole(u"agent1"_s, QString());
        QVERIFY(!roleClient->detecting());
    }
};

QTEST_GUILESS_MAIN(TestPhoneRoleClient)
#include "tst_PhoneRoleClient.moc"
