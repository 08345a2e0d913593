// Downloads from the platform simulator over loopback HTTPS: names, collisions, checksums, the
// size cap with and without a Content-Length, redirects, errors and stalls; nothing but the
// finished file is ever left in the folder.
#include "sim/PlatformSim.h"
#include "tool/file/FileDownloader.h"

#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(sim::SimAnswer)

using namespace Qt::StringLiterals;

class TestFileDownloader : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;

    QUrl url(const QString &path) const { return QUrl(m_sim.httpsUrl().toString() + path); }
    void serve(const QString &path, const QByteArray &body, int times = -1) {
        m_sim.script().add("GET", path, sim::SimAnswer::bytes(200, "application/octet-stream", body), times);
    }
    QStringList folder() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // Runs one download to its end; the path it finished with, empty when it failed.
    QString run(FileDownloader &downloader) {
        QSignalSpy finished(&downloader, &FileDownloader::downloadFinished);
        QSignalSpy failed(&downloader, &FileDownloader::downloadFailed);
        downloader.download();
        if (!QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 60000))
            return u"<no end>"_s;
        if (finished.count() + failed.count() != 1 || downloader.isDownloading())
            return u"<more than one end>"_s;
        return finished.isEmpty() ? QString() : finished.first().first().toString();
    }
    std::unique_ptr<FileDownloader> downloader(const QString &path) {
        auto d = std::make_unique<FileDownloader>();
        d->setUrl(url(path));
        d->setDownloadFolder(m_dir->path());
        return d;
    }

private slots:
    void initTestCase() {
        sim::PlatformSim::Options options;
        options.resolver = false;
        options.http = false;
        QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    void init() {
        m_sim.script().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // The name the file gets: the URL's last segment when it is a bare name.
    void names_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"/files/codec.bz2"_s << u"codec.bz2"_s;
        QTest::newRow("folder") << u"/files/"_s << u"download"_s;
        QTest::newRow("encoded parent") << u"/files/a%2F.."_s << u"download"_s;
        QTest::newRow("encoded dot") << u"/files/%2E"_s << u"download"_s;
        QTest::newRow("encoded separator") << u"/files/x%2Fevil.so"_s << u"evil.so"_s;
        QTest::newRow("control character") << u"/files/bad%0Aname"_s << u"download"_s;
        QTest::newRow("spaces kept") << u"/files/my%20file.txt"_s << u"my file.txt"_s;
    }
    void names() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        serve(u"/files/**"_s, "payload");
        auto d = downloader(path);
        const QString done = run(*d);
        QCOMPARE(done, m_dir->filePath(name));
        QCOMPARE(folder(), QStringList{name});
        QFile file(done);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("payload"));
        // Owner-only, as it was written.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(done).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // A taken name gets a number before the suffix; with overwrite the file is replaced.
    void collisions() {
        serve(u"/files/**"_s, "new");
        QFile old(m_dir->filePath(u"report.tar.gz"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        auto d = downloader(u"/files/report.tar.gz"_s);
        QCOMPARE(run(*d), m_dir->filePath(u"report.tar(1).gz"_s));
        QCOMPARE(run(*d), m_dir->filePath(u"report.tar(2).gz"_s));
        d->setOverwriteFile(true);
        QCOMPARE(run(*d), m_dir->filePath(u"report.tar.gz"_s));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("new"));
    }

    // Every failure leaves the folder as it was: no partial, no temporary, a replaced file kept.
    void failures_data() {
        QTest::addColumn<sim::SimAnswer>("answer");
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<qint64>("cap");
        const QByteArray body(4096, 'x');
        const QString sum = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        const auto ok = sim::SimAnswer::bytes(200, "application/octet-stream", body);
        QTest::newRow("not found") << sim::SimAnswer::empty(404) << QString() << qint64(0);
        QTest::newRow("redirect") << sim::SimAnswer::redirect("https://127.0.0.1:9/elsewhere") << QString() << qint64(0);
        QTest::newRow("bad checksum") << ok << u"00"_s.repeated(32) << qint64(0);
        QTest::newRow("upper-case checksum") << ok << sum.toUpper() << qint64(0);
        QTest::newRow("length above cap") << ok << QString() << qint64(1000);
        sim::SimAnswer unannounced = ok;
        unannounced.noContentLength = true;
        QTest::newRow("body above cap without length") << unannounced << QString() << qint64(1000);
        sim::SimAnswer cut = ok;
        cut.truncateAt = 100;
        QTest::newRow("connection cut") << cut << QString() << qint64(0);
    }
    void failures() {
        QFETCH(sim::SimAnswer, answer);
        QFETCH(QString, checksum);
        QFETCH(qint64, cap);
        m_sim.script().always("GET", u"/files/**"_s, answer);
        auto d = downloader(u"/files/codec.bz2"_s);
        d->setChecksum(checksum);
        d->setMaxBytes(cap);
        QCOMPARE(run(*d), QString());
        QCOMPARE(folder(), QStringList());
        // A download meant to replace a file keeps the old one until the new one is whole.
        QFile old(m_dir->filePath(u"codec.bz2"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        d->setOverwriteFile(true);
        QCOMPARE(run(*d), QString());
        QCOMPARE(folder(), QStringList{u"codec.bz2"_s});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // The right checksum and a body at the cap pass, announced or not.
    void checksumAndCapPass() {
        const QByteArray body(1000, 'y');
        sim::SimAnswer answer = sim::SimAnswer::bytes(200, "application/octet-stream", body);
        answer.noContentLength = true;
        m_sim.script().always("GET", u"/files/**"_s, answer);
        auto d = downloader(u"/files/exact.bin"_s);
        d->setChecksum(QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
        d->setMaxBytes(1000);
        QCOMPARE(run(*d), m_dir->filePath(u"exact.bin"_s));
        QCOMPARE(d->getReadBytes(), 1000);
    }

    // A server that stops sending is given up after two quiet ticks; one that trickles is not.
    void stall() {
        sim::SimAnswer stalled = sim::SimAnswer::bytes(200, "application/octet-stream", QByteArray(10, 'z'));
        stalled.bodyDelayMs = 30000;
        m_sim.script().next("GET", u"/files/stalled"_s, stalled);
        auto d = downloader(u"/files/stalled"_s);
        d->setTimeoutTickMs(200);
        QCOMPARE(run(*d), QString());
        QCOMPARE(folder(), QStringList());

        sim::SimAnswer trickle = sim::SimAnswer::bytes(200, "application/octet-stream", QByteArray(8, 't'));
        trickle.trickleBytes = 1;
        trickle.trickleIntervalMs = 100;
        m_sim.script().next("GET", u"/files/trickle"_s, trickle);
        auto t = downloader(u"/files/trickle"_s);
        t->setTimeoutTickMs(400);
        QCOMPARE(run(*t), m_dir->filePath(u"trickle"_s));
    }

    // The blocking form: the path of a finished file, empty for a relative URL or a failure, and
    // a transfer still running after 5 s is given up with nothing left behind.
    void synchronous() {
        serve(u"/files/sync.bin"_s, "sync");
        QCOMPARE(FileDownloader::synchronousDownload(url(u"/files/sync.bin"_s), m_dir->path(), false),
                 m_dir->filePath(u"sync.bin"_s));
        QTest::ignoreMessage(QtWarningMsg, "FileDownloader: The specified URL is not valid");
        QCOMPARE(FileDownloader::synchronousDownload(QUrl(u"files/sync.bin"_s), m_dir->path(), false), QString());
        m_sim.script().next("GET", u"/files/missing"_s, sim::SimAnswer::empty(404));
        QCOMPARE(FileDownloader::synchronousDownload(url(u"/files/missing"_s), m_dir->path(), false), QString());
        sim::SimAnswer slow = sim::SimAnswer::bytes(200, "application/octet-stream", QByteArray(10, 's'));
        slow.bodyDelayMs = 20000;
        m_sim.script().next("GET", u"/files/slow"_s, slow);
        QCOMPARE(FileDownloader::synchronousDownload(url(u"/files/slow"_s), m_dir->path(), false), QString());
        QCOMPARE(folder(), QStringList{u"sync.bin"_s});
    }

    // URL and folder are frozen while a transfer runs; destroying the downloader aborts it and
    // removes its temporary file.
    void frozenAndAborted() {
        sim::SimAnswer slow = sim::SimAnswer::bytes(200, "application/octet-stream", QByteArray(10, 's'));
        slow.bodyDelayMs = 30000;
        m_sim.script().next("GET", u"/files/slow"_s, slow);
        auto d = downloader(u"/files/slow"_s);
        d->download();
        QVERIFY(d->isDownloading());
        d->setUrl(url(u"/files/other"_s));
        d->setDownloadFolder(u"/tmp"_s);
        QCOMPARE(d->getUrl(), url(u"/files/slow"_s));
        QCOMPARE(d->getDownloadFolder(), m_dir->path());
        QCOMPARE(folder().size(), 1); // the temporary
        d.reset();
        QCOMPARE(folder(), QStringList());
    }
};

QTEST_MAIN(TestFileDownloader)
#include "tst_FileDownloader.moc"
