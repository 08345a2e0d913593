// A codec library built by the test, compressed with the system's bzip2 and served over
// loopback HTTPS by the platform simulator, installed through the real SDK thread: install,
// update, refused digests and addresses, a library the trusted list does not vouch for, and
// whether an installed codec wants an update.
#include "app/App.h"
#include "core/media/DownloadablePayloadTypeCore.h"
#include "model/tool/CodecDigestList.h"
#include "model/tool/ToolModel.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/paths/Paths.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSslConfiguration>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Family = PayloadTypeCore::Family;

namespace {
QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}
// Whether the process maps a sealed in-memory copy of the library of that name (the bytes that
// were checked), and whether the loader holds the file on disk by its name.
bool mappedFromMemory(const QString &name) {
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray copy = "/memfd:" + QFile::encodeName(name) + " (deleted)";
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.endsWith(copy))
            return true;
    return false;
}
bool loadedFromDisk(const QString &path) {
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

class TestDownloadablePayloadType : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QByteArray m_library; // the library's bytes
    QByteArray m_archive; // bzip2 of them

    QString codecs() const { return Paths::getCodecsDirPath(); }
    QStringList folder() const {
        QStringList names = QDir(codecs()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort(Qt::CaseSensitive);
        return names;
    }
    QString serve(const QString &name) {
        const QString path = u"/codecs/"_s + name;
        m_sim.script().add("GET", path, sim::SimAnswer::bytes(200, "application/x-bzip2", m_archive), -1);
        return m_sim.httpsUrl().toString() + path;
    }
    // A core made in the SDK thread, as the code that declares a codec makes it.
    QSharedPointer<DownloadablePayloadTypeCore> codec(const QString &mime, const QString &url, const QString &install,
                                                      const QString &checksum, const CodecDigestList &trusted) {
        return inSdk([&] {
            return DownloadablePayloadTypeCore::create(Family::Audio, mime, u"test codec"_s, url, install, checksum,
                                                       trusted);
        });
    }
    // The trusted list vouching for the test library under these names.
    CodecDigestList trustedAs(const QStringList &names) const {
        CodecDigestList::Table table;
        for (const QString &name : names)
            table.insert(name, {sha256(m_library)});
        return CodecDigestList(table);
    }
    struct Run {
        int downloadErrors = 0, extractErrors = 0;
        QStringList extracted;
        QList<bool> loaded;
    };
    // One downloadAndExtract to its end (and to loaded after a success).
    Run run(DownloadablePayloadTypeCore &core, bool isUpdate) {
        Run result;
        QSignalSpy download(&core, &DownloadablePayloadTypeCore::downloadError);
        QSignalSpy extract(&core, &DownloadablePayloadTypeCore::extractError);
        QSignalSpy success(&core, &DownloadablePayloadTypeCore::extractSuccess);
        QSignalSpy loaded(&core, &DownloadablePayloadTypeCore::loaded);
        core.downloadAndExtract(isUpdate);
        (void)QTest::qWaitFor([&] { return download.count() + extract.count() + loaded.count() > 0; }, 60000);
        waitSdkIdle();
        QCoreApplication::processEvents();
        result.downloadErrors = int(download.count());
        result.extractErrors = int(extract.count());
        for (const auto &args : success)
            result.extracted << args.first().toString();
        for (const auto &args : loaded)
            result.loaded << args.first().toBool();
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurucodecs"_s, "[ui]\nrc_version=10\n"));
        sim::PlatformSim::Options options;
        options.resolver = false;
        QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        m_library = readFileBytes(QStringLiteral(RURU_TEST_CODEC_LIBRARY));
        QVERIFY(!m_library.isEmpty());
        QProcess bzip2;
        bzip2.start(u"bzip2"_s, {u"-c"_s});
        QVERIFY(bzip2.waitForStarted());
        bzip2.write(m_library);
        bzip2.closeWriteChannel();
        QVERIFY(bzip2.waitForFinished(60000));
        m_archive = bzip2.readAllStandardOutput();
        QVERIFY(m_archive.startsWith("BZh"));
    }
    void cleanupTestCase() {
        waitSdkIdle();
        stopCoreModel();
    }
    void init() {
        QDir(codecs()).removeRecursively();
        QDir().mkpath(codecs());
        m_sim.script().clear();
        m_sim.clearRequests();
    }

    // A first install leaves the library and its version file, nothing else, in an owner-only
    // folder; the library is loaded from the bytes checked against the trusted list.
    void install() {
        const QString url = serve(u"codec-a.so.bz2"_s);
        auto core = codec(u"TSTA"_s, url, u"libtsta.so"_s, QString::fromLatin1(sha256(m_archive)),
                          trustedAs({u"libtsta.so"_s}));
        QVERIFY(!core->shouldDownloadUpdate());
        const Run result = run(*core, false);
        QCOMPARE(result.downloadErrors + result.extractErrors, 0);
        QCOMPARE(result.extracted, QStringList{codecs() + u"/libtsta.so"_s});
        QCOMPARE(result.loaded, QList<bool>{true});
        QCOMPARE(folder(), (QStringList{u"TSTA.txt"_s, u"libtsta.so"_s}));
        QCOMPARE(readFileBytes(codecs() + u"TSTA.txt"_s), url.toUtf8());
        QCOMPARE(readFileBytes(codecs() + u"libtsta.so"_s), m_library);
        QVERIFY(mappedFromMemory(u"libtsta.so"_s));
        QVERIFY(!loadedFromDisk(codecs() + u"libtsta.so"_s));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(codecs()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QVERIFY(!core->shouldDownloadUpdate());
    }

    // An update leaves the new library beside the old one under ".in" (not loaded now) and
    // rewrites the version file; the next start moves it into place.
    void update() {
        const QString url = serve(u"codec-b.so.bz2"_s);
        const CodecDigestList trusted = trustedAs({u"libtstb.so"_s});
        QVERIFY(writeFileBytes(codecs() + u"libtstb.so"_s, "old library"));
        QVERIFY(writeFileBytes(codecs() + u"TSTB.txt"_s, "https://old.example/codec.bz2"));
        auto core = codec(u"TSTB"_s, url, u"libtstb.so"_s, QString::fromLatin1(sha256(m_archive)), trusted);
        QVERIFY(core->shouldDownloadUpdate());
        const Run result = run(*core, true);
        QCOMPARE(result.extracted, QStringList{codecs() + u"/libtstb.so.in"_s});
        QCOMPARE(result.loaded, QList<bool>{false});
        QCOMPARE(readFileBytes(codecs() + u"libtstb.so"_s), QByteArray("old library"));
        QCOMPARE(readFileBytes(codecs() + u"TSTB.txt"_s), url.toUtf8());
        QVERIFY(!core->shouldDownloadUpdate());
        inSdk([&] { ToolModel::updateCodecs(trusted); });
        QCOMPARE(folder(), (QStringList{u"TSTB.txt"_s, u"libtstb.so"_s}));
        QCOMPARE(readFileBytes(codecs() + u"libtstb.so"_s), m_library);
    }

    // Refusals before anything is unpacked: a digest that is not the archive's (upper case
    // included, the comparison is exact), none at all, an address that is not https.
    void refused_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("checksum"); // "good", "upper", "other", "none"
        QTest::addColumn<bool>("requested");
        QTest::newRow("other digest") << u"https"_s << u"other"_s << true;
        QTest::newRow("upper-case digest") << u"https"_s << u"upper"_s << true;
        QTest::newRow("no digest") << u"https"_s << u"none"_s << false;
        QTest::newRow("http") << u"http"_s << u"good"_s << false;
    }
    void refused() {
        QFETCH(QString, scheme);
        QFETCH(QString, checksum);
        QFETCH(bool, requested);
        QString url = serve(u"codec-c.so.bz2"_s);
        if (scheme == u"http"_s)
            url = m_sim.httpUrl().toString() + u"/codecs/codec-c.so.bz2"_s;
        const QByteArray good = sha256(m_archive);
        const QString digest = checksum == u"good"_s    ? QString::fromLatin1(good)
                               : checksum == u"upper"_s ? QString::fromLatin1(good).toUpper()
                               : checksum == u"other"_s ? QString::fromLatin1(sha256("something else"))
                                                        : QString();
        auto core = codec(u"TSTC"_s, url, u"libtstc.so"_s, digest, trustedAs({u"libtstc.so"_s}));
        const Run result = run(*core, false);
        QCOMPARE(result.downloadErrors, 1);
        QVERIFY(result.extracted.isEmpty());
        QVERIFY(result.loaded.isEmpty());
        QCOMPARE(folder(), QStringList());
        QCOMPARE(!m_sim.requestsTo(u"/codecs/codec-c.so.bz2"_s).isEmpty(), requested);
        QVERIFY(!mappedFromMemory(u"libtstc.so"_s));
    }

    // An archive that matches its digest but holds a library the trusted list does not vouch
    // for is unpacked, never loaded.
    void unlistedLibraryNeverLoaded() {
        const QString url = serve(u"codec-d.so.bz2"_s);
        auto core = codec(u"TSTD"_s, url, u"libtstd.so"_s, QString::fromLatin1(sha256(m_archive)),
                          trustedAs({u"libother.so"_s}));
        LogCapture logs;
        const Run result = run(*core, false);
        QCOMPARE(result.extracted.size(), 1);
        QCOMPARE(result.loaded, QList<bool>{false});
        QVERIFY(!mappedFromMemory(u"libtstd.so"_s));
        QVERIFY(!loadedFromDisk(codecs() + u"libtstd.so"_s));
        QCOMPARE(logs.count(QtWarningMsg, u"Refused codec `libtstd.so`"_s), 1);
    }

    // Whether an installed codec should be fetched again, by what the codecs folder holds.
    void shouldDownloadUpdate_data() {
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("version"); // empty: no version file
        QTest::addColumn<bool>("update");
        const QString url = u"https://codecs.example/Codec.so.bz2"_s;
        QTest::newRow("nothing installed") << false << QString() << false;
        QTest::newRow("same address, other case") << true << url.toUpper() << false;
        QTest::newRow("library without version") << true << QString() << true;
        QTest::newRow("other address") << true << u"https://codecs.example/older.so.bz2"_s << true;
        QTest::newRow("version without library") << false << url << false;
    }
    void shouldDownloadUpdate() {
        QFETCH(bool, library);
        QFETCH(QString, version);
        QFETCH(bool, update);
        if (library)
            QVERIFY(writeFileBytes(codecs() + u"libtste.so"_s, "library"));
        if (!version.isEmpty())
            QVERIFY(writeFileBytes(codecs() + u"TSTE.txt"_s, version.toUtf8()));
        auto core = codec(u"TSTE"_s, u"https://codecs.example/Codec.so.bz2"_s, u"libtste.so"_s, u"00"_s,
                          CodecDigestList());
        QCOMPARE(core->shouldDownloadUpdate(), update);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestDownloadablePayloadType>(argc, argv);
}

#include "tst_DownloadablePayloadType.moc"
