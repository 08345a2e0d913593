// The update fetcher against the simulated update server over HTTPS on 127.0.0.1: https only at
// every hop, the envelope and package bounds, size and digest checks that never leave a partial
// package behind, time limits, cancel, and the request's no-cache form.
#include "core/update/HttpUpdateFetcher.h"
#include "sim/PlatformSim.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The callbacks write here through a reference, so it has to live until they have run. Calls are
// counted, not flagged: an answer given twice before the check shows as 2 and fails the comparison
// with 1.
struct ManifestResult {
    int calls = 0;
    bool ok = false;
    QByteArray body;
    QString error;
};
// The received byte counts are kept in the order they were reported, so a test can look at the
// last one or see whether the list still grows.
struct DownloadResult {
    int calls = 0;
    bool ok = false;
    QString error;
    QList<qint64> progress;
};
} // namespace

// Each test builds its own fetcher and points it at the one simulator that initTestCase() starts.
// A test first scripts an answer for a path if it needs a special one, then starts the request,
// and then lets the event loop run until the callback has counted itself. The simulator's request
// log then shows what really went over the wire.
class TestHttpUpdateFetcher : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QTemporaryDir m_dir;
    // Not reset between rows, so every download gets a folder of its own (pkg1, pkg2 and so on)
    // and the file counts at the end of a test see that row's files alone.
    int m_row = 0;

    // Without the simulator's own certificate authority the TLS handshake fails, as
    // untrustedServer() shows; tests that expect an answer start from these options.
    HttpUpdateFetcher::Options trusting() const {
        HttpUpdateFetcher::Options options;
        options.extraCaCertificates = m_sim.caCertificates();
        return options;
    }
    // Swaps the path alone; scheme, host and port stay those of the running simulator.
    QUrl url(const QString &path) const {
        QUrl u = m_sim.httpsUrl();
        u.setPath(path);
        return u;
    }
    QUrl packageUrl() const { return url(m_sim.updatePackagePath(u"beta"_s)); }
    QByteArray package() const { return m_sim.updatePackage(u"beta"_s); }
    QByteArray packageDigest() const {
        return QCryptographicHash::hash(package(), QCryptographicHash::Sha256).toHex();
    }
    // Makes up the name but not the folder: a test that wants a file there beforehand has to call
    // mkpath() first.
    QString nextPath() { return m_dir.filePath(u"pkg%1/RururarEzov-update-x.exe"_s.arg(++m_row)); }

    // Returns before the answer is there; the caller waits on result.calls.
    static void fetch(HttpUpdateFetcher &fetcher, const QUrl &target, ManifestResult &result) {
        fetcher.fetchManifest(target, [&result](bool ok, const QByteArray &body, const QString &error) {
            ++result.calls;
            result.ok = ok;
            result.body = body;
            result.error = error;
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The package comes out 70000 bytes long. The rows of download_data() spell out 69999 and
        // 70001 in their error texts, so a change of size here has to be made there too.
        m_sim.world().releases.insert(u"beta"_s, sim::PlatformWorld::Release{u"6.4.0"_s, {}, 3, false, u"notes"_s, 70000, 24});
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    }
    // Qt Test runs this before every data row as well, so scripted answers do not leak into the
    // next row and the checks for an empty request log count that row alone.
    void init() {
        m_sim.script().clear();
        m_sim.clearRequests();
    }

    void manifest() {
        HttpUpdateFetcher fetcher(trusting());
        ManifestResult result;
        fetcher.fetchManifest(url(u"/phone/beta/latest.json"_s), [&result](bool ok, const QByteArray &body, const QString &error) {
            ++result.calls;
            result.ok = ok;
            result.body = body;
            result.error = error;
        });
        QTRY_COMPARE(result.calls, 1);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());
        QVERIFY(result.body.contains("\"signature\""));
        const QList<sim::SimRequest> requests = m_sim.requestsTo(u"/phone/beta/latest.json"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Cache-Control"), QByteArray("no-cache"));
        QVERIFY(requests.first().secure);
    }

    // A row's rule picks the answer that manifestFailures() scripts for the path. With rule 0
    // nothing is scripted and the simulator answers by itself: there is no release named nightly,
    // which gives the 404.
    void manifestFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rule");  // 0 none, 1 redirect to http, 2 redirect loop, 3 oversize, 4 empty 204
        QTest::addColumn<QString>("error");  // empty: any text of the network library
        QTest::newRow("redirect to http") << u"/phone/moved"_s << 1 << u"refused redirect to a non-https URL"_s;
        QTest::newRow("six redirects") << u"/phone/loop"_s << 2 << QString();
        QTest::newRow("131073 bytes") << u"/phone/big"_s << 3 << u"manifest larger than 131072 bytes"_s;
        QTest::newRow("204") << u"/phone/none"_s << 4 << u"HTTP status 204"_s;
        QTest::newRow("404") << u"/phone/nightly/latest.json"_s << 0 << QString();
    }
    void manifestFailures() {
        QFETCH(QString, path);
        QFETCH(int, rule);
        QFETCH(QString, error);
        // The redirect leads to a manifest that exists, so following it would leave a request in
        // the log for the check at the end.
        QUrl http = m_sim.httpUrl();
        http.setPath(u"/phone/beta/latest.json"_s);
        if (rule == 1)
            m_sim.script().always("GET", path, sim::SimAnswer::redirect(http.toEncoded()));
        // The paths run from loop0, which sends to loop1, up to loop7, which sends to loop8. The
        // first request plus five followed redirects reach loop5, which makes six requests; loop6
        // would be the sixth redirect.
        if (rule == 2) {
            // A chain of redirects, each to the next path.
            for (int i = 0; i < 8; ++i)
                m_sim.script().always("GET", path + QString::number(i),
                                      sim::SimAnswer::redirect(url(path + QString::number(i + 1)).toEncoded()));
            // The bare path has no scripted answer, so the fetch has to start at /phone/loop0.
            path += u'0';
        }
        // One byte more than the 131072 that the error text names as the limit.
        if (rule == 3)
            m_sim.script().always("GET", path, sim::SimAnswer::bytes(200, "application/json", QByteArray(131073, 'x')));
        // A success status without a body still has to be reported as a failure, with the status
        // in the text.
        if (rule == 4)
            m_sim.script().always("GET", path, sim::SimAnswer::empty(204));
        HttpUpdateFetcher fetcher(trusting());
        ManifestResult result;
        fetch(fetcher, url(path), result);
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.ok);
        QVERIFY(result.body.isEmpty());
        // Fixed texts are compared word for word. The 404 row has to carry the network library's
        // own message, so a text that starts with the fetcher's "HTTP status" fails it; the
        // redirect chain may end with either kind.
        if (!error.isEmpty())
            QCOMPARE(result.error, error);
        else if (rule == 2)
            // Qt ends a chain past the redirect limit with a reply that is not the answer.
            QVERIFY(!result.error.isEmpty());
        else
            QVERIFY2(!result.error.isEmpty() && !result.error.startsWith(u"HTTP status"_s), qPrintable(result.error));
        if (rule == 2) {
            // The chain is not followed past the limit of five redirects.
            QVERIFY(m_sim.requests().size() <= 6);
            QVERIFY(m_sim.requestsTo(u"/phone/loop6"_s).isEmpty());
        }
        // The first request of this row goes to /phone/moved, so a request for the manifest path
        // could come from nothing but the followed redirect.
        if (rule == 1)
            QVERIFY(m_sim.requestsTo(u"/phone/beta/latest.json"_s).isEmpty());
    }

    void refusedUrlsAnswerLater() {
        HttpUpdateFetcher fetcher(trusting());
        QUrl http = m_sim.httpUrl();
        http.setPath(u"/phone/beta/latest.json"_s);
        ManifestResult result;
        fetch(fetcher, http, result);
        QCOMPARE(result.calls, 0);  // not inside the call
        QTRY_COMPARE(result.calls, 1);
        QCOMPARE(result.error, u"refused: not an https URL"_s);
        // The refusal is decided from the URL alone, before a connection is made.
        QVERIFY(m_sim.requests().isEmpty());
    }

    void untrustedServer() {
        HttpUpdateFetcher fetcher;  // the system's authorities only
        ManifestResult result;
        fetch(fetcher, url(u"/phone/beta/latest.json"_s), result);
        QTRY_COMPARE(result.calls, 1);
        QVERIFY(!result.ok);
        // The wording comes from the TLS and network libraries, so the test asks for some text and
        // not for a certain one.
        QVERIFY(!result.error.isEmpty());
    }

    void manifestTimeLimit() {
        HttpUpdateFetcher::Options options = trusting();
        options.manifestTimeoutMs = 100;
        // The lambda is called on the spot: the delay has to be set on a finished answer before it
        // is handed to the script.
        m_sim.script().next("GET", u"/phone/slow"_s, [] {
            sim::SimAnswer answer = sim::SimAnswer::bytes(200, "application/json", "{}");
            answer.delayMs = 30000;
            return answer;
        }());
        HttpUpdateFetcher fetcher(options);
        ManifestResult result;
        fetch(fetcher, url(u"/phone/slow"_s), result);
        // The wait of 20 s is shorter than the answer's delay of 30 s, so a callback seen here
        // cannot come from the answer itself.
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 20000);
        QCOMPARE(result.error, u"manifest download timed out"_s);
    }

    void download_data() {
        QTest::addColumn<int>("sizeDelta");     // declared size minus the real one
        QTest::addColumn<bool>("wrongDigest");
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<QString>("error");     // empty: success
        QTest::newRow("good") << 0 << false << false << QString();
        // The digest is compared without regard to case.
        QTest::newRow("upper-case digest") << 0 << false << true << QString();
        QTest::newRow("one byte longer than declared") << -1 << false << false
                                                       << u"download is larger than the declared 69999 bytes"_s;
        QTest::newRow("one byte shorter than declared") << 1 << false << false
                                                        << u"download size 70000 differs from the declared 70001"_s;
        QTest::newRow("wrong digest") << 0 << true << false << u"SHA-256 of the download does not match the manifest"_s;
    }
    void download() {
        QFETCH(int, sizeDelta);
        QFETCH(bool, wrongDigest);
        QFETCH(bool, upperCase);
        QFETCH(QString, error);
        const QString path = nextPath();
        // A file already at the path goes when the download starts.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // With old content in place, a failed row that finds a file at the path has either kept
        // this one or left a partial package; both count as failure.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Right length and valid hex digits, so the row gets as far as comparing the digest with
        // the downloaded bytes.
        QByteArray digest = wrongDigest ? QByteArray(64, 'a') : packageDigest();
        if (upperCase)
            digest = digest.toUpper();
        // With -1 the declared size is 69999 and the 70000 bytes overrun it; with 1 it is 70001
        // and the transfer ends a byte short.
        const qint64 declared = package().size() + sizeDelta;
        HttpUpdateFetcher fetcher(trusting());
        DownloadResult result;
        fetcher.download(
            packageUrl(), path, digest, declared, [&result](qint64 received, qint64) { result.progress << received; },
            [&result](bool ok, const QString &text) {
                ++result.calls;
                result.ok = ok;
                result.error = text;
            });
        QTRY_COMPARE(result.calls, 1);
        QCOMPARE(result.error, error);
        QCOMPARE(result.ok, error.isEmpty());
        if (error.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), package());
            QVERIFY(!result.progress.isEmpty());
            QCOMPARE(result.progress.last(), package().size());
        } else {
            QVERIFY(!QFile::exists(path));
        }
        // No temporary file stays beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), error.isEmpty() ? 1 : 0);
    }

    void downloadRefusals_data() {
        QTest::addColumn<bool>("http");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("size 0") << false << qint64(0) << u"invalid expected size"_s;
        // The size is a valid one, so the scheme is the sole reason to refuse.
        QTest::newRow("http") << true << qint64(10) << u"refused: not an https URL"_s;
    }
    // Unlike in download(), the old file has to survive: a refused call must not clear the path
    // first.
    void downloadRefusals() {
        QFETCH(bool, http);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QString path = nextPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QUrl target = packageUrl();
        if (http)
            target.setScheme(u"http"_s);
        HttpUpdateFetcher fetcher(trusting());
        DownloadResult result;
        fetcher.download(target, path, packageDigest(), size, {}, [&result](bool ok, const QString &text) {
            ++result.calls;
            result.ok = ok;
            result.error = text;
        });
        QCOMPARE(result.calls, 0);
        QTRY_COMPARE(result.calls, 1);
        QCOMPARE(result.error, error);
        // Untouched: nothing was requested.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QVERIFY(m_sim.requests().isEmpty());
    }

    // The package would need 700 pieces of 100 bytes, 50 ms apart, about 35 s. Data keeps arriving
    // well within the 300 ms, so the limit has to cover the whole transfer and not just a silent
    // connection.
    void downloadTimeLimit() {
        HttpUpdateFetcher::Options options = trusting();
        options.downloadTimeoutMs = 300;
        sim::SimAnswer trickle = sim::SimAnswer::bytes(200, "application/octet-stream", package());
        trickle.trickleBytes = 100;
        trickle.trickleIntervalMs = 50;
        m_sim.script().next("GET", m_sim.updatePackagePath(u"beta"_s), trickle);
        const QString path = nextPath();
        HttpUpdateFetcher fetcher(options);
        DownloadResult result;
        fetcher.download(packageUrl(), path, packageDigest(), package().size(), {}, [&result](bool ok, const QString &text) {
            ++result.calls;
            result.ok = ok;
            result.error = text;
        });
        // Longer than the 35 s of a full transfer, so a fetcher that ignored its limit would still
        // call back and then fail on the text.
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 60000);
        QCOMPARE(result.error, u"download timed out"_s);
        QVERIFY(!QFile::exists(path));
    }

    void cancelDuringDownload() {
        sim::SimAnswer trickle = sim::SimAnswer::bytes(200, "application/octet-stream", package());
        trickle.trickleBytes = 1000;
        trickle.trickleIntervalMs = 50;
        // 70 pieces of 1000 bytes, 50 ms apart, take about 3.5 s, which leaves plenty still to
        // come when cancel() strikes.
        m_sim.script().next("GET", m_sim.updatePackagePath(u"beta"_s), trickle);
        const QString path = nextPath();
        HttpUpdateFetcher fetcher(trusting());
        DownloadResult result;
        fetcher.download(
            packageUrl(), path, packageDigest(), package().size(),
            [&result](qint64 received, qint64) { result.progress << received; },
            [&result](bool ok, const QString &text) {
                ++result.calls;
                result.ok = ok;
                result.error = text;
            });
        // Cancelling before the first bytes would not test a transfer that is under way.
        QTRY_VERIFY(!result.progress.isEmpty());
        fetcher.cancel();
        const qsizetype seen = result.progress.size();
        // The server goes on trickling for a while; nothing more may arrive.
        QTest::qWait(300);
        // A cancelled download is not reported as a failure either: the finish callback stays
        // silent.
        QCOMPARE(result.calls, 0);
        QCOMPARE(result.progress.size(), seen);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestHttpUpdateFetcher)
#include "tst_HttpUpdateFetcher.moc"
