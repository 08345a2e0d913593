/*
 * Runs EdgeListStore on files in a temporary directory and on real downloads from a simulator that
 * the test object owns. Before each data row init() removes both files, resets the simulator's
 * script and request log, and publishes version 2. A test then writes files or publishes another
 * list, builds a store with or without a fetcher, and waits for refreshApplied or refreshRejected.
 * The signing key and the default TLS configuration are shared by the whole process, so they must
 * be in place before a store verifies or a fetcher connects.
 */
#include "model/edge/EdgeListSigningKey.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/HttpEdgeListFetcher.h"
#include "sim/PlatformSim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Thirty-two equal bytes in Base64, used as the one pin of each edge that listDocument builds.
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// An unsigned list with a single edge. The code also forms the host, so "cached" gives
// "cached.example.com" and the code alone tells which list is in force.
QByteArray listDocument(int version, const QString &code) {
    return QJsonDocument(QJsonObject{{u"version"_s, version},
                                     {u"edges"_s, QJsonArray{QJsonObject{{u"code"_s, code},
                                                                         {u"name"_s, u"Madrid A"_s},
                                                                         {u"host"_s, code + u".example.com"_s},
                                                                         {u"port"_s, 5061},
                                                                         {u"spki_sha256"_s, QJsonArray{kPin}}}}}})
        .toJson(QJsonDocument::Compact);
}

// False when the file can't be opened or takes fewer bytes than given. Truncating keeps the tail
// of longer, older content out of the file.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so tests that need the file to be
// absent ask QFile::exists instead.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The list in force across the shipped file, the signed cache and signed downloads from the
// edge-list server of the platform simulator, and the download's failures.
class TestEdgeListStore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QTemporaryDir m_dir;
    QString m_builtin;
    QString m_cache;

    QString baseUrl() const { return m_sim.edgeListBaseUrl().toString(); }
    // Builds the cache file's format. The document is wrapped in Base64 so that the exact signed
    // bytes survive inside JSON; the signature must already be Base64 text and goes in unchanged.
    QByteArray cacheFor(const QByteArray &document, const QByteArray &signature) const {
        return QJsonDocument(QJsonObject{{u"document"_s, QString::fromLatin1(document.toBase64())},
                                         {u"signature"_s, QString::fromLatin1(signature)}})
            .toJson(QJsonDocument::Compact);
    }
    // The simulator publishes a list of this version whose one edge has this code.
    void publish(int version, const QString &code) {
        // Changes only what the simulator serves. A store learns of it at its next refreshNow().
        m_sim.world().edgeListVersion = version;
        m_sim.world().edges = QJsonArray{QJsonObject{{u"code"_s, code},
                                                     {u"name"_s, u"Lyon A"_s},
                                                     {u"host"_s, code + u".sim.test"_s},
                                                     {u"port"_s, 5061}}};
    }

private slots:
    void initTestCase() {
        sim::PlatformSim::Options options;
        options.resolver = false;
        QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
        // Extends a copy of the default configuration with the simulator's CA, so that its
        // certificate is accepted. This must happen before the first fetch connects.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        QVERIFY(m_dir.isValid());
        m_builtin = m_dir.filePath(u"shipped.json"_s);
        m_cache = m_dir.filePath(u"cache.json"_s);
    }
    // Runs before each data row, not just each test. The key is set again here because
    // refusedDownloads replaces it.
    void init() {
        EdgeListSigningKey::setForTests(m_sim.signingPublicKey());
        QFile::remove(m_builtin);
        QFile::remove(m_cache);
        m_sim.script().clear();
        m_sim.clearRequests();
        publish(2, u"remote"_s);
    }
    // An empty key removes the test override, which would otherwise stay set for the process.
    void cleanupTestCase() {
        EdgeListSigningKey::setForTests(QByteArray());
        m_sim.stop();
    }

    // Which list load() puts in force from the shipped file and the cache, and what it logs.
    void load_data() {
        QTest::addColumn<QByteArray>("shipped"); // empty: no file
        QTest::addColumn<QByteArray>("cache");   // empty: no file
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");       // the edge in force
        QTest::addColumn<QString>("warning");
        // The shipped list is version 2, so the cached versions 3 and 1 lie on either side of it.
        const QByteArray v2 = listDocument(2, u"shipped"_s);
        const QByteArray cached3 = listDocument(3, u"cached"_s);
        const QByteArray cached1 = listDocument(1, u"cached"_s);
        // The signer returns raw bytes, while the cache holds the signature as Base64.
        const auto sign = [this](const QByteArray &d) { return m_sim.signer().sign(d).toBase64(); };
        QTest::newRow("nothing") << QByteArray() << QByteArray() << false << QString() << QString();
        QTest::newRow("shipped only") << v2 << QByteArray() << true << u"shipped"_s << QString();
        // Valid JSON but no list: the store ends up without any list in force and says why.
        QTest::newRow("shipped invalid") << QByteArray("{}") << QByteArray() << false << QString()
                                         << u"Edge list: built-in list rejected: missing version"_s;
        QTest::newRow("newer cache") << v2 << cacheFor(cached3, sign(cached3)) << true << u"cached"_s << QString();
        // Version 1 is enough here, as there is no shipped list for it to be older than.
        QTest::newRow("cache without shipped") << QByteArray() << cacheFor(cached1, sign(cached1)) << true
                                               << u"cached"_s << QString();
        QTest::newRow("cache older than shipped")
            << v2 << cacheFor(cached1, sign(cached1)) << true << u"shipped"_s
            << u"Edge list: cached list rejected: version 1 is older than the current 2"_s;
        // The signature is genuine and made with the right key, but over the version 1 document,
        // so it doesn't fit the version 3 bytes beside it.
        QTest::newRow("cache tampered") << v2 << cacheFor(cached3, sign(cached1)) << true << u"shipped"_s
                                        << u"Edge list: cached list rejected: signature verification failed "
                                           "(tampered or wrong key)"_s;
        // The document field yields no bytes, so the refusal reads the same as for a cache that
        // isn't JSON at all.
        QTest::newRow("cache document not base64")
            << v2 << QByteArray("{\"document\":\"***\",\"signature\":\"AAAA\"}") << true << u"shipped"_s
            << u"Edge list: cached list rejected: empty document"_s;
        QTest::newRow("cache not JSON") << v2 << QByteArray("garbage") << true << u"shipped"_s
                                        << u"Edge list: cached list rejected: empty document"_s;
    }
    void load() {
        QFETCH(QByteArray, shipped);
        QFETCH(QByteArray, cache);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QString, warning);
        if (!shipped.isEmpty())
            QVERIFY(writeFile(m_builtin, shipped));
        if (!cache.isEmpty())
            QVERIFY(writeFile(m_cache, cache));
        // Has to be registered before load() logs. The test also fails if the announced message
        // never arrives, so this checks the warning's exact text.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8());
        EdgeListStore store(m_builtin, m_cache, nullptr);
        // Attached before load(), so the count of 0 at the end shows that loading puts a list in
        // force without emitting edgeListChanged.
        QSignalSpy changed(&store, &EdgeListStore::edgeListChanged);
        QCOMPARE(store.load(), ok);
        QCOMPARE(store.current().ok, ok);
        // Without a list there is no first edge to look at.
        if (ok)
            QCOMPARE(store.current().edges.first().code, code);
        QCOMPARE(changed.count(), 0);
    }

    // A signed download replaces the list, is cached owner-only, and a new store reads it back.
    void refreshAppliesAndCaches() {
        // Version 1, below the published 2, so the download is newer than what load() found.
        QVERIFY(writeFile(m_builtin, listDocument(1, u"shipped"_s)));
        HttpEdgeListFetcher fetcher(baseUrl());
        EdgeListStore store(m_builtin, m_cache, &fetcher);
        QVERIFY(store.load());
        QSignalSpy applied(&store, &EdgeListStore::refreshApplied);
        QSignalSpy changed(&store, &EdgeListStore::edgeListChanged);
        store.refreshNow();
        // The refresh is already marked as running when refreshNow() returns; its outcome arrives
        // later, while wait() runs the event loop.
        QVERIFY(store.refreshing());
        // The 30 seconds are only an upper bound. wait() returns as soon as the signal comes.
        QVERIFY(applied.wait(30000));
        QCOMPARE(applied.first().first().toInt(), 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!store.refreshing());
        QCOMPARE(store.current().edges.first().code, u"remote"_s);

        // The cached document must equal the served one byte for byte. The signature covers the
        // bytes, so JSON written out afresh could fail verification at the next load.
        const QJsonObject cache = QJsonDocument::fromJson(readFile(m_cache)).object();
        QCOMPARE(QByteArray::fromBase64(cache.value(u"document"_s).toString().toLatin1()), m_sim.edgeListDocument());
        QCOMPARE(cache.value(u"signature"_s).toString().toLatin1(), m_sim.edgeListSignature());
        // Masks out all but the read bits of group and others; neither may be set.
        QCOMPARE(QFile::permissions(m_cache) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // Has no fetcher, so version 2 can only come from the cache, which must pass verification
        // again and beat the shipped version 1.
        EdgeListStore again(m_builtin, m_cache, nullptr);
        QVERIFY(again.load());
        QCOMPARE(again.current().version, 2);
        QCOMPARE(again.current().edges.first().code, u"remote"_s);
    }

    // A download of the same version is taken; an older one is refused and the cache kept.
    void refreshVersions() {
        HttpEdgeListFetcher fetcher(baseUrl());
        // Starts with no built-in path and no load(), so version 5 is measured against nothing.
        EdgeListStore store(QString(), m_cache, &fetcher);
        publish(5, u"five"_s);
        QSignalSpy applied(&store, &EdgeListStore::refreshApplied);
        QSignalSpy rejected(&store, &EdgeListStore::refreshRejected);
        store.refreshNow();
        QVERIFY(applied.wait(30000));
        const QByteArray cached = readFile(m_cache);

        // The same version number with different content. It must replace the list and the cache
        // file, because only a lower version is refused.
        publish(5, u"fiveb"_s);
        store.refreshNow();
        // Waits for a new emission; the one already recorded from the first refresh doesn't
        // satisfy it.
        QVERIFY(applied.wait(30000));
        QCOMPARE(store.current().edges.first().code, u"fiveb"_s);
        QVERIFY(readFile(m_cache) != cached);
        const QByteArray cachedSame = readFile(m_cache);

        publish(4, u"four"_s);
        // The log line is a fixed prefix followed by the reason, and refreshRejected carries the
        // reason alone.
        QTest::ignoreMessage(QtWarningMsg, "Edge list: remote list rejected: version 4 is older than the current 5");
        store.refreshNow();
        QVERIFY(rejected.wait(30000));
        QCOMPARE(rejected.first().first().toString(), u"version 4 is older than the current 5"_s);
        QCOMPARE(store.current().edges.first().code, u"fiveb"_s);
        QCOMPARE(readFile(m_cache), cachedSame);
        QCOMPARE(applied.count(), 2);
    }

    // Failed, hung and oversized downloads all end the refresh, so that the next one runs.
    void fetchFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("bodySize");
        // A refresh needs both the document and its signature, so each of the two requests is made
        // to fail in its own rows.
        QTest::newRow("signature 404") << u"/phone/edges.json.sig"_s << 404 << 0 << 0;
        QTest::newRow("document 500") << u"/phone/edges.json"_s << 500 << 0 << 0;
        // The 60000 ms delay is far beyond the 5000 ms transfer limit given to the fetcher below.
        QTest::newRow("document hangs") << u"/phone/edges.json"_s << 200 << 60000 << 0;
        QTest::newRow("signature hangs") << u"/phone/edges.json.sig"_s << 200 << 60000 << 0;
        // 70000 bytes exceed the fetcher's size limit of 64 * 1024 = 65536.
        QTest::newRow("document too large") << u"/phone/edges.json"_s << 200 << 0 << 70000;
    }
    void fetchFailures() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(int, bodySize);
        sim::SimAnswer answer = sim::SimAnswer::empty(status);
        if (bodySize > 0)
            answer = sim::SimAnswer::bytes(200, "application/json", sim::SimAnswer::paddedJson({}, bodySize));
        answer.delayMs = delayMs;
        // Applies to one request only. The second refresh below gets the simulator's normal
        // answer.
        m_sim.script().next("GET", path, answer);
        // A transfer limit short enough to give the hung server up soon, long enough for the
        // answered fetch that follows on a loaded machine.
        HttpEdgeListFetcher fetcher(baseUrl(), nullptr, 5000, 64 * 1024);
        EdgeListStore store(QString(), m_cache, &fetcher);
        QSignalSpy rejected(&store, &EdgeListStore::refreshRejected);
        QSignalSpy applied(&store, &EdgeListStore::refreshApplied);
        store.refreshNow();
        QVERIFY(rejected.wait(30000));
        // The reason is the same for an error status, a timeout and an oversized body; a listener
        // can't tell them apart.
        QCOMPARE(rejected.first().first().toString(), u"fetch failed"_s);
        QVERIFY(!store.refreshing());
        QVERIFY(!QFile::exists(m_cache));

        // Would start nothing if the failed refresh still counted as running. The version 2 that
        // arrives is the one published by init().
        store.refreshNow();
        QVERIFY(applied.wait(30000));
        QCOMPARE(store.current().version, 2);
    }

    // One fetch at a time: a request during a fetch starts nothing; after it, a new one runs.
    void oneFetchAtATime() {
        HttpEdgeListFetcher fetcher(baseUrl());
        EdgeListStore store(QString(), QString(), &fetcher);
        QSignalSpy applied(&store, &EdgeListStore::refreshApplied);
        // Both calls are made before the event loop runs again, so the second one meets a fetch in
        // progress.
        store.refreshNow();
        store.refreshNow();
        QVERIFY(applied.wait(30000));
        // Counts requests for the document only, as the signature has a path of its own.
        QTRY_COMPARE(m_sim.requestsTo(u"/phone/edges.json"_s).size(), 1);
        QCOMPARE(applied.count(), 1);
        store.refreshNow();
        QVERIFY(applied.wait(30000));
        QCOMPARE(m_sim.requestsTo(u"/phone/edges.json"_s).size(), 2);
        // No cache path: nothing written anywhere.
        QVERIFY(!QFile::exists(m_cache));
    }

    void refusedDownloads_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("error");
        QTest::newRow("placeholder key") << QByteArray(32, '\0')
                                         << u"signing key is the placeholder: remote lists disabled"_s;
        // A key of the right length that isn't the simulator's, so the refusal comes from the
        // signature check itself.
        QTest::newRow("other key") << QByteArray(32, '\x42')
                                   << u"signature verification failed (tampered or wrong key)"_s;
    }
    void refusedDownloads() {
        QFETCH(QByteArray, key);
        QFETCH(QString, error);
        // Overrides the key set by init(), and must do so before the download is verified.
        EdgeListSigningKey::setForTests(key);
        HttpEdgeListFetcher fetcher(baseUrl());
        EdgeListStore store(QString(), m_cache, &fetcher);
        QSignalSpy rejected(&store, &EdgeListStore::refreshRejected);
        QTest::ignoreMessage(QtWarningMsg, (u"Edge list: remote list rejected: "_s + error).toUtf8());
        store.refreshNow();
        QVERIFY(rejected.wait(30000));
        QCOMPARE(rejected.first().first().toString(), error);
        // There was no earlier list to fall back on, so a refused download leaves the store
        // without one, and nothing reaches the cache.
        QVERIFY(!store.current().ok);
        QVERIFY(!QFile::exists(m_cache));
    }

    // A store may be built without a fetcher. Asking it to refresh must then do nothing, not even
    // mark a refresh as running.
    void noFetcherNoRefresh() {
        EdgeListStore store(QString(), m_cache, nullptr);
        store.refreshNow();
        QVERIFY(!store.refreshing());
    }
};

// No GUI is needed, but the application object is: the downloads and signal waits depend on its
// event loop.
QTEST_GUILESS_MAIN(TestEdgeListStore)
#include "tst_EdgeListStore.moc"
