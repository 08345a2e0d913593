#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/SessionWaitFetcher.h"
#include "platform/PhoneRoleClient.h"
#include "platform/SecretStore.h"
#include "sim/PlatformSim.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using quillet::platform::PhoneRoleClient;
using quillet::platform::SecretResult;
using quillet::platform::SecretStore;

namespace {
struct Reply {
    int status = -1;
    QByteArray body;
};

// A transport that records what it is asked and answers each fetch with the status given, on
// the next turn of the event loop.
class RecordingTransport : public QObject, public IPreDialFetcher {
public:
    QStringList numbers;
    QStringList etags;
    int status = 200;
    void fetch(const QString &number, const QString &etag, Callback callback) override {
        numbers << number;
        etags << etag;
        QTimer::singleShot(0, this, [this, callback = std::move(callback)] { callback(status, "{}", {}); });
    }
};

// The keychain as a loaded desktop's: a read is answered when the test says.
class HeldSecretStore : public SecretStore {
public:
    QByteArray secret;
    QList<Callback> reads;
    void read(const QString &, Callback callback) override { reads << std::move(callback); }
    void write(const QString &, const QByteArray &, Callback callback) override { later(std::move(callback), {}); }
    void remove(const QString &, Callback callback) override { later(std::move(callback), {}); }
    void answerReads() {
        for (const Callback &callback : std::exchange(reads, {}))
            later(callback, secret);
    }
    // As a keychain asked before the sign-in's write of the secret is done.
    void answerReadsNotFound() {
        for (const Callback &callback : std::exchange(reads, {}))
            QTimer::singleShot(0, [callback] { callback(SecretResult{false, true, {}, u"not found"_s}); });
    }

private:
    static void later(Callback callback, const QByteArray &data) {
        QTimer::singleShot(0, [callback = std::move(callback), data] { callback(SecretResult{true, false, data, {}}); });
    }
};

const QString Number = u"+33612345678"_s;
} // namespace

// A number checked while the platform session is being opened waits for the session, then goes
// to the platform; while none is being opened it goes at once, as before.
class TestSessionWaitFetcher : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_platform.world().contexts.insert(Number, QJsonObject{{u"dnc"_s, true}});
    }
    void cleanupTestCase() { m_platform.stop(); }

    // Each row: whether a session is being opened when two numbers are asked, what happens
    // next, and whether both reach the transport (in the order asked, with their tags) and
    // answer with its status.
    void holdsWhileOpening_data() {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no session being opened: at once") << false << u"nothing"_s << true;
        QTest::newRow("opened") << true << u"opened"_s << true;
        QTest::newRow("opening ended without a session") << true << u"ended"_s << true;
        QTest::newRow("a change while still opening") << true << u"changed"_s << false;
        QTest::newRow("waited for too long") << true << u"timeout"_s << true;
    }
    void holdsWhileOpening() {
        QFETCH(bool, opening);
        QFETCH(QString, then);
        QFETCH(bool, sent);
        auto *transport = new RecordingTransport;
        bool open = opening;
        SessionWaitFetcher fetcher(transport, [&open] { return open; });
        transport->setParent(&fetcher);
        fetcher.setMaxWaitMs(then == u"timeout"_s ? 50 : 600000);
        QList<Reply> replies(2);
        fetcher.fetch(Number, u"\"v1\""_s, [&](int status, const QByteArray &body, const QString &) {
            replies[0] = {status, body};
        });
        fetcher.fetch(u"+15551234"_s, QString(), [&](int status, const QByteArray &body, const QString &) {
            replies[1] = {status, body};
        });
        QCOMPARE(transport->numbers.isEmpty(), opening);
        if (then == u"opened"_s || then == u"ended"_s) {
            open = false;
            fetcher.sessionStateChanged();
        } else if (then == u"changed"_s) {
            fetcher.sessionStateChanged();
        }
        if (sent) {
            QTRY_VERIFY_WITH_TIMEOUT(replies.at(1).status >= 0, 10000);
            QCOMPARE(transport->numbers, (QStringList{Number, u"+15551234"_s}));
            QCOMPARE(transport->etags, (QStringList{u"\"v1\""_s, QString()}));
            QCOMPARE(replies.at(0).status, 200);
            QCOMPARE(fetcher.heldCount(), 0);
        } else {
            QTest::qWait(200);
            QVERIFY(transport->numbers.isEmpty());
            QCOMPARE(replies.at(0).status, -1);
            QCOMPARE(fetcher.heldCount(), 2);
        }
    }

    // The real role proof against the simulator with the line's secret slow to come from the
    // keychain, or not stored yet at the first read (the next attempt finds it): the transport
    // alone, asked then, sends nothing and answers 0 (read as a platform out of reach); through
    // the wait the same check reaches the platform once the session is open and gets the
    // number's context.
    void checkedOnceTheSessionOpens_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("retryMs"); // after a failed proof
        QTest::newRow("secret slow to read") << u"nothing"_s << 300;
        QTest::newRow("secret not stored yet at the first read") << u"not stored"_s << 300;
        // As the application does when the line's account changes again during the proof.
        QTest::newRow("proof started again") << u"started again"_s << 300;
        // A console too busy for the first proof after sign-in; the next, moments later, opens.
        QTest::newRow("console failed once, the next proof soon") << u"console failed"_s << 300;
        // An outage backed off: the number goes on at once and is answered as out of reach.
        QTest::newRow("console failed, the next proof far off") << u"console failed"_s
                                                                << PhoneRoleClient::RetrySoonMs + 60000;
    }
    void checkedOnceTheSessionOpens() {
        QFETCH(QString, meanwhile);
        QFETCH(int, retryMs);
        auto store = std::make_shared<HeldSecretStore>();
        store->secret = "pw:" + m_platform.world().findUser(u"agent1"_s)->password;
        PhoneRoleClient role(store, m_platform.httpsUrl(), {retryMs, retryMs});
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_platform.caCertificates());
        role.setSslConfiguration(tls);
        const QPointer<PhoneRoleClient> client = &role;
        auto *transport = new HttpPreDialFetcher(
            m_platform.httpsUrl(), [client] { return client ? client->sessionToken() : QByteArray(); },
            HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
        SessionWaitFetcher fetcher(transport, [client] { return client && client->opening(); });
        transport->setParent(&fetcher);
        connect(&role, &PhoneRoleClient::detectingChanged, &fetcher, &SessionWaitFetcher::sessionStateChanged);
        connect(&role, &PhoneRoleClient::sessionChanged, &fetcher, &SessionWaitFetcher::sessionStateChanged);

        role.detectRole(u"agent1"_s, u"line-secret/agent1@example.org"_s);
        QVERIFY(role.detecting());
        QTRY_COMPARE(store->reads.size(), 1);
        Reply alone;
        transport->fetch(Number, {}, [&](int status, const QByteArray &body, const QString &) { alone = {status, body}; });
        Reply waited;
        fetcher.fetch(Number, {}, [&](int status, const QByteArray &body, const QString &) { waited = {status, body}; });
        QTRY_COMPARE(alone.status, 0);
        if (meanwhile == u"started again"_s) {
            role.detectRole(u"agent1"_s, u"line-secret/agent1@example.org"_s);
            QVERIFY(role.opening());
            QCOMPARE(fetcher.heldCount(), 1);
            QTRY_COMPARE(store->reads.size(), 2); // the first read's answer comes to nothing
        }
        if (meanwhile == u"not stored"_s) {
            QSignalSpy detecting(&role, &PhoneRoleClient::detectingChanged);
            store->answerReadsNotFound();
            QTRY_VERIFY(detecting.size() >= 1 && !role.detecting());
            QVERIFY(role.opening());
            QTRY_COMPARE_WITH_TIMEOUT(store->reads.size(), 1, 10000);
        }
        if (meanwhile == u"console failed"_s) {
            m_platform.script().next("POST", u"/api/phone/challenge"_s, sim::SimAnswer::error(503, u"unavailable"_s));
            QSignalSpy errors(&role, &PhoneRoleClient::errorOccurred);
            store->answerReads();
            QTRY_COMPARE(errors.size(), 1);
            QVERIFY(!role.detecting());
            if (retryMs > PhoneRoleClient::RetrySoonMs) {
                QVERIFY(!role.opening());
                QTRY_COMPARE(waited.status, 0);
                QCOMPARE(fetcher.heldCount(), 0);
                return;
            }
            QVERIFY(role.opening());
            QCOMPARE(fetcher.heldCount(), 1);
            QTRY_COMPARE(store->reads.size(), 1); // the next proof reads the secret again
        }
        QCOMPARE(waited.status, -1);
        m_platform.clearRequests();

        store->answerReads();
        QTRY_VERIFY_WITH_TIMEOUT(waited.status >= 0, 20000);
        QCOMPARE(waited.status, 200);
        QVERIFY(waited.body.contains("dnc"));
        QVERIFY(!role.sessionToken().isEmpty());
        QStringList paths;
        for (const auto &request : m_platform.requests())
            paths << QString::fromLatin1(request.method) + u' ' + request.path.section(u'?', 0, 0);
        QCOMPARE(paths.filter(u"context"_s), QStringList{u"GET /api/phone/v1/context"_s});
        QVERIFY2(paths.indexOf(u"POST /api/phone/session"_s) < paths.indexOf(u"GET /api/phone/v1/context"_s),
                 qPrintable(paths.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestSessionWaitFetcher)
#include "tst_SessionWaitFetcher.moc"
