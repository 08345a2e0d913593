#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeContext.h"
#include "sim/PlatformSim.h"

#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

// The context and outcome client against the simulated platform over HTTPS on loopback: what
// reaches the server (path, headers, body), what each reply gives the caller, and that nothing
// is sent, and nothing completes inside the call, without an https base URL and a token.
class TestHttpOutcomeSender : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;

    std::unique_ptr<HttpOutcomeSender> sender(const QUrl &base) {
        return std::make_unique<HttpOutcomeSender>(base, [this] { return m_token; },
                                                   HttpOutcomeSender::Options{m_platform.caCertificates(), 20000});
    }
    std::unique_ptr<HttpOutcomeSender> sender() { return sender(m_platform.httpsUrl()); }

    struct Fetched {
        bool done = false;
        bool ok = false;
        QByteArray body;
    };
    // Runs a fetch to its end; whether it completed inside the call is recorded too.
    Fetched fetch(HttpOutcomeSender &client, const QString &callId, bool *insideCall = nullptr) {
        auto result = std::make_shared<Fetched>();
        client.fetch(callId, [result](bool ok, const QByteArray &body) {
            *result = Fetched{true, ok, body};
        });
        if (insideCall)
            *insideCall = result->done;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result->done, 20000); }();
        return *result;
    }
    int send(HttpOutcomeSender &client, const QString &callId, const QByteArray &body, const QByteArray &key,
             bool *insideCall = nullptr) {
        auto status = std::make_shared<int>(-1);
        client.send(callId, body, key, [status](int s) { *status = s; });
        if (insideCall)
            *insideCall = *status != -1;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(*status != -1, 20000); }();
        return *status;
    }
    // A loopback port nothing listens on.
    static quint16 closedPort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    void init() {
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_platform.clearRequests();
        m_platform.script().clear();
    }
    void cleanupTestCase() { m_platform.stop(); }

    // Plain http (even to the loopback simulator, which serves http too), a URL without a host,
    // or no token: nothing reaches any server, and both requests complete on a later turn of
    // the event loop as failures.
    void refusedWithoutSending_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("token");
        QTest::newRow("http to loopback") << m_platform.httpUrl() << true;
        QTest::newRow("no host") << QUrl(u"https:///path"_s) << true;
        QTest::newRow("empty token") << m_platform.httpsUrl() << false;
    }
    void refusedWithoutSending() {
        QFETCH(QUrl, base);
        QFETCH(bool, token);
        if (!token)
            m_token.clear();
        auto client = sender(base);
        bool inside = true;
        const Fetched fetched = fetch(*client, u"call-1"_s, &inside);
        QVERIFY(!inside);
        QVERIFY(!fetched.ok);
        QVERIFY(fetched.body.isEmpty());
        inside = true;
        QCOMPARE(send(*client, u"call-1"_s, R"({"outcomeId":"sale"})", "k", &inside), 0);
        QVERIFY(!inside);
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // The call id is one path segment whatever it holds, and the base URL's own path is
    // replaced, not extended.
    void requestPath_data() {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("contextPath");
        QTest::newRow("plain") << QString() << u"call-7"_s << u"/api/agent/calls/call-7/context"_s;
        QTest::newRow("slash and blank") << QString() << u"a/b c"_s << u"/api/agent/calls/a%2Fb%20c/context"_s;
        QTest::newRow("at sign, query and unicode")
            << QString() << u"x@y?z#é"_s << u"/api/agent/calls/x%40y%3Fz%23%C3%A9/context"_s;
        QTest::newRow("unreserved kept") << QString() << u"A-z.0_~"_s << u"/api/agent/calls/A-z.0_~/context"_s;
        QTest::newRow("base path replaced") << u"/tenant/v9/"_s << u"c1"_s << u"/api/agent/calls/c1/context"_s;
    }
    void requestPath() {
        QFETCH(QString, basePath);
        QFETCH(QString, callId);
        QFETCH(QString, contextPath);
        QUrl base = m_platform.httpsUrl();
        base.setPath(basePath);
        auto client = sender(base);
        QVERIFY(fetch(*client, callId).ok);
        QCOMPARE(send(*client, callId, R"({"outcomeId":"sale"})", "key-path-" + callId.toUtf8().toHex()), 201);
        const auto requests = m_platform.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path, contextPath);
        QCOMPARE(requests.at(0).segments.value(3), callId);
        QCOMPARE(requests.at(1).path, QString(contextPath).replace(u"/api/agent/calls/"_s, u"/api/phone/v1/calls/"_s)
                                          .replace(u"/context"_s, u"/outcome"_s));
        QCOMPARE(requests.at(1).segments.value(4), callId);
    }

    // What the server gets: the bearer token of the moment, JSON accepted, and for the post the
    // body unchanged with its content type and the idempotency key as given.
    void requestHeadersAndBody() {
        auto client = sender();
        const QByteArray firstToken = m_token;
        QVERIFY(fetch(*client, u"call-h"_s).ok);
        const QByteArray body = R"({"outcomeId":"sale","notes":"r\u00e9ponse"})";
        const QByteArray key = "0f8fad5b-d9cb-469f-a165-70867728950e";
        m_token = m_platform.sessionTokenFor(u"agent2"_s);
        QVERIFY(m_token != firstToken);
        QCOMPARE(send(*client, u"call-h"_s, body, key), 201);
        const auto requests = m_platform.requests();
        QCOMPARE(requests.size(), 2);
        const sim::SimRequest &get = requests.at(0);
        const sim::SimRequest &post = requests.at(1);
        QCOMPARE(get.method, QByteArray("GET"));
        QVERIFY(get.secure);
        QCOMPARE(get.bearer(), firstToken);
        QCOMPARE(get.header("Accept"), QByteArray("application/json"));
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.bearer(), m_token);
        QCOMPARE(post.header("Accept"), QByteArray("application/json"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(post.header("Idempotency-Key"), key);
        QCOMPARE(post.body, body);
    }

    // The post gives the status as it is: delivered, conflicting, refused, redirected, or 0
    // without any HTTP reply.
    void postStatus_data() {
        QTest::addColumn<int>("scripted"); // -1: the simulator's own answer; -2: no server
        QTest::addColumn<int>("status");
        QTest::newRow("created") << -1 << 201;
        QTest::newRow("redirect not followed") << 302 << 302;
        QTest::newRow("bad request") << 400 << 400;
        QTest::newRow("unauthorised") << 401 << 401;
        QTest::newRow("server busy") << 503 << 503;
        QTest::newRow("connection refused") << -2 << 0;
    }
    void postStatus() {
        QFETCH(int, scripted);
        QFETCH(int, status);
        QUrl base = m_platform.httpsUrl();
        if (scripted == -2)
            base.setPort(closedPort());
        if (scripted == 302)
            m_platform.script().next("POST", u"/api/phone/v1/calls/*/outcome"_s,
                                     sim::SimAnswer::redirect(m_platform.httpsUrl().toString().toUtf8() + "/elsewhere"));
        else if (scripted > 0)
            m_platform.script().next("POST", u"/api/phone/v1/calls/*/outcome"_s,
                                     sim::SimAnswer::error(scripted, u"scripted"_s));
        auto client = sender(base);
        const QString callId = u"call-status-%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'-');
        QCOMPARE(send(*client, callId, R"({"outcomeId":"sale"})", callId.toUtf8()), status);
        if (scripted == 302)
            QCOMPARE(m_platform.requests().size(), 1); // the redirect was not followed
    }

    // A second outcome for a call under another key is a conflict the caller sees as 409; the
    // same key again is the same request, answered as before.
    void conflictAndReplay() {
        auto client = sender();
        QCOMPARE(send(*client, u"call-409"_s, R"({"outcomeId":"sale"})", "key-a"), 201);
        QCOMPARE(send(*client, u"call-409"_s, R"({"outcomeId":"sale"})", "key-a"), 201);
        QCOMPARE(send(*client, u"call-409"_s, R"({"outcomeId":"sale"})", "key-b"), 409);
    }

    // The fetch succeeds only for a 2xx; a redirect, an error or no server give (false, empty).
    void fetchStatus_data() {
        QTest::addColumn<int>("scripted");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << -1 << true;
        QTest::newRow("redirect") << 302 << false;
        QTest::newRow("not found") << 404 << false;
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("connection refused") << -2 << false;
    }
    void fetchStatus() {
        QFETCH(int, scripted);
        QFETCH(bool, ok);
        QUrl base = m_platform.httpsUrl();
        if (scripted == -2)
            base.setPort(closedPort());
        if (scripted == 302)
            m_platform.script().next("GET", u"/api/agent/calls/*/context"_s,
                                     sim::SimAnswer::redirect(m_platform.httpsUrl().toString().toUtf8() + "/x"));
        else if (scripted > 0)
            m_platform.script().next("GET", u"/api/agent/calls/*/context"_s,
                                     sim::SimAnswer::error(scripted, u"scripted"_s));
        auto client = sender(base);
        const Fetched fetched = fetch(*client, u"call-fetch"_s);
        QCOMPARE(fetched.ok, ok);
        if (!ok) {
            QVERIFY(fetched.body.isEmpty());
            return;
        }
        const OutcomeContext context = OutcomeContext::parse(fetched.body);
        QVERIFY(!context.outcomes.isEmpty()); // the demo world offers outcomes for every call
    }

    // A reply over 1 MiB is cut to its first 1048576 bytes, which then parse to nothing; one of
    // exactly that size arrives whole.
    void contextCut_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("exactly the limit") << qint64(1048576);
        QTest::newRow("over the limit") << qint64(1048576 + 70000);
    }
    void contextCut() {
        QFETCH(qint64, size);
        const QJsonArray outcomes{QJsonObject{{u"id"_s, u"sale"_s}, {u"label"_s, u"Sale"_s}}};
        const QByteArray big = sim::SimAnswer::paddedJson(QJsonObject{{u"outcomes"_s, outcomes}}, size);
        QCOMPARE(big.size(), size);
        m_platform.script().next("GET", u"/api/agent/calls/*/context"_s,
                                 sim::SimAnswer::bytes(200, "application/json", big));
        auto client = sender();
        const Fetched fetched = fetch(*client, u"call-big"_s);
        QVERIFY(fetched.ok);
        QCOMPARE(fetched.body.size(), qMin<qint64>(size, HttpOutcomeSender::kMaxContextBytes));
        QVERIFY(big.startsWith(fetched.body));
        QCOMPARE(OutcomeContext::parse(fetched.body).outcomes.size(), size > 1048576 ? 0 : 1);
    }

    // Destroying the client drops what it still owes: an answer on its way and a refusal queued
    // for the next loop turn never reach their completions.
    void destroyedClientCompletesNothing() {
        m_platform.script().delay("POST", u"/api/phone/v1/calls/*/outcome"_s, 500);
        m_platform.script().delay("GET", u"/api/agent/calls/*/context"_s, 1500);
        auto called = std::make_shared<int>(0);
        {
            // Gone before the loop turns that would have reported the refusals.
            auto refused = sender(m_platform.httpUrl());
            refused->send(u"call-gone"_s, "{}", "k", [called](int) { ++*called; });
            refused->fetch(u"call-gone"_s, [called](bool, const QByteArray &) { ++*called; });
        }
        {
            auto client = sender();
            client->send(u"call-gone"_s, R"({"outcomeId":"sale"})", "key-gone", [called](int) { ++*called; });
            client->fetch(u"call-gone"_s, [called](bool, const QByteArray &) { ++*called; });
            QTRY_COMPARE_WITH_TIMEOUT(m_platform.requests().size(), 2, 20000);
        }
        // A later request answered after the delayed ones were sent proves they had their chance.
        m_platform.script().delay("GET", u"/api/agent/calls/*/context"_s, 2000);
        auto later = sender();
        QVERIFY(fetch(*later, u"call-after"_s).ok);
        QCOMPARE(*called, 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpOutcomeSender)
#include "tst_HttpOutcomeSender.moc"
