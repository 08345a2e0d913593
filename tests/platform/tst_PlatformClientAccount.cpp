// The portal client's account data against the simulated portal over HTTPS: the readers of
// numbers, lines and balance, the one renewal a rejected access token gets, and a token write
// the keychain refuses.
#include "PlatformTestKit.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PlatformClient.h"
#include "sim/PlatformSim.h"
#include "tests/support/PrivateSessionBus.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace quillet::platform;
using PlatformTestKit::CapturedLog;
using State = PlatformClient::State;

// Signs a client in to a simulated portal once and checks what it signals for scripted replies.
// The key ring and the portal must be running before that sign-in, and most tests then share the
// resulting session. A typical test queues a reply, attaches signal spies, calls a fetch and waits
// for the first signal, be it a result or an error. Queued replies and recorded requests are
// cleared before each data row, so request counts start from zero, while the session carries over
// from row to row.
Q_DECLARE_METATYPE(ErrorKind)

namespace {
// A store whose writes fail, answering from the event loop like the keychain store; reads and
// removals find nothing. Stands in for a keychain that refuses to keep the session.
class RefusingStore : public SecretStore {
public:
    // Read by refusedTokenWrite through the shared pointer it keeps while the client uses the same
    // store.
    int removals = 0;
    void read(const QString &, Callback callback) override { answer(std::move(callback), false, true); }
    void write(const QString &, const QByteArray &, Callback callback) override {
        answer(std::move(callback), false, false);
    }
    void remove(const QString &, Callback callback) override {
        ++removals;
        answer(std::move(callback), false, true);
    }

private:
    // ok is false in all three answers; notFound alone separates "nothing there" (read, remove)
    // from a real failure (write).
    static void answer(Callback callback, bool ok, bool notFound) {
        // The zero timer runs the callback only once control is back in the event loop, so a
        // caller never sees it run inside its own call. The lambda owns the callback and captures
        // no store, so it does not depend on the store's lifetime.
        QTimer::singleShot(0, [callback = std::move(callback), ok, notFound] {
            SecretResult result;
            result.ok = ok;
            result.notFound = notFound;
            result.errorText = notFound ? u"secret not found"_s : u"OS secret service error"_s;
            callback(result);
        });
    }
};
} // namespace

class TestPlatformClientAccount : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    sim::PlatformSim m_platform;
    std::shared_ptr<KeychainSecretStore> m_store = std::make_shared<KeychainSecretStore>(u"RururarEzov"_s);
    // Created in initTestCase and released in cleanupTestCase. Tests that need another store or a
    // signed-out client build their own.
    std::unique_ptr<PlatformClient> m_portal;
    const QString m_user = u"owner@demo.sim.test"_s;

    // Signs in in two steps, password and then one-time code, waiting for the state each step
    // leads to. Both values come from the simulator's own record of the user.
    std::unique_ptr<PlatformClient> signedIn(std::shared_ptr<SecretStore> store) {
        auto portal = std::make_unique<PlatformClient>(std::move(store), m_platform.httpsUrl());
        // Set before login, so that the first HTTPS request already uses it.
        portal->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        const auto *user = m_platform.world().findPortalUser(m_user);
        portal->login(m_user, user->password);
        // On failure the QTRY macros execute a plain return, which does not compile in a function
        // returning a pointer; the void lambda takes that return. A timeout therefore marks the
        // test as failed but leaves only the lambda.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000); }();
        portal->submitTotp(user->totp);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::Authenticated, 20000); }();
        return portal;
    }
    // The spy must hold at least one emission, so callers check or wait for the count first.
    static PlatformError lastError(const QSignalSpy &spy) { return spy.last().at(0).value<PlatformError>(); }

private slots:
    void initTestCase() {
        // Installed before the sign-in, so the password check in cleanupTestCase covers the login
        // too.
        CapturedLog::install();
        QVERIFY(m_bus.startWithKeyring());
        // Must come before signedIn, which looks m_user up in this data.
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_portal = signedIn(m_store);
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
    }
    void cleanupTestCase() {
        // The client goes first, so anything it logs while being destroyed is checked as well.
        m_portal.reset();
        const auto *user = m_platform.world().findPortalUser(m_user);
        QVERIFY(!CapturedLog::contains(user->password.toUtf8()));
    }

    // The numbers reader: every element needs its number; reputations are classified from the
    // trimmed lower-case text and passed on as received.
    void numbers_data() {
        // An empty body means that no reply is scripted and the simulator answers from its own
        // data.
        QTest::addColumn<QByteArray>("body");
        // The single entry "!" marks a row whose reply must be rejected as malformed.
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QList<int>>("reputations");
        QTest::newRow("the portal's numbers") << QByteArray() << QStringList() << QList<int>();
        // An empty array is a valid reply and gives an empty list, not an error.
        QTest::newRow("empty") << R"({"numbers":[]})"_ba << QStringList() << QList<int>();
        // " SPAM " gives 3, "Good" and "clean" both give 1, "neutral" gives 2, and an unknown or
        // missing text gives 0.
        QTest::newRow("reputations")
            << R"({"numbers":[{"e164":"+1","reputation":" SPAM "},{"e164":"+2","reputation":"Good"},{"e164":"+3","reputation":"clean"},{"e164":"+4","reputation":"neutral"},{"e164":"+5","reputation":"odd"},{"e164":"+6"}]})"_ba
            << QStringList{u"+1"_s, u"+2"_s, u"+3"_s, u"+4"_s, u"+5"_s, u"+6"_s}
            << QList<int>{3, 1, 1, 2, 0, 0};
        QTest::newRow("numbers an object") << R"({"numbers":{}})"_ba << QStringList{u"!"_s} << QList<int>();
        QTest::newRow("no numbers member") << R"({"lines":[]})"_ba << QStringList{u"!"_s} << QList<int>();
        // One bad element rejects the whole reply: the valid "+1" before it is not delivered
        // either.
        QTest::newRow("second without e164") << R"({"numbers":[{"e164":"+1"},{"label":"x"}]})"_ba << QStringList{u"!"_s}
                                             << QList<int>();
    }
    void numbers() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, numbers);
        QFETCH(QList<int>, reputations);
        if (!body.isEmpty())
            m_platform.script().next("GET", u"/api/v1/me/numbers"_s, sim::SimAnswer::bytes(200, "application/json", body));
        QSignalSpy ready(m_portal.get(), &PlatformClient::numbersReady);
        QSignalSpy errors(m_portal.get(), &PlatformClient::errorOccurred);
        m_portal->fetchMyNumbers();
        // Waiting for the sum ends on either outcome, so an unexpected error shows at once instead
        // of after the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size() + errors.size(), 1, 20000);
        const sim::SimRequest sent = m_platform.requestsTo(u"/api/v1/me/numbers"_s).at(0);
        QVERIFY(!sent.bearer().isEmpty());
        QVERIFY(sent.header("Idempotency-Key").isEmpty());
        if (numbers == QStringList{u"!"_s}) {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(lastError(errors).kind, ErrorKind::Protocol);
            QCOMPARE(lastError(errors).message, u"malformed numbers response"_s);
            return;
        }
        const auto list = ready.at(0).at(0).value<QList<PlatformNumber>>();
        if (body.isEmpty()) {
            QCOMPARE(list.size(), m_platform.world().findPortalUser(m_user)->numbers.size());
            return;
        }
        QStringList got;
        QList<int> classes;
        for (const PlatformNumber &number : list) {
            got << number.e164;
            classes << int(number.reputation);
        }
        QCOMPARE(got, numbers);
        QCOMPARE(classes, reputations);
        // Checks that the text keeps its blanks and capitals. Any new row with a non-empty list
        // must also start with " SPAM ".
        if (!list.isEmpty())
            QCOMPARE(list.first().reputationText, u" SPAM "_s);
    }

    // Lines need an id (a text or a number's decimal text); the balance a numeric amount,
    // truncated toward zero, and a currency.
    void linesAndBalance_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Holds joined ids, "amount currency" or an error message; the test reduces each outcome
        // to one such string.
        QTest::addColumn<QString>("expected");
        QTest::newRow("line ids") << u"lines"_s << R"({"lines":[{"id":42,"sip_user":"u"},{"id":"L2","label":"Sales"}]})"_ba
                                  << u"42,L2"_s;
        QTest::newRow("line id null") << u"lines"_s << R"({"lines":[{"id":"L1"},{"id":null}]})"_ba
                                      << u"malformed lines response"_s;
        QTest::newRow("lines missing") << u"lines"_s << R"({})"_ba << u"malformed lines response"_s;
        QTest::newRow("balance truncated") << u"balance"_s << R"({"amount_minor":1250.9,"currency":"EUR"})"_ba
                                           << u"1250 EUR"_s;
        // -3.5 becomes -3; rounding down would give -4.
        QTest::newRow("negative balance") << u"balance"_s << R"({"amount_minor":-3.5,"currency":"USD"})"_ba
                                          << u"-3 USD"_s;
        QTest::newRow("amount a text") << u"balance"_s << R"({"amount_minor":"12","currency":"EUR"})"_ba
                                       << u"malformed balance response"_s;
        QTest::newRow("empty currency") << u"balance"_s << R"({"amount_minor":12,"currency":""})"_ba
                                        << u"malformed balance response"_s;
        // Unparsable text gets the general message, not the one naming the balance.
        QTest::newRow("200, not JSON") << u"balance"_s << "12 EUR"_ba << u"malformed response"_s;
    }
    void linesAndBalance() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_platform.script().next("GET", u"/api/v1/me/"_s + path, sim::SimAnswer::bytes(200, "application/json", body));
        QSignalSpy lines(m_portal.get(), &PlatformClient::linesReady);
        QSignalSpy balance(m_portal.get(), &PlatformClient::balanceReady);
        QSignalSpy errors(m_portal.get(), &PlatformClient::errorOccurred);
        if (path == u"lines"_s)
            m_portal->fetchMyLines();
        else
            m_portal->fetchBalance();
        QTRY_COMPARE_WITH_TIMEOUT(lines.size() + balance.size() + errors.size(), 1, 20000);
        QString got;
        if (!errors.isEmpty()) {
            QCOMPARE(lastError(errors).kind, ErrorKind::Protocol);
            got = lastError(errors).message;
        } else if (!lines.isEmpty()) {
            QStringList ids;
            for (const PlatformLine &line : lines.at(0).at(0).value<QList<PlatformLine>>())
                ids << line.id;
            got = ids.join(u',');
        } else {
            const auto value = balance.at(0).at(0).value<PlatformBalance>();
            got = QString::number(value.amountMinor) + u' ' + value.currency;
        }
        QCOMPARE(got, expected);
    }

    // A rejected access token is renewed once and the request sent again; rejected again, the
    // request fails without a third try. A redirect is an error, not followed.
    void rejectedTokenRenewsOnce_data() {
        // Zero selects the redirect case instead of a rejected token.
        QTest::addColumn<int>("rejections");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        QTest::newRow("renewed and repeated") << 1 << 2 << QString();
        // The two 401 replies meet the first send and its repeat, which makes two balance requests
        // and one renewal.
        QTest::newRow("rejected after renewal") << 2 << 2 << u"not authorised"_s;
        QTest::newRow("redirect") << 0 << 1 << u"portal error"_s;
    }
    void rejectedTokenRenewsOnce() {
        QFETCH(int, rejections);
        QFETCH(int, requests);
        QFETCH(QString, error);
        if (rejections > 0)
            m_platform.script().add("GET", u"/api/v1/me/balance"_s, sim::SimAnswer::error(401, u"expired"_s), rejections);
        else
            m_platform.script().next("GET", u"/api/v1/me/balance"_s,
                                     sim::SimAnswer::redirect(m_platform.httpsUrl().toEncoded() + "/api/v1/me/balance"));
        QSignalSpy balance(m_portal.get(), &PlatformClient::balanceReady);
        QSignalSpy errors(m_portal.get(), &PlatformClient::errorOccurred);
        m_portal->fetchBalance();
        QTRY_COMPARE_WITH_TIMEOUT(balance.size() + errors.size(), 1, 20000);
        // Leaves time for a third try or a followed redirect to arrive; without the pause the
        // counts below could be taken too early.
        QTest::qWait(300);
        // The redirect points back to the same path, so following it would raise the count from 1
        // to 2.
        QCOMPARE(m_platform.requestsTo(u"/api/v1/me/balance"_s).size(), requests);
        QCOMPARE(m_platform.requestsTo(u"/api/v1/auth/refresh"_s).size(), rejections > 0 ? 1 : 0);
        if (error.isEmpty()) {
            QCOMPARE(errors.size(), 0);
            QCOMPARE(balance.size(), 1);
            return;
        }
        QCOMPARE(lastError(errors).message, error);
        // The failed request must not end the session, because later rows and tests go on using
        // m_portal.
        QCOMPARE(m_portal->state(), State::Authenticated);
    }

    // Not signed in: nothing is sent.
    void notSignedIn() {
        PlatformClient portal(m_store, m_platform.httpsUrl());
        QSignalSpy errors(&portal, &PlatformClient::errorOccurred);
        portal.fetchMyLines();
        // Compared without a wait: the refusal is signalled before fetchMyLines returns.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(lastError(errors).kind, ErrorKind::Auth);
        QCOMPARE(lastError(errors).message, u"not signed in"_s);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // A keychain that refuses the token still leaves the session usable for this run, says
    // so, and removes whatever may be stored.
    void refusedTokenWrite() {
        auto store = std::make_shared<RefusingStore>();
        auto portal = std::make_unique<PlatformClient>(store, m_platform.httpsUrl());
        portal->setSslConfiguration(PlatformTestKit::trusting(m_platform));
        // Attached before login, since the storage error comes during sign-in; signedIn would
        // leave no place for it.
        QSignalSpy errors(portal.get(), &PlatformClient::errorOccurred);
        const auto *user = m_platform.world().findPortalUser(m_user);
        portal->login(m_user, user->password);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::PendingTotp, 20000);
        portal->submitTotp(user->totp);
        QTRY_COMPARE_WITH_TIMEOUT(portal->state(), State::Authenticated, 20000);
        // No wait here either, so the refusal must have been reported by the time Authenticated is
        // seen.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(lastError(errors).kind, ErrorKind::Storage);
        QCOMPARE(lastError(errors).message, u"could not save the session in the OS keychain; sign in again next time"_s);
        QVERIFY(!portal->sessionPersisted());
        // The removal may follow later, hence the wait.
        QTRY_COMPARE(store->removals, 1);
        QSignalSpy balance(portal.get(), &PlatformClient::balanceReady);
        // Shows that the session works although no write to the store succeeded.
        portal->fetchBalance();
        QTRY_COMPARE_WITH_TIMEOUT(balance.size(), 1, 20000);
    }
};

// Provides the event loop that timers and network replies need, without a window system.
QTEST_GUILESS_MAIN(TestPlatformClientAccount)
#include "tst_PlatformClientAccount.moc"
