#include "core/predial/HttpPreDialFetcher.h"
#include "sim/CallCentreService.h"
#include "sim/PlatformSim.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct Reply {
    int status = -1;
    QByteArray body;
    QString etag;
};
const QString ContextPath = u"/api/phone/v1/context"_s;
} // namespace

// The pre-dial client against the platform simulator over HTTPS on loopback: what travels
// (token, ETag, the number's encoding), what comes back (status, capped body, ETag), and the
// requests it must not send at all.
class TestHttpPreDialFetcher : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QByteArray m_token;

    std::unique_ptr<HttpPreDialFetcher> client(const QUrl &base, bool withToken = true) {
        const QByteArray token = withToken ? m_token : QByteArray();
        return std::make_unique<HttpPreDialFetcher>(base, [token] { return token; },
                                                    HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
    }
    // One fetch, waited for; the callback must not run inside fetch.
    Reply fetch(HttpPreDialFetcher &fetcher, const QString &number, const QString &etag = {}) {
        Reply reply;
        bool inside = true;
        bool calledInside = false;
        fetcher.fetch(number, etag, [&](int status, const QByteArray &body, const QString &tag) {
            calledInside = inside;
            reply = {status, body, tag};
        });
        inside = false;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.status >= 0, 20000); }();
        [&] { QVERIFY(!calledInside); }();
        return reply;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        QVERIFY(!m_token.isEmpty());
        m_platform.world().contexts.insert(u"+33612345678"_s, QJsonObject{{u"dnc"_s, true}});
    }
    void init() {
        m_platform.clearRequests();
        m_platform.script().clear();
    }
    void cleanupTestCase() { m_platform.stop(); }

    // 200 with an ETag, then the same ETag sent back gets a 304 without a body.
    void etagThenNotModified() {
        auto fetcher = client(m_platform.httpsUrl());
        const Reply first = fetch(*fetcher, u"+33612345678"_s);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray(R"({"dnc":true})"));
        QCOMPARE(first.etag.toLatin1(), sim::CallCentreService::entityTag(first.body));
        const Reply second = fetch(*fetcher, u"+33612345678"_s, first.etag);
        QCOMPARE(second.status, 304);
        QVERIFY(second.body.isEmpty());
        const auto requests = m_platform.requestsTo(ContextPath);
        QCOMPARE(requests.size(), 2);
        QVERIFY(!requests.at(0).hasHeader("If-None-Match"));
        QCOMPARE(requests.at(1).header("If-None-Match"), first.etag.toLatin1());
        QCOMPARE(requests.at(1).header("Authorization"), "Bearer " + m_token);
        QCOMPARE(requests.at(1).header("Accept"), QByteArray("application/json"));
        QVERIFY(requests.at(1).secure);
    }

    // The number arrives as it was given: "+" and reserved bytes percent-encoded, so the server
    // reads neither a blank nor another key.
    void numberEncoding_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("plus") << u"+33612345678"_s << QByteArray("number=%2B33612345678");
        QTest::newRow("reserved bytes") << u"+1&x=2;#/?"_s << QByteArray("number=%2B1%26x%3D2%3B%23%2F%3F");
        QTest::newRow("blank and non-ASCII") << u"1 é"_s << QByteArray("number=1%20%C3%A9");
        QTest::newRow("unreserved kept") << u"a-._~9"_s << QByteArray("number=a-._~9");
    }
    void numberEncoding() {
        QFETCH(QString, number);
        QFETCH(QByteArray, query);
        // A base path of its own does not survive.
        QUrl base = m_platform.httpsUrl();
        base.setPath(u"/tenant/x"_s);
        auto fetcher = client(base);
        QCOMPARE(fetcher->urlFor(number).query(QUrl::FullyEncoded).toLatin1(), query);
        QCOMPARE(fetcher->urlFor(number).path(), ContextPath);
        fetch(*fetcher, number);
        const auto requests = m_platform.requestsTo(ContextPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).query.queryItemValue(u"number"_s, QUrl::FullyDecoded), number);
        QCOMPARE(requests.at(0).query.queryItems().size(), 1);
    }

    // A reply longer than the parser takes reaches the callback cut one byte past its limit.
    void longReplyCut() {
        const QByteArray big = sim::SimAnswer::paddedJson(QJsonObject{{u"dnc"_s, false}}, 70000);
        QCOMPARE(big.size(), 70000);
        m_platform.script().next("GET", ContextPath, sim::SimAnswer::bytes(200, "application/json", big));
        auto fetcher = client(m_platform.httpsUrl());
        const Reply reply = fetch(*fetcher, u"+33612345678"_s);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.size(), HttpPreDialFetcher::MaxBodyRead);
        QCOMPARE(reply.body, big.left(65537));
    }

    // Statuses that carry no context come back with an empty body; a redirect is not followed.
    void statusWithoutBody_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("redirect") << 302;
        QTest::newRow("unavailable") << 503;
        QTest::newRow("unauthorised") << 401;
    }
    void statusWithoutBody() {
        QFETCH(int, status);
        m_platform.script().next("GET", ContextPath,
                                 status == 302 ? sim::SimAnswer::redirect(m_platform.httpsUrl().toString().toLatin1() + "/elsewhere")
                                               : sim::SimAnswer::error(status, u"nope"_s));
        auto fetcher = client(m_platform.httpsUrl());
        const Reply reply = fetch(*fetcher, u"+33612345678"_s);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(m_platform.requests().size(), 1);
    }

    // Refused before sending: nothing reaches the platform and the callback comes on a later
    // turn of the loop with status 0.
    void refusedWithNothingSent_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("http") << u"http"_s;
        QTest::newRow("no token") << u"token"_s;
        QTest::newRow("empty number") << u"number"_s;
        QTest::newRow("no host") << u"host"_s;
    }
    void refusedWithNothingSent() {
        QFETCH(QString, why);
        QUrl base = why == u"http"_s ? m_platform.httpUrl() : m_platform.httpsUrl();
        if (why == u"host"_s)
            base = QUrl(u"https:///path"_s);
        auto fetcher = client(base, why != u"token"_s);
        const Reply reply = fetch(*fetcher, why == u"number"_s ? QString() : u"+33612345678"_s);
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(reply.etag.isEmpty());
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // A client destroyed with a request in flight never calls back.
    void destroyedClientDropsCallback() {
        m_platform.script().delay("GET", ContextPath, 500);
        auto fetcher = client(m_platform.httpsUrl());
        bool called = false;
        fetcher->fetch(u"+33612345678"_s, {}, [&](int, const QByteArray &, const QString &) { called = true; });
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requests().size(), 1, 20000);
        fetcher.reset();
        // A later request answered after the first one's answer was due: by then the dropped
        // callback would have run.
        m_platform.script().delay("GET", ContextPath, 1500);
        auto other = client(m_platform.httpsUrl());
        QCOMPARE(fetch(*other, u"+33612345678"_s).status, 200);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestHttpPreDialFetcher)
#include "tst_HttpPreDialFetcher.moc"
