// The store of outgoing-call outcomes on real files, through the profile's real encrypted read
// and write: keys, which codes and flags are kept, writes only on change, the read-back check,
// pending entries, the file format's limits, symbolic links and the clean-up of gone calls.
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"
#include "model/history/SipStore.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Entry = CallHistory::SipStore::Entry;

namespace {
// Shared by the puts, the reads and fileOf(), so the calls in a test differ by their call id
// alone.
const QString kUri = u"sip:alice@example.com"_s;

// One step of a put sequence: the arguments given to SipStore::put besides the address and the
// call id.
struct Put {
    int code;
    bool connected;
};
} // namespace

// QTest::addColumn and QFETCH need a declared metatype for the list used as the "puts" column. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Put>)

class TestSipStore : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase() and kept for the whole run, while the folder and the storage
    // below are made anew for each test.
    PrivateSessionBus m_keyring;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SecureStorage> m_storage;
    QString m_data;
    // Counts attempts, not successes: the write function raises it before it looks at the two
    // fault flags, so a refused write counts too.
    int m_writes = 0;
    // Write faults: refuse (write nothing, answer false) or lie (write other bytes, answer true).
    bool m_refuseWrites = false;
    bool m_lieOnWrites = false;

    // init() and cleanup() both call this and must get the same profile, because the key id to
    // remove is derived from it. It reads m_dir and m_data, so both have to be set.
    SecureStorage::Profile profile() const {
        SecureStorage::Profile p;
        p.dataDir = m_data;
        p.configFile = m_dir->filePath(u"config/tavrelrc"_s);
        p.logsDir = m_data + u"/logs"_s;
        return p;
    }
    QString root() const { return m_data + u"/call-outcomes"_s; }
    // The write function holds this and reads the fault flags at the time of the write, so a test
    // can switch them on a store it has already made. An empty path means the usual folder.
    CallHistory::SipStore makeStore(const QString &at = QString()) {
        return CallHistory::SipStore(
            at.isEmpty() ? root() : at, [](const QString &path) { return SecureStorage::readEncrypted(path); },
            [this](const QString &path, const QByteArray &bytes) {
                ++m_writes;
                if (m_refuseWrites)
                    return false;
                if (m_lieOnWrites) {
                    // A trailing space is still valid JSON with the same values, so parsing the
                    // file would not show the difference; comparing the bytes does.
                    SecureStorage::writeEncrypted(path, bytes + ' ');
                    return true;
                }
                return SecureStorage::writeEncrypted(path, bytes);
            });
    }
    // Builds the name from the store's own key(), so the tests find a call's file without a second
    // copy of the naming rule.
    QString fileOf(const QString &callId, const QString &at = QString()) const {
        return (at.isEmpty() ? root() : at) + u'/' + CallHistory::SipStore::key(kUri, callId) + u".json"_s;
    }
    static bool touch(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

private slots:
    void initTestCase() { QVERIFY(m_keyring.startWithKeyring()); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_data = m_dir->filePath(u"data"_s);
        // The data folder is made here but the call-outcomes folder is not; the tests that expect
        // it to stay absent rely on that, and those that place files in it create it first.
        QVERIFY(QDir().mkpath(m_data));
        QVERIFY(QDir().mkpath(m_dir->filePath(u"config"_s)));
        m_storage = std::make_unique<SecureStorage>();
        NativeSecureKeyStore keys;
        QVERIFY(m_storage->prepare(profile(), keys, {}));
        m_writes = 0;
        m_refuseWrites = false;
        m_lieOnWrites = false;
    }
    void cleanup() {
        // The keyring outlives the test, so its key is taken out here. This comes before m_dir is
        // reset, since profile() still reads the folder's path.
        NativeSecureKeyStore().remove(SecureStorage::keyId(profile()));
        m_storage.reset();
        m_dir.reset();
    }

    // The byte length prefix keeps ("ab", "c") and ("a", "bc") apart.
    void key() {
        // The prefix counts UTF-8 bytes: the address has 17 characters, but é takes two bytes,
        // which gives 18. The call id follows the address with no separator.
        const QByteArray expected =
            QCryptographicHash::hash("18:sip:é@example.comcid-1", QCryptographicHash::Sha256).toHex();
        QCOMPARE(CallHistory::SipStore::key(u"sip:é@example.com"_s, u"cid-1"_s), QString::fromLatin1(expected));
        QVERIFY(CallHistory::SipStore::key(u"ab"_s, u"c"_s) != CallHistory::SipStore::key(u"a"_s, u"bc"_s));
        QVERIFY(CallHistory::SipStore::key(QString(), u"c"_s).isEmpty());
        QVERIFY(CallHistory::SipStore::key(u"a"_s, QString()).isEmpty());
    }

    // The writes column counts calls of the write function over the whole sequence; code and
    // connected are what a fresh store must read afterwards.
    void putSequences_data() {
        QTest::addColumn<QList<Put>>("puts");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("file");
        // A code of 0 brings no news: the merged entry equals the stored one, so the second put
        // succeeds without a second write.
        QTest::newRow("486 then 0 keeps 486") << QList<Put>{{486, false}, {0, false}} << 486 << false << 1 << true;
        QTest::newRow("486 then 603") << QList<Put>{{486, false}, {603, false}} << 603 << false << 2 << true;
        QTest::newRow("700 keeps the previous code") << QList<Put>{{486, false}, {700, false}} << 486 << false << 1 << true;
        // 300 is the lowest code seen to be kept. The put of 299 answers true but writes nothing,
        // so the single write belongs to 300.
        QTest::newRow("299 never stored, 300 is") << QList<Put>{{299, false}, {300, false}} << 300 << false << 1 << true;
        // The first put writes connected with code 0, the second changes nothing, and the third
        // writes 487 while connected stays true: two writes for three puts.
        QTest::newRow("connected stays connected")
            << QList<Put>{{0, true}, {0, false}, {487, false}} << 487 << true << 2 << true;
        QTest::newRow("same put twice writes once") << QList<Put>{{486, false}, {486, false}} << 486 << false << 1 << true;
        QTest::newRow("200 unconnected writes nothing") << QList<Put>{{200, false}} << 0 << false << 0 << false;
    }
    void putSequences() {
        QFETCH(QList<Put>, puts);
        QFETCH(int, code);
        QFETCH(bool, connected);
        QFETCH(int, writes);
        QFETCH(bool, file);
        auto store = makeStore();
        for (const Put &put : puts)
            QVERIFY(store.put(kUri, u"c1"_s, put.code, put.connected));
        QCOMPARE(m_writes, writes);
        QCOMPARE(QFile::exists(fileOf(u"c1"_s)), file);
        // Read back by a second store, as after a restart: nothing is cached.
        QCOMPARE(makeStore().get(kUri, u"c1"_s), (Entry{code, connected}));
        if (file) {
            const QByteArray raw = readFileBytes(fileOf(u"c1"_s));
            // The file carries the header of the encrypted format and no readable field name, so
            // the outcome did not reach the disk as plain text.
            QVERIFY(raw.startsWith("vxEncryptedFs"));
            QVERIFY(!raw.contains("code"));
            // The decrypted text is compact JSON with its keys in alphabetical order. The first
            // row gives {"code":486,"connected":false,"version":1}.
            QCOMPARE(SecureStorage::readEncrypted(fileOf(u"c1"_s)),
                     "{\"code\":" + QByteArray::number(code) + ",\"connected\":" + (connected ? "true" : "false") +
                         ",\"version\":1}");
        }
    }

    // Without an address or a call id there is no key, hence no file name: put answers false, get
    // gives the empty entry, and not even the folder is made.
    void emptyKeyTouchesNothing() {
        auto store = makeStore();
        QVERIFY(!store.put(QString(), u"c1"_s, 486, false));
        QVERIFY(!store.put(kUri, QString(), 486, true));
        QCOMPARE(store.get(kUri, QString()), Entry{});
        QCOMPARE(m_writes, 0);
        QVERIFY(!QFileInfo::exists(root()));
    }

    void fileFormat_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QByteArray padded = "{\"version\":1,\"connected\":true,\"code\":486}";
        // The object itself takes 41 bytes, so 983 spaces bring it to exactly 1024, the largest
        // size accepted; the next row adds one more byte.
        padded += QByteArray(1024 - padded.size(), ' ');
        QTest::newRow("1024 bytes, other order") << padded << true;
        QTest::newRow("1025 bytes") << padded + ' ' << false;
        QTest::newRow("version 2") << QByteArray("{\"code\":486,\"connected\":true,\"version\":2}") << false;
        // The version must be a JSON number: the text "1" is not converted.
        QTest::newRow("version as text") << QByteArray("{\"code\":486,\"connected\":true,\"version\":\"1\"}") << false;
        QTest::newRow("no version") << QByteArray("{\"code\":486,\"connected\":true}") << false;
        QTest::newRow("not JSON") << QByteArray("{\"code\":486,") << false;
        QTest::newRow("an array") << QByteArray("[1]") << false;
    }
    void fileFormat() {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QVERIFY(QDir().mkpath(root()));
        // Written past the store's own write function, so m_writes stays 0 and any later count
        // would come from the store.
        QVERIFY(SecureStorage::writeEncrypted(fileOf(u"c1"_s), content));
        auto store = makeStore();
        if (valid) {
            QCOMPARE(store.get(kUri, u"c1"_s), (Entry{486, true}));
            return;
        }
        // The macro checks the exception's type only, so the call is repeated below to compare its
        // message.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.get(kUri, u"c1"_s));
        try {
            store.get(kUri, u"c1"_s);
        } catch (const std::runtime_error &error) {
            QCOMPARE(QByteArray(error.what()), "Invalid history outcome metadata");
        }
        // A bad file is not overwritten by a put: it stays until its call leaves the history.
        QVERIFY(!store.put(kUri, u"c1"_s, 603, true));
        QCOMPARE(m_writes, 0);
        QCOMPARE(SecureStorage::readEncrypted(fileOf(u"c1"_s)), content);
    }

    // A link as the store folder, as its parent or as the file: refused, nothing deleted
    // through it, nothing read through it.
    void symbolicLinks_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("store folder") << u"folder"_s;
        QTest::newRow("folder's parent") << u"parent"_s;
        QTest::newRow("the file") << u"file"_s;
    }
    void symbolicLinks() {
        QFETCH(QString, where);
        const QString elsewhere = m_data + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere + u"/call-outcomes"_s));
        QString storeRoot = root();
        QString victim;
        if (where == u"folder"_s) {
            QVERIFY(QFile::link(elsewhere + u"/call-outcomes"_s, root()));
            // Named like the store's file for a call "old", which is not live. A reconcile that
            // followed the link would take it for a gone call's file and delete it.
            victim = fileOf(u"old"_s, elsewhere + u"/call-outcomes"_s);
        } else if (where == u"parent"_s) {
            QVERIFY(QFile::link(elsewhere, m_data + u"/link"_s));
            // Here the last folder of the path is a real one and the link stands one level above
            // it, so looking at the store folder alone would not find the link.
            storeRoot = m_data + u"/link/call-outcomes"_s;
            victim = fileOf(u"old"_s, elsewhere + u"/call-outcomes"_s);
        } else {
            QVERIFY(QDir().mkpath(root()));
            victim = elsewhere + u"/target.json"_s;
            // The link points at nothing yet; the write to victim below creates its target.
            QVERIFY(QFile::link(victim, fileOf(u"c1"_s)));
        }
        QVERIFY(SecureStorage::writeEncrypted(victim, "{\"code\":486,\"version\":1}"));
        // Proves that the file can be reached through the link, so the refusals that follow are
        // not caused by a missing file.
        if (where == u"file"_s)
            QVERIFY(QFile::exists(fileOf(u"c1"_s)));
        else
            QVERIFY(QFile::exists(fileOf(u"old"_s, storeRoot)));

        auto store = makeStore(storeRoot);
        // In the two folder cases no file exists for c1, yet get throws instead of giving an empty
        // entry: the link in the path is enough for a refusal.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.get(kUri, u"c1"_s));
        QVERIFY(!store.put(kUri, u"c1"_s, 603, true));
        QCOMPARE(m_writes, 0);
        // With an empty set of live keys each store file would be due for deletion, which is the
        // hardest case for the victim.
        QVERIFY(!store.reconcile({}));
        QVERIFY(QFile::exists(victim));
        QCOMPARE(SecureStorage::readEncrypted(victim), "{\"code\":486,\"version\":1}");
    }

    // Only the store's files of calls not live go; other names stay; a key found gone stays
    // forgotten for the rest of the run.
    void reconcileDeletesGoneCallsOnly() {
        auto store = makeStore();
        QVERIFY(store.put(kUri, u"live"_s, 486, false));
        QVERIFY(store.put(kUri, u"gone"_s, 486, false));
        // An outcome file's name with a suffix added, as an interrupted write may leave it. Its
        // call is not live, so it goes along with the gone calls.
        const QString staged = fileOf(u"crashed"_s) + u".privacy-new"_s;
        // Keys are 64 lower-case hex digits. Upper-case letters of the same length do not make a
        // store file, and neither does the valid key with .json.tmp after it below.
        const QString upper = root() + u'/' + QString(64, u'A') + u".json"_s;
        const QString other = root() + u"/notes.json"_s;
        const QString hidden = root() + u'/' + QString(64, u'b') + u".json.tmp"_s;
        for (const QString &path : {staged, upper, other, hidden})
            QVERIFY(touch(path));
        QVERIFY(store.reconcile({CallHistory::SipStore::key(kUri, u"live"_s)}));
        QVERIFY(QFile::exists(fileOf(u"live"_s)));
        QVERIFY(!QFile::exists(fileOf(u"gone"_s)));
        QVERIFY(!QFile::exists(staged));
        for (const QString &path : {upper, other, hidden})
            QVERIFY2(QFile::exists(path), qPrintable(path));

        // The gone call shows up again in this run: it stays forgotten.
        QCOMPARE(store.get(kUri, u"gone"_s), Entry{});
        QVERIFY(!store.put(kUri, u"gone"_s, 603, true));
        QVERIFY(!QFile::exists(fileOf(u"gone"_s)));
        // A restart may record it again.
        QVERIFY(makeStore().put(kUri, u"gone"_s, 603, true));
    }

    // A missing folder means there is nothing to clean, which counts as success.
    void reconcileWithoutFolderCreatesNothing() {
        QVERIFY(makeStore().reconcile({}));
        QVERIFY(!QFileInfo::exists(root()));
    }

    // A save that does not read back is a failure whatever the write answered; the entry is
    // kept pending, merged into by the next put, saved by reconcile while live and dropped
    // unwritten once gone.
    void pendingEntries() {
        auto store = makeStore();
        m_lieOnWrites = true;
        // The write answers true but leaves an extra space in the file, so the read-back differs
        // and 486 stays pending.
        QVERIFY(!store.put(kUri, u"live"_s, 486, false));
        m_lieOnWrites = false;
        m_refuseWrites = true;
        // Merges into the pending entry: 486 unconnected and 0 connected make 486 connected, which
        // is what reconcile must save later.
        QVERIFY(!store.put(kUri, u"live"_s, 0, true));
        QVERIFY(!store.put(kUri, u"gone"_s, 603, false));
        m_refuseWrites = false;
        // Forgets the three failed attempts, so that the count of 1 below covers reconcile alone:
        // one write for live, none for gone.
        m_writes = 0;
        QVERIFY(store.reconcile({CallHistory::SipStore::key(kUri, u"live"_s)}));
        QCOMPARE(m_writes, 1);
        QCOMPARE(makeStore().get(kUri, u"live"_s), (Entry{486, true}));
        QVERIFY(!QFile::exists(fileOf(u"gone"_s)));
        // Writes work again by now, so this refusal comes from the key having been found gone.
        QVERIFY(!store.put(kUri, u"gone"_s, 603, false));
        // Saved: the next same put writes nothing.
        m_writes = 0;
        QVERIFY(store.put(kUri, u"live"_s, 486, true));
        QCOMPARE(m_writes, 0);
    }

    // A read that throws (storage not ready) reaches get's caller; put answers false.
    void throwingRead() {
        auto store = makeStore();
        QVERIFY(store.put(kUri, u"c1"_s, 486, false));
        // Works on the same folder as the first store, but its read throws and its write claims
        // success without writing, so a put that trusted the write would wrongly answer true.
        CallHistory::SipStore broken(
            root(), [](const QString &) -> QByteArray { throw std::runtime_error("Secure storage unavailable"); },
            [](const QString &, const QByteArray &) { return true; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, broken.get(kUri, u"c1"_s));
        QVERIFY(!broken.put(kUri, u"c1"_s, 603, false));
        QCOMPARE(store.get(kUri, u"c1"_s), (Entry{486, false}));
    }
};

QTEST_GUILESS_MAIN(TestSipStore)
#include "tst_SipStore.moc"
