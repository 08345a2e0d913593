#include "core/agent/HttpLineDetailsSource.h"
#include "core/agent/LineDetailsCore.h"
#include "sim/PlatformSim.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The line details against the simulated platform over HTTPS: fetched for the bound line, kept
// in an owner-only cache that shows them at once for the same line only, and kept on screen
// when a fetch fails.
class TestLineDetailsCore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QByteArray m_token;

    std::unique_ptr<HttpLineDetailsSource> source() {
        auto s = std::make_unique<HttpLineDetailsSource>(m_platform.httpsUrl(), [this] { return m_token; });
        s->setCaCertificates(m_platform.caCertificates());
        return s;
    }
    LineDetailsCore::Options options() const { return {m_dir.filePath(u"line-details.json"_s), QString()}; }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
    }
    void cleanupTestCase() { m_platform.stop(); }

    void cachedForTheSameLineOnly() {
        auto s = source();
        {
            LineDetailsCore details(s.get(), options());
            details.refresh(); // no line: nothing asked
            details.setIdentity(u"agent1@example.org"_s);
            QVERIFY(details.details().isEmpty());
            details.refresh();
            QTRY_VERIFY_WITH_TIMEOUT(!details.details().isEmpty(), 20000);
            QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/me/line"_s).size(), 1);
        }
        const QString file = options().cachePath;
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & 0x0077, QFileDevice::Permissions());
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The file names the line by its hash only.
        QVERIFY(!raw.readAll().contains("agent1@example.org"));

        LineDetailsCore again(s.get(), options());
        again.setIdentity(u"agent1@example.org"_s);
        QVERIFY(!again.details().isEmpty());
        const QVariantMap shown = again.details();
        // A failed fetch keeps what is shown.
        m_platform.script().next("GET", u"/api/phone/v1/me/line"_s, sim::SimAnswer::error(503, u"busy"_s));
        again.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/phone/v1/me/line"_s).size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(s->pendingRequests(), 0, 20000);
        QCOMPARE(again.details(), shown);

        LineDetailsCore other(s.get(), options());
        other.setIdentity(u"agent2@example.org"_s);
        QVERIFY(other.details().isEmpty());
        other.setIdentity(QString());
        QVERIFY(other.details().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLineDetailsCore)
#include "tst_LineDetailsCore.moc"
