#include "tool/network/NetworkTeardown.h"
#include "tool/network/PlatformHttpClient.h"
#include "tool/network/PlatformReply.h"
#include "sim/PlatformSim.h"

#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// The shared client against the simulated platform over HTTPS (its CA handed to the client).
class TestPlatformHttpClient : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    const QString m_path = u"/api/phone/v1/me/stats"_s;

    std::unique_ptr<PlatformHttpClient> client(const QUrl &base = {}) {
        auto made = std::make_unique<PlatformHttpClient>(base.isEmpty() ? m_platform.httpsUrl() : base,
                                                         [] { return QByteArray("token"); });
        made->setCaCertificates(m_platform.caCertificates());
        made->setTransferTimeoutMs(20000);
        return made;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
    }

    // A client that goes while its request is unanswered (an application closed during a fetch)
    // aborts it: no answer handler runs into the owner that is going.
    void requestInFlightGoesWithTheClient() {
        m_platform.script().delay("GET", m_path, 60000);
        auto owner = client();
        int answered = 0;
        owner->send("GET", m_path, {}, nullptr, [&answered](bool, int, const QJsonObject &) { ++answered; });
        QCOMPARE(owner->pendingRequests(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(m_path).size(), 1, 20000);
        owner.reset();
        QCoreApplication::processEvents();
        QCOMPARE(answered, 0);
    }

    // The application's shutdown cuts a request still unanswered: no answer handler runs, the
    // request no longer counts as pending (what a shutdown waits for), and a later request is
    // sent and answered as before.
    void requestCutByTheShutdownEnds() {
        m_platform.script().delay("GET", m_path, 60000);
        auto owner = client();
        int answered = 0;
        owner->send("GET", m_path, {}, nullptr, [&answered](bool, int, const QJsonObject &) { ++answered; });
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(m_path).size(), 1, 20000);
        NetworkTeardown::endAll();
        QCOMPARE(owner->pendingRequests(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(answered, 0);

        m_platform.script().clear();
        m_platform.script().next("GET", m_path, sim::SimAnswer::json(200, QJsonObject{{u"a"_s, 1}}));
        bool ok = false;
        owner->send("GET", m_path, {}, nullptr, [&](bool success, int, const QJsonObject &) {
            ++answered;
            ok = success;
        });
        QCOMPARE(owner->pendingRequests(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QVERIFY(ok);
        QCOMPARE(owner->pendingRequests(), 0);
    }

    // The client that stays: an answer that never comes ends with the transfer timeout, once.
    void unansweredRequestTimesOut() {
        m_platform.script().delay("GET", m_path, 60000);
        auto owner = client();
        owner->setTransferTimeoutMs(300);
        int answered = 0;
        int status = -1;
        owner->send("GET", m_path, {}, nullptr, [&](bool ok, int code, const QJsonObject &) {
            ++answered;
            status = ok ? code : 0;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QCOMPARE(status, 0);
        QCOMPARE(owner->pendingRequests(), 0);
    }

    // A body past the size limit is refused whole, whether its length is announced or only
    // seen as it arrives (a server that streams without end would otherwise fill the memory);
    // one just within it is taken.
    void bodyPastTheLimitIsRefused_data() {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("taken");
        QTest::newRow("announced, one byte past the limit") << PlatformReply::MaxBodyBytes + 1 << true << false;
        QTest::newRow("streamed, past the limit") << 4 * PlatformReply::MaxBodyBytes << false << false;
        QTest::newRow("streamed, at the limit") << PlatformReply::MaxBodyBytes << false << true;
        QTest::newRow("announced, at the limit") << PlatformReply::MaxBodyBytes << true << true;
    }
    void bodyPastTheLimitIsRefused() {
        QFETCH(qsizetype, bytes);
        QFETCH(bool, withLength);
        QFETCH(bool, taken);
        sim::SimAnswer answer = sim::SimAnswer::bytes(
            200, "application/json", sim::SimAnswer::paddedJson(QJsonObject{{u"a"_s, 1}}, bytes));
        answer.noContentLength = !withLength;
        m_platform.script().next("GET", m_path, answer);
        auto owner = client();
        int answered = 0;
        bool ok = false;
        QJsonObject body;
        owner->send("GET", m_path, {}, nullptr, [&](bool success, int, const QJsonObject &object) {
            ++answered;
            ok = success;
            body = object;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QCOMPARE(ok, taken);
        QCOMPARE(body.isEmpty(), !taken);
        QCOMPARE(owner->pendingRequests(), 0);
    }

    // Only https with a host is reached: the token and the body never go out in the clear or
    // to a bare path; the refusal comes from the event loop, never from inside the call.
    void onlyHttpsIsReached_data() {
        QTest::addColumn<QUrl>("base");
        QTest::newRow("http to loopback") << m_platform.httpUrl();
        QTest::newRow("ftp") << QUrl(u"ftp://127.0.0.1/"_s);
        QTest::newRow("no host") << QUrl(u"https:///api"_s);
        QTest::newRow("empty") << QUrl();
    }
    void onlyHttpsIsReached() {
        QFETCH(QUrl, base);
        PlatformHttpClient owner(base, [] { return QByteArray("token"); });
        int answered = 0;
        int status = -1;
        const QJsonObject body{{u"x"_s, 1}};
        owner.send("POST", m_path, {}, &body, [&](bool ok, int code, const QJsonObject &) {
            ++answered;
            status = ok ? 1 : code;
        });
        QCOMPARE(answered, 0);
        QTRY_COMPARE(answered, 1);
        QCOMPARE(status, 0);
        QCOMPARE(m_platform.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlatformHttpClient)
#include "tst_PlatformHttpClient.moc"
