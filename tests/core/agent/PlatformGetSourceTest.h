// The rules every platform GET source keeps, run against the simulated platform over HTTPS:
// the token goes only to an https address, every failure reaches the caller as (false, empty)
// from the event loop, and the URL keeps the base's own path as prefix. A source's own test
// derives from this, names its path and source, and checks that the reply reads as its figures.
#pragma once

#include "core/agent/PlatformGetSource.h"
#include "sim/PlatformSim.h"

#include <QtTest>

#include <memory>

class PlatformGetSourceTest : public QObject {
    Q_OBJECT

protected:
    sim::PlatformSim m_platform;
    QByteArray m_token;

    explicit PlatformGetSourceTest(const QString &path) : m_path(path) {}

    PlatformGetSource::Options options() const { return {m_platform.caCertificates(), 10000}; }
    PlatformGetSource::TokenFunction tokenFunction() {
        return [this] { return m_token; };
    }
    // The source under test on the base, and its fetch (the source's own override).
    virtual std::unique_ptr<PlatformGetSource> source(const QUrl &base) = 0;
    virtual void fetchFrom(PlatformGetSource &s, PlatformGetSource::FetchCallback callback) = 0;
    // The source's own URL for the base.
    virtual QUrl urlFor(const QUrl &base) = 0;
    // Whether a successful reply reads as the source's figures.
    virtual bool readsAsFigures(const QByteArray &body) = 0;

    struct Result {
        bool done = false;
        bool ok = false;
        QByteArray body;
        bool calledInside = false;
    };
    // One fetch to its end, noting whether the callback ran inside fetch.
    Result fetch(PlatformGetSource &s) {
        auto result = std::make_shared<Result>();
        bool inside = true;
        fetchFrom(s, [result, &inside](bool ok, const QByteArray &body) {
            result->calledInside = inside;
            result->done = true;
            result->ok = ok;
            result->body = body;
        });
        inside = false;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result->done, 30000); }();
        return *result;
    }

private:
    const QString m_path;

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    void init() {
        m_token = m_platform.sessionTokenFor(u"agent1"_qs);
        m_platform.script().clear();
        m_platform.clearRequests();
    }
    void cleanupTestCase() { m_platform.stop(); }

    // The demo agent's reply arrives whole and reads as the source's figures, with the bearer token.
    void fetchesTheFigures() {
        auto s = source(m_platform.httpsUrl());
        const Result r = fetch(*s);
        QVERIFY(r.ok);
        QVERIFY(!r.calledInside);
        QVERIFY(readsAsFigures(r.body));
        const auto sent = m_platform.requestsTo(m_path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).header("authorization"), "Bearer " + m_token);
        QCOMPARE(sent.at(0).header("accept"), "application/json");
    }

    // Failures of the platform and of the transfer: (false, empty), and the error body is
    // never handed on. A slow answer still arrives.
    void failures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("503") << 0 << false;
        QTest::newRow("delayed") << 1 << true;
        QTest::newRow("reply of 1 MiB and more") << 2 << false;
        QTest::newRow("redirect") << 4 << false;
    }
    void failures() {
        QFETCH(int, kind);
        QFETCH(bool, ok);
        switch (kind) {
        case 0:
            m_platform.script().next("GET", m_path, sim::SimAnswer::error(503, u"busy"_qs, u"try later"_qs));
            break;
        case 1:
            m_platform.script().delay("GET", m_path, 1500);
            break;
        case 2:
            m_platform.script().next("GET", m_path,
                                     sim::SimAnswer::bytes(200, "application/json",
                                                           sim::SimAnswer::paddedJson({{u"calls"_qs, 3}}, 1048577)));
            break;
        case 4:
            m_platform.script().next("GET", m_path, sim::SimAnswer::redirect("https://127.0.0.1:9/elsewhere", 301));
            break;
        }
        auto s = source(m_platform.httpsUrl());
        const Result r = fetch(*s);
        QCOMPARE(r.ok, ok);
        QVERIFY(!r.calledInside);
        if (!ok)
            QVERIFY(r.body.isEmpty());
    }

    // Addresses a token never goes to, and no session: nothing is sent, and the answer still
    // comes later from the event loop.
    void refusedSendsNothing_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("token");
        QTest::newRow("http to the simulator") << m_platform.httpUrl() << true;
        QTest::newRow("http to localhost") << QUrl(u"http://LOCALHOST:%1"_qs.arg(m_platform.httpPort())) << true;
        QTest::newRow("ftp") << QUrl(u"ftp://127.0.0.1:%1"_qs.arg(m_platform.httpPort())) << true;
        QTest::newRow("no host") << QUrl(u"https:///api"_qs) << true;
        QTest::newRow("no token") << m_platform.httpsUrl() << false;
    }
    void refusedSendsNothing() {
        QFETCH(QUrl, base);
        QFETCH(bool, token);
        if (!token)
            m_token.clear();
        auto s = source(base);
        const Result r = fetch(*s);
        QVERIFY(!r.ok);
        QVERIFY(!r.calledInside);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // A source destroyed with a reply in flight calls nobody.
    void destroyedSourceCallsNobody() {
        m_platform.script().delay("GET", m_path, 500);
        bool called = false;
        {
            auto s = source(m_platform.httpsUrl());
            fetchFrom(*s, [&called](bool, const QByteArray &) { called = true; });
            QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(m_path).size(), 1, 30000);
        }
        {
            auto s = source(QUrl(u"http://127.0.0.1:9"_qs));
            fetchFrom(*s, [&called](bool, const QByteArray &) { called = true; });
        }
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void urlUnderTheBase_data() {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("no path") << QUrl(u"https://p.example"_qs) << QUrl(u"https://p.example"_qs + m_path);
        QTest::newRow("root") << QUrl(u"https://p.example/"_qs) << QUrl(u"https://p.example"_qs + m_path);
        QTest::newRow("prefix") << QUrl(u"https://p.example/tenant"_qs)
                                << QUrl(u"https://p.example/tenant"_qs + m_path);
        QTest::newRow("prefix slash") << QUrl(u"https://p.example:8443/tenant/"_qs)
                                      << QUrl(u"https://p.example:8443/tenant"_qs + m_path);
        QTest::newRow("query and fragment") << QUrl(u"https://p.example/t?x=1#f"_qs)
                                            << QUrl(u"https://p.example/t"_qs + m_path + u"?x=1#f"_qs);
    }
    void urlUnderTheBase() {
        QFETCH(QUrl, base);
        QFETCH(QUrl, url);
        QCOMPARE(urlFor(base), url);
    }
};
