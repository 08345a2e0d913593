// The portal client's sessions against the simulated portal over HTTPS, the refresh token in
// a gnome-keyring on the test's own session bus: sign-in with a one-time code, its failures,
// one shared renewal, resumption, and a sign-out queued behind a pending token write.
#include "PlatformTestKit.h"
#include "TestConnectProxy.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PlatformClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::await;
using PlatformTestKit::CapturedLog;
using State = PlatformClient::State;

// The data tables below carry ErrorKind as a column, and QTest::addColumn and QFETCH move their
// values through Qt's meta-type system. The macro has to stand at global scope, outside the class.
Q_DECLARE_METATYPE(ErrorKind)

class TestPlatformClient : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    // One simulator serves the whole run. init() empties its script and its request log, so a test
    // may count requests from zero, but portal tokens issued earlier are not reset there.
    sim::PlatformSim m_platform;
    // The clients of every test and the helpers stored() and forget() share this store, so a test
    // sees the same entry its client writes. Being declared after the bus, it is destroyed before
    // it.
    std::shared_ptr<KeychainSecretStore> m_store = std::make_shared<KeychainSecretStore>(u"RururarEzov"_s);
    const QString m_user = u"owner@demo.sim.test"_s;
    QString m_password;
    QString m_code;
    // What cleanupTestCase() looks for in the captured log. A token is checked only if the test
    // that obtained it adds it here; signIn() does so for its callers.
    QList<QByteArray> m_secrets;

    // A new client, LoggedOut until a test signs it in or restores it. The optional keeps "no
    // address given" apart from an empty QUrl: value_or() replaces only the former, so the "empty"
    // row of insecureAddressesAreRefused really reaches the client as an empty address.
    std::unique_ptr<PlatformClient> client(const std::optional<QUrl> &base = std::nullopt) {
        auto portal = std::make_unique<PlatformClient>(m_store, base.value_or(m_platform.httpsUrl()));
        portal->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        return portal;
    }
    // Asks the keychain itself, not the client, and waits for its answer. An absent entry shows as
    // notFound, which is how the tests see a removal. While the keyring is paused there is nobody
    // to answer, so resume it before calling this.
    SecretResult stored() {
        return await([&](SecretStore::Callback done) { m_store->read(u"portal-refresh-token"_s, done); });
    }
    // The result is dropped on purpose: before most tests there may be no entry to remove.
    void forget() {
        await([&](SecretStore::Callback done) { m_store->remove(u"portal-refresh-token"_s, done); });
    }
    // Password, then code: Authenticated with the refresh token stored.
    void signIn(PlatformClient &portal) {
        // The spy must exist before login(), since a QSignalSpy records only what is emitted after
        // it is made.
        QSignalSpy states(&portal, &PlatformClient::stateChanged);
        portal.login(m_user, m_password);
        QTRY_COMPARE_WITH_TIMEOUT(portal.state(), State::PendingTotp, 20000);
        portal.submitTotp(m_code);
        QTRY_COMPARE_WITH_TIMEOUT(portal.state(), State::Authenticated, 20000);
        // Read only once the state is Authenticated: the client reaches it after the keychain has
        // answered the write, so the entry already holds this sign-in's token.
        m_secrets << stored().data;
    }
    // The error is the signal's first argument, kept by the spy as a QVariant. The index is not
    // checked here, so compare the spy's size first or be certain the signal was emitted.
    static PlatformError errorAt(const QSignalSpy &spy, int i) { return spy.at(i).at(0).value<PlatformError>(); }

private slots:
    void initTestCase() {
        // Capturing starts before anything else, so that no line logged by the setup or the tests
        // escapes the search in cleanupTestCase().
        CapturedLog::install();
        QVERIFY(m_bus.startWithKeyring());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        const sim::PlatformWorld::PortalUser *user = m_platform.world().findPortalUser(m_user);
        QVERIFY(user);
        // Password and code come from the simulator's demo world instead of being repeated here,
        // so the tests follow it when its data change.
        m_password = user->password;
        m_code = user->totp;
        m_secrets << m_password.toUtf8() << m_code.toUtf8();
    }
    // Runs before every test function and every data row. Answers scripted with always() would
    // otherwise last into the next row, and a token left in the keychain would give resumption() a
    // session to restore.
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
        forget();
    }
    // No password, code or token of any test reached the log; every request left its line.
    void cleanupTestCase() {
        for (const QByteArray &secret : std::as_const(m_secrets))
            QVERIFY2(!CapturedLog::contains(secret), secret.constData());
        // A search that finds no secrets proves little if nothing was captured. This line shows
        // that the capture worked, and it needs at least one login answered with 200 in the run,
        // also when only selected tests are started.
        QVERIFY(CapturedLog::linesOf(u"quillet.platform"_s).contains(u"POST /api/v1/auth/login -> 200"_s));
    }

    // The code completes the sign-in: the state waits for the keychain's answer, the refresh
    // token is stored as it came, and each POST carries a key of its own.
    void signInWithCode() {
        auto portal = client();
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        QSignalSpy states(portal.get(), &PlatformClient::stateChanged);
        portal->login(m_user, m_password);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000);
        // A code that is refused can be corrected with the same challenge.
        portal->submitTotp(u"000000"_s);
        // The wait is for the error, because the state is PendingTotp before and after a refused
        // code and would tell nothing.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errorAt(errors, 0).kind, ErrorKind::Validation);
        QCOMPARE(errorAt(errors, 0).message, u"invalid code"_s);
        QCOMPARE(portal->state(), State::PendingTotp);
        portal->submitTotp(m_code);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::Authenticated, 20000);
        QCOMPARE(errors.size(), 1);
        QVERIFY(portal->sessionPersisted());
        const SecretResult token = stored();
        QVERIFY(token.ok);
        QVERIFY(!token.data.isEmpty());
        m_secrets << token.data;
        const QList<sim::SimRequest> totps = m_platform.requestsTo(u"/api/v1/auth/totp"_s);
        QCOMPARE(totps.size(), 2);
        // Equal challenges show that the refusal did not use up the sign-in: the second code
        // answers the first login, with no new password request in between.
        QCOMPARE(totps.at(0).jsonObject()->value(u"challenge"_s), totps.at(1).jsonObject()->value(u"challenge"_s));
        QSet<QByteArray> keys;
        for (const sim::SimRequest &request : m_platform.requests()) {
            QVERIFY(!request.header("Idempotency-Key").isEmpty());
            keys.insert(request.header("Idempotency-Key"));
        }
        // A set drops duplicates, so the sizes agree only if no key was used twice. One login and
        // two codes, for instance, need three different keys; a corrected code must not reuse the
        // key of the refused one.
        QCOMPARE(keys.size(), m_platform.requests().size());
        // LoggedOut to PendingTotp, then PendingTotp to Authenticated. The refused code in between
        // must not emit a change.
        QCOMPARE(states.size(), 2);
    }

    // Codes that are not six ASCII digits, and codes without a pending sign-in, never leave.
    void malformedCodesStayHere_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("five digits") << u"12345"_s;
        QTest::newRow("seven digits") << u"1234567"_s;
        QTest::newRow("blank around") << u" 246810"_s;
        // Six characters that are digits to Unicode, and so to QChar::isDigit(), but not ASCII. A
        // check built on isDigit() would let this row through.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662\u0664\u0666\u0668\u0661\u0660");
    }
    void malformedCodesStayHere() {
        QFETCH(QString, code);
        auto portal = client();
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        portal->submitTotp(code);
        // With no login pending the answer is about the missing sign-in, not about the malformed
        // code, so that check comes first. There is no wait before reading the error: submitTotp()
        // reports it before it returns.
        QCOMPARE(errorAt(errors, 0).message, u"no sign-in is waiting for a code"_s);
        portal->login(m_user, m_password);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000);
        portal->submitTotp(code);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errorAt(errors, 1).kind, ErrorKind::Validation);
        QCOMPARE(errorAt(errors, 1).message, u"the code must be 6 digits"_s);
        QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/totp"_s).size(), 0);
        QCOMPARE(portal->state(), State::PendingTotp);
    }

    // How the sign-in's replies end; the state stays LoggedOut after every failure.
    void loginReplies_data() {
        // An empty password stands for the right one. Status -1 leaves the answer to the
        // simulator, 0 drops the connection, and any other value is scripted together with the
        // body.
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << u"wrong"_s << -1 << QByteArray() << ErrorKind::Auth
                                        << u"invalid username or password"_s;
        QTest::newRow("server error") << QString() << 500 << R"({"error":"x"})"_ba << ErrorKind::Server
                                      << u"portal error during login"_s;
        QTest::newRow("200 without tokens") << QString() << 200 << R"({"status":"ok"})"_ba << ErrorKind::Protocol
                                            << u"unexpected login response"_s;
        QTest::newRow("code asked, no challenge, no tokens")
            << QString() << 200 << R"({"status":"totp_required","challenge":""})"_ba << ErrorKind::Protocol
            << u"unexpected login response"_s;
        // Tokens decide here: with an empty challenge but both tokens present the client is signed
        // in without a code. The row above has the same status text and no tokens, and ends as a
        // Protocol error.
        QTest::newRow("code asked, no challenge, tokens")
            << QString() << 200 << R"({"status":"totp_required","challenge":"","access_token":"a1","refresh_token":"r1"})"_ba
            << ErrorKind::None << QString();
        QTest::newRow("redirect") << QString() << 302 << QByteArray() << ErrorKind::Server
                                  << u"portal error during login"_s;
        QTest::newRow("connection dropped") << QString() << 0 << QByteArray() << ErrorKind::Network
                                            << u"cannot reach the portal"_s;
    }
    void loginReplies() {
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        if (status >= 0) {
            // The redirect points back at the login address, so a client that followed it would
            // post the password again; the request count at the end of the test would then exceed
            // one. For status 0 the 200 is only a filler, as the connection is dropped.
            sim::SimAnswer answer = status == 302 ? sim::SimAnswer::redirect(m_platform.httpsUrl().toEncoded() + "/api/v1/auth/login")
                                                  : sim::SimAnswer::bytes(status ? status : 200, "application/json", body);
            answer.dropConnection = status == 0;
            m_platform.script().always("POST", u"/api/v1/auth/login"_s, answer);
        }
        auto portal = client();
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        portal->login(m_user, password.isEmpty() ? m_password : password);
        if (kind == ErrorKind::None) {
            QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::Authenticated, 20000);
            // Authenticated comes after the write, so the token from the scripted body can be
            // compared without another wait.
            QCOMPARE(stored().data, "r1"_ba);
            QCOMPARE(errors.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errorAt(errors, 0).kind, kind);
        QCOMPARE(errorAt(errors, 0).message, message);
        QVERIFY(!errorAt(errors, 0).signInRequired);
        QCOMPARE(portal->state(), State::LoggedOut);
        if (status == 302)
            QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/login"_s).size(), 1);
    }

    // Only https with a host: a refused login leaves a running session untouched and sends
    // nothing; renewal is refused the same way, at once.
    void insecureAddressesAreRefused_data() {
        QTest::addColumn<QUrl>("base");
        // Loopback is no exception to the https rule. This is the row in which a request sent by
        // mistake would reach the simulator and show in the final count.
        QTest::newRow("http to loopback") << m_platform.httpUrl();
        QTest::newRow("http elsewhere") << QUrl(u"http://10.0.0.1/"_s);
        QTest::newRow("ftp") << QUrl(u"ftp://localhost/"_s);
        QTest::newRow("empty") << QUrl();
    }
    void insecureAddressesAreRefused() {
        QFETCH(QUrl, base);
        auto portal = client(base);
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        portal->login(m_user, m_password);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errorAt(errors, 0).kind, ErrorKind::Network);
        QCOMPARE(errorAt(errors, 0).message, u"refusing to send credentials over an insecure connection"_s);
        // Starts as true so that the check below fails if the callback was not run before
        // refresh() returned, as well as if it reported success.
        bool renewed = true;
        portal->refresh([&renewed](bool ok) { renewed = ok; });
        QVERIFY(!renewed);
        QCOMPARE(errorAt(errors, 1).message, u"refusing to send a session token over an insecure connection"_s);
        portal->fetchBalance();
        QCOMPARE(errorAt(errors, 2).message, u"not signed in"_s);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // The code's replies: which end the sign-in and which let the user try again.
    void codeReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        // True means the challenge is gone: the client is LoggedOut and the error asks for a new
        // sign-in. False means it stays PendingTotp and another code may be tried.
        QTest::addColumn<bool>("ended");
        QTest::newRow("expired") << 410 << R"({"error":"challenge_expired"})"_ba << ErrorKind::Auth
                                 << u"the sign-in expired; sign in again"_s << true;
        // The error name in the body is enough, whatever the status: a 400 carrying
        // challenge_expired ends the sign-in as the 410 does, while the 403 below with another
        // name counts as a wrong code.
        QTest::newRow("expired, said in the body") << 400 << R"({"error":"challenge_expired"})"_ba << ErrorKind::Auth
                                                   << u"the sign-in expired; sign in again"_s << true;
        QTest::newRow("200 without tokens") << 200 << R"({})"_ba << ErrorKind::Protocol
                                            << u"unexpected response; sign in again"_s << true;
        // Without a reply nobody knows whether the portal accepted the code, so the challenge is
        // given up instead of being tried again.
        QTest::newRow("connection lost") << 0 << QByteArray() << ErrorKind::Network
                                         << u"connection lost while verifying the code; sign in again"_s << true;
        QTest::newRow("server error") << 503 << R"({"error":"busy"})"_ba << ErrorKind::Server
                                      << u"portal error while verifying the code"_s << false;
        QTest::newRow("forbidden") << 403 << R"({"error":"no"})"_ba << ErrorKind::Validation << u"invalid code"_s
                                   << false;
    }
    void codeReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(bool, ended);
        sim::SimAnswer answer = sim::SimAnswer::bytes(status ? status : 200, "application/json", body);
        answer.dropConnection = status == 0;
        m_platform.script().always("POST", u"/api/v1/auth/totp"_s, answer);
        auto portal = client();
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        portal->login(m_user, m_password);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000);
        portal->submitTotp(m_code);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errorAt(errors, 0).kind, kind);
        QCOMPARE(errorAt(errors, 0).message, message);
        QCOMPARE(errorAt(errors, 0).signInRequired, ended);
        QCOMPARE(portal->state(), ended ? State::LoggedOut : State::PendingTotp);
    }

    // Three callers before the first answer share one renewal and hear the same result in
    // their order; the refresh token rotates in the keychain.
    void renewalIsShared() {
        auto portal = client();
        signIn(*portal);
        const QByteArray before = stored().data;
        m_platform.clearRequests();
        QList<int> order;
        // Each callback notes its number, negated on failure: a failed second caller would give 1,
        // -2, 3. The number is captured by value because the callbacks run after the loop has
        // ended.
        for (int caller = 1; caller <= 3; ++caller)
            portal->refresh([&order, caller](bool ok) { order << (ok ? caller : -caller); });
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 20000);
        QCOMPARE(order, (QList<int>{1, 2, 3}));
        QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/refresh"_s).size(), 1);
        const QByteArray after = stored().data;
        m_secrets << after;
        QVERIFY(!after.isEmpty());
        QVERIFY(after != before);
        // The spent token no longer renews anything.
        auto other = client();
        QSignalSpy errors(other.get(), &PlatformClient::errorOccurred);
        // The renewal replaced the entry, so the spent token is put back for the second client to
        // find. restoreSession() then renews with it and is refused.
        QVERIFY(await([&](SecretStore::Callback done) { m_store->write(u"portal-refresh-token"_s, before, done); }).ok);
        other->restoreSession();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
        QCOMPARE(errorAt(errors, 0).kind, ErrorKind::Auth);
        QCOMPARE(errorAt(errors, 0).message, u"session expired; sign in again"_s);
        QVERIFY(errorAt(errors, 0).signInRequired);
        QCOMPARE(other->state(), State::LoggedOut);
        // Polled, because the error and the state do not prove that the keychain has finished the
        // removal.
        QTRY_VERIFY_WITH_TIMEOUT(stored().notFound, 20000);
    }

    // How a renewal's replies end: a lost outcome or a refusal ends the session and removes the
    // stored token; a portal that cannot be reached or answers with another error keeps both.
    void renewalOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ended");
        // Shared by the rows in which the portal may already have rotated the token while the
        // client never received the new one. The old token cannot be relied on any more, so the
        // session ends.
        const QString unknown = u"session refresh outcome unknown; sign in again"_s;
        QTest::newRow("connection lost") << 0 << QByteArray() << ErrorKind::Network << unknown << true;
        QTest::newRow("200 without tokens") << 200 << R"({"access_token":"a"})"_ba << ErrorKind::Protocol << unknown
                                            << true;
        QTest::newRow("refused") << 401 << R"({"error":"invalid_grant"})"_ba << ErrorKind::Auth
                                 << u"session expired; sign in again"_s << true;
        QTest::newRow("server error") << 500 << R"({"error":"x"})"_ba << ErrorKind::Server
                                      << u"portal error while refreshing the session"_s << false;
        QTest::newRow("unreachable") << -1 << QByteArray() << ErrorKind::Network << u"cannot reach the portal"_s
                                     << false;
    }
    void renewalOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ErrorKind, kind);
        QFETCH(QString, message);
        QFETCH(bool, ended);
        // Through a relay that can spoil a connection before anything is delivered.
        TestConnectProxy relay(m_platform.httpsPort());
        QVERIFY(relay.startRelay());
        auto portal = client(QUrl(u"https://127.0.0.1:%1"_s.arg(relay.port())));
        signIn(*portal);
        const QByteArray token = stored().data;
        if (status >= 0) {
            sim::SimAnswer answer = sim::SimAnswer::bytes(status ? status : 200, "application/json", body);
            answer.dropConnection = status == 0;
            m_platform.script().always("POST", u"/api/v1/auth/refresh"_s, answer);
        } else {
            // The sign-in may have left an open connection that the renewal would reuse. It is
            // cut, the wait lets the client notice, and only then is the next connection refused,
            // so the renewal fails before anything is sent and its outcome is known.
            relay.cutTunnels();
            QTest::qWait(500);
            relay.refuseNext(1);
        }
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        // -1 means not answered yet; the callback turns it into 0 for failure or 1 for success, so
        // the wait for a value of at least 0 ends on either.
        int result = -1;
        portal->refresh([&result](bool ok) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result >= 0, 20000);
        QCOMPARE(result, 0);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errorAt(errors, 0).kind, kind);
        QCOMPARE(errorAt(errors, 0).message, message);
        QCOMPARE(errorAt(errors, 0).signInRequired, ended);
        QCOMPARE(portal->state(), ended ? State::LoggedOut : State::Authenticated);
        if (ended)
            QTRY_VERIFY_WITH_TIMEOUT(stored().notFound, 20000);
        else
            QCOMPARE(stored().data, token);
    }

    // A sign-out while a renewal runs answers its callers at once; the renewal's late reply
    // changes nothing.
    void signOutCutsTheRenewalShort() {
        auto portal = client();
        signIn(*portal);
        m_platform.script().delay("POST", u"/api/v1/auth/refresh"_s, 800);
        QList<bool> results;
        portal->refresh([&results](bool ok) { results << ok; });
        portal->refresh([&results](bool ok) { results << ok; });
        // The renewal must have reached the portal before the sign-out, otherwise there would be
        // no late reply to ignore.
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/v1/auth/refresh"_s).size(), 1, 20000);
        portal->logout();
        QCOMPARE(results, (QList<bool>{false, false}));
        // Made after logout(), so it records only what the late reply might cause. The reply is
        // held for 800 ms and the wait lasts 1200 ms, which leaves about 400 ms for it to arrive.
        QSignalSpy states(portal.get(), &PlatformClient::stateChanged);
        QTest::qWait(1200);
        QCOMPARE(states.size(), 0);
        QCOMPARE(portal->state(), State::LoggedOut);
        QTRY_VERIFY_WITH_TIMEOUT(stored().notFound, 20000);
    }

    // A later start resumes from the stored token; with none it ends silently.
    void resumption() {
        auto nothingStored = client();
        QSignalSpy silent(nothingStored.get(), &PlatformClient::errorOccurred);
        QSignalSpy unchanged(nothingStored.get(), &PlatformClient::stateChanged);
        nothingStored->restoreSession();
        // The silent ending emits nothing to wait for, so a fixed time passes before the zeros are
        // checked.
        QTest::qWait(500);
        QCOMPARE(silent.size(), 0);
        QCOMPARE(unchanged.size(), 0);
        QCOMPARE(m_platform.requests().size(), 0);

        auto first = client();
        signIn(*first);
        // Destroying the client is not a sign-out: the stored token stays and is all the next
        // client has to resume from.
        first.reset();
        auto next = client();
        next->restoreSession();
        QTRY_COMPARE_WITH_TIMEOUT(next->state(), State::Authenticated, 20000);
        m_secrets << stored().data;
        QSignalSpy balance(next.get(), &PlatformClient::balanceReady);
        next->fetchBalance();
        QTRY_COMPARE_WITH_TIMEOUT(balance.size(), 1, 20000);
    }

    // A sign-out while the token write still waits for the keychain removes what that write
    // stored: the entry ends absent, and the portal is told with the access token.
    void signOutBehindPendingWrite() {
        auto portal = client();
        portal->login(m_user, m_password);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000);
        // Paused only now, after the password step, so that the token write is the keychain
        // operation left hanging.
        QVERIFY(m_bus.pauseKeyring());
        // Running again for the next tests even when this one fails halfway.
        const auto resume = qScopeGuard([this] { m_bus.resumeKeyring(); });
        portal->submitTotp(m_code);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/v1/auth/totp"_s).size(), 1, 20000);
        // The write is out; the state waits for it.
        QTest::qWait(300);
        QCOMPARE(portal->state(), State::PendingTotp);
        portal->logout();
        QCOMPARE(portal->state(), State::LoggedOut);
        // The held write can now finish, and the removal has to take effect after it. In the
        // opposite order the token would remain in the keychain of a signed-out user.
        QVERIFY(m_bus.resumeKeyring());
        QTRY_VERIFY_WITH_TIMEOUT(stored().notFound, 20000);
        QCOMPARE(portal->state(), State::LoggedOut);
        // Not Authenticated when it signed out: nothing told the portal.
        QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/logout"_s).size(), 0);

        signIn(*portal);
        portal->logout();
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/v1/auth/logout"_s).size(), 1, 20000);
        const sim::SimRequest out = m_platform.requestsTo(u"/api/v1/auth/logout"_s).at(0);
        // The access token travels in the Authorization header; the body is an empty JSON object.
        QVERIFY(!out.bearer().isEmpty());
        QCOMPARE(out.body, "{}"_ba);
        QTRY_VERIFY_WITH_TIMEOUT(stored().notFound, 20000);
        // Signed out already: nothing is sent, the removal still runs.
        portal->logout();
        QTest::qWait(200);
        QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/logout"_s).size(), 1);
    }
};

// Runs under a QCoreApplication, so no display is needed, yet there is an event loop for the
// network, the bus and the waits.
QTEST_GUILESS_MAIN(TestPlatformClient)
#include "tst_PlatformClient.moc"
