// The encrypted profile over real files and a real keychain (a gnome-keyring on this test's own
// session bus): new, converted, damaged and foreign profiles, the conversion stopped at each
// checkpoint and run again, and the keychain failing while a key is created.
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VxktFile.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
// Each case lays files out in a temporary folder, runs SecureStorage::prepare on them as a program
// start would, and judges the outcome mainly from the raw bytes left on disk. The three markers
// are planted in the configuration, in database rows and in a log, so a later byte search shows
// whether plaintext survived. init() gives every case and data row a fresh folder, while one
// keychain serves the whole run, so cleanup() removes the key the case may have stored.
// prepareOnce() destroys its storage before returning, which lets a case start the same profile
// again. Cases that pause the keyring resume it before they go on.
const QByteArray kConfigSecret = "KNOWN-CONFIG-PLAINTEXT"_ba;
const QByteArray kRowSecret = "KNOWN-ROW-PLAINTEXT"_ba;
const QByteArray kLogSecret = "KNOWN-LOG-PLAINTEXT"_ba;

// Thrown by a checkpoint observer to stop prepare where a crash would.
struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stopped by the test") {}
};



// The text may hold several statements. sqlite3_exec stops at the first one that fails, so true
// means that all of them ran.
bool exec(sqlite3 *db, const QByteArray &sql) {
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A plaintext SQLite database holding one row with the text.
bool makeDatabase(const QString &path, const QByteArray &text) {
    // SQLite creates a missing database file but not a missing folder.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    // Naming the "unix" file system keeps the file plaintext whatever file system is SQLite's
    // default at that moment.
    const bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                    "unix") == SQLITE_OK &&
                    exec(db, "CREATE TABLE t (v TEXT)") && exec(db, "INSERT INTO t VALUES ('" + text + "')");
    // The close comes first in the condition so that the handle is released even when a statement
    // has failed.
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// A database in write-ahead-log mode whose last row is still only in the "-wal" file: the files
// are copied while the writer holds them open, as after a crash.
bool makeWalDatabase(const QString &path, const QByteArray &text, const QString &scratch) {
    // The source stays in the scratch folder after the copy, with the row in plaintext. Callers
    // pass a folder outside the data folder, or verifyNoPlaintext() would find it.
    const QString source = scratch + u"/wal-source.db"_s;
    sqlite3 *db = nullptr;
    // With automatic checkpoints off, neither the table nor the row is moved to the main file, so
    // a conversion that ignored the "-wal" file would lose both.
    bool ok = sqlite3_open_v2(source.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix") ==
                  SQLITE_OK &&
              exec(db, "PRAGMA journal_mode=WAL") && exec(db, "PRAGMA wal_autocheckpoint=0") &&
              exec(db, "CREATE TABLE t (v TEXT)") && exec(db, "INSERT INTO t VALUES ('" + text + "')");
    // The copies must be made before the close: closing the last connection checkpoints the log
    // into the main file and deletes it. QFile::copy neither creates folders nor overwrites, so
    // the target's folder must already exist and the target must not.
    ok = ok && QFile::copy(source, path) && QFile::copy(source + u"-wal"_s, path + u"-wal"_s) &&
         QFileInfo(path + u"-wal"_s).size() > 0;
    sqlite3_close(db);
    return ok;
}

// The rows of a database given as bytes (an independent reader: SQLite over memory).
QStringList rows(const QByteArray &database) {
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return {u"<open failed>"_s};
    // The buffer comes from SQLite's own allocator because SQLITE_DESERIALIZE_FREEONCLOSE hands it
    // over to SQLite, which releases it with sqlite3_free, also when deserializing fails.
    auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(database.size())));
    memcpy(buffer, database.constData(), size_t(database.size()));
    // An image still marked as write-ahead-log mode cannot be queried from memory, so getting rows
    // back also shows that the converted file no longer depends on a "-wal" file. Bytes that are
    // no database, or that lack table t, give an empty list, which differs from the one-row lists
    // the cases expect.
    if (sqlite3_deserialize(db, "main", buffer, database.size(), database.size(), SQLITE_DESERIALIZE_FREEONCLOSE) ==
        SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Every regular file below root with its content.
QMap<QString, QByteArray> snapshot(const QString &root) {
    // Keys are full paths, so comparing two snapshots of one root reveals added and removed files
    // as well as changed content.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lock file belongs to a running start and not to the profile's content, so it must
        // not make two snapshots differ.
        if (!path.endsWith(u".privacy.lock"_s))
            files.insert(path, readFileBytes(path));
    }
    return files;
}

// A keychain that stops answering (or goes away) right before the key is written.
class FailingWriteStore : public SecureKeyStore {
public:
    enum Mode { Stall, Kill };
    // The keyring is held by reference and has to outlive this store. The real store gets a short
    // limit so that the stalled case ends soon.
    FailingWriteStore(PrivateSessionBus &keyring, Mode mode) : m_keyring(keyring), m_mode(mode), m_store(300) {}
    // Reads reach the real keychain while it still answers, so a new profile is told that no key
    // exists and goes on to create one.
    ReadResult read(const QString &name) override { return m_store.read(name); }
    // The keyring is disturbed here and not before prepare, because a failing read would end the
    // start before the write under test is reached.
    WriteStatus write(const QString &name, const QByteArray &value) override {
        if (m_mode == Stall)
            m_keyring.pauseKeyring();
        else
            m_keyring.killKeyring();
        last = m_store.write(name, value);
        return last;
    }
    // Starts as Written, so a case that finds Failed here knows both that the write was attempted
    // and that it did not succeed.
    WriteStatus last = WriteStatus::Written;

private:
    PrivateSessionBus &m_keyring;
    Mode m_mode;
    NativeSecureKeyStore m_store;
};
} // namespace

// Qt Test runs the private slots in the order they are declared, takes a case's rows from the slot
// of the same name ending in _data, and runs init() and cleanup() around each row. Moving a slot
// therefore changes the state of the shared keyring that it meets.
class TestSecureStorage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newProfile();
    void convertsPlainProfileLeavingNoPlaintext();
    void secondStartOnlyReads();
    void deletedKeyFailsAndCreatesNone();
    void wrongKeyFails();
    void tamperedFileFails_data();
    void tamperedFileFails();
    void plaintextDatabaseInConvertedProfileFails();
    void crashAtCheckpointThenRerun_data();
    void crashAtCheckpointThenRerun();
    void sideFilesAfterConversion_data();
    void sideFilesAfterConversion();
    void journalOfInterruptedTransaction();
    void symbolicLinksFail_data();
    void symbolicLinksFail();
    void archivesInLogsStopStart_data();
    void archivesInLogsStopStart();
    void configuredPaths_data();
    void configuredPaths();
    void oversizedConfigurationFails();
    void oneInstancePerProfileAndProcess();
    void encryptedReadsAndWrites();
    void refusedWriteSaysWhy_data();
    void refusedWriteSaysWhy();
    void readLimit();
    void stalledKeyReadFails();
    void stalledKeyWriteKeepsIntent();
    void refusedKeyWriteRemovesIntent();
    // Last: kills the keyring.
    void killedKeychainKeepsIntent();

private:
    // Built afresh from the path members at each call, so changing those members is enough to
    // address another profile.
    SecureStorage::Profile profile() const;
    bool prepare(SecureStorage &storage, const SecureStorage::Checkpoint &checkpoint = {});
    bool prepareOnce(const SecureStorage::Checkpoint &checkpoint = {});
    void writePlainProfile();
    void verifyNoPlaintext();

    // One keyring for the whole run; a case that leaves it paused or dead affects every case after
    // it.
    PrivateSessionBus m_keyring;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_data, m_logs, m_config;
};

void TestSecureStorage::initTestCase() {
    QVERIFY(m_keyring.startWithKeyring());
}

void TestSecureStorage::init() {
    // Replacing the pointer deletes the previous case's folder with all its files.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Only the path is set and the folder is not created: several cases rely on prepare to make
    // it.
    m_data = m_root->filePath(u"data"_s);
    m_logs = m_data + u"/logs"_s;
    m_config = m_root->filePath(u"config/tavrelrc"_s);
}

void TestSecureStorage::cleanup() {
    // The result is ignored because a case may end with no key stored or with the keyring dead.
    // The entry's name is derived from the configuration path, so a case that changes m_config
    // must restore it first, or its key stays behind.
    NativeSecureKeyStore().remove(SecureStorage::keyId(profile()));
    QCOMPARE(vxkt_vfs_get_default(), vexkit::vxPlainVfs); // every storage restored the default
}

SecureStorage::Profile TestSecureStorage::profile() const {
    SecureStorage::Profile p;
    p.dataDir = m_data;
    p.configFile = m_config;
    p.logsDir = m_logs;
    // writePlainProfile() creates just call-history.db and friends.db from this list. A listed
    // database that does not exist does not stop a start, as newProfile() shows with none of them
    // present.
    p.databasePaths = {m_data + u"/main.db"_s, m_data + u"/call-history.db"_s, m_data + u"/friends.db"_s,
                       m_data + u"/x3dh.db"_s, m_data + u"/messages.db"_s, m_data + u"/zidcache"_s};
    return p;
}

bool TestSecureStorage::prepare(SecureStorage &storage, const SecureStorage::Checkpoint &checkpoint) {
    // The key store ends with this call although the storage lives on, so the storage may use it
    // during prepare but not afterwards.
    NativeSecureKeyStore store;
    return storage.prepare(profile(), store, checkpoint);
}

// The storage is gone when this returns, which frees the profile and the process for the next
// start. Use prepare() with a storage of the case's own where encrypted files are read or written
// afterwards.
bool TestSecureStorage::prepareOnce(const SecureStorage::Checkpoint &checkpoint) {
    SecureStorage storage;
    return prepare(storage, checkpoint);
}

// A QVERIFY that fails in here returns from this helper alone: the case is marked as failed but
// its remaining lines still run.
void TestSecureStorage::writePlainProfile() {
    QVERIFY(writeFileBytes(m_config, "[sip]\ncontact=" + kConfigSecret + "\n"));
    // This database comes first because makeDatabase() creates the data folder, into which
    // makeWalDatabase() then copies.
    QVERIFY(makeDatabase(m_data + u"/call-history.db"_s, kRowSecret));
    QVERIFY(makeWalDatabase(m_data + u"/friends.db"_s, kRowSecret + "-WAL", m_root->path()));
    // The address gives redaction something to replace, and the marker shows whether the log's
    // text is still readable on disk.
    QVERIFY(writeFileBytes(m_logs + u"/sdk/old.log"_s, "call from sip:alice@example.org " + kLogSecret + "\n"));
    // This one stands for the log that is already redacted when written; conversion has to leave
    // it byte for byte as it is.
    QVERIFY(writeFileBytes(m_logs + u"/rururarezov.1.log"_s, "[redacted by the writer]\n"));
}

// No file of the profile holds a known plaintext any more (the writer's own log aside).
void TestSecureStorage::verifyNoPlaintext() {
    // The walk covers everything below the data folder, so plaintext left in a temporary, journal
    // or side file is caught too, not just in the converted files.
    const auto files = snapshot(m_root->filePath(u"data"_s)).toStdMap();
    for (const auto &[path, content] : files) {
        if (path.endsWith(u"/rururarezov.1.log"_s))
            continue;
        // The SQLite header is searched for besides the markers, which also catches a plaintext
        // database that holds none of them.
        QVERIFY2(!content.contains(kConfigSecret) && !content.contains(kRowSecret) && !content.contains(kLogSecret) &&
                     !content.contains("SQLite format 3"),
                 qPrintable(path));
    }
    // The configuration lies outside the data folder and is not part of the walk above.
    QVERIFY(!readFileBytes(m_config).contains(kConfigSecret));
}

void TestSecureStorage::newProfile() {
    QStringList labels;
    {
        SecureStorage storage;
        QVERIFY(!storage.ready());
        // The keychain message is already there before prepare has run, so a storage that was
        // never prepared does not report an empty reason.
        QVERIFY(storage.failureMessage().startsWith(u"Start or unlock the OS keychain"_s));
        QVERIFY(prepare(storage, [&labels](const char *label) { labels << QString::fromLatin1(label); }));
        QVERIFY(storage.ready());
        QVERIFY(storage.failureMessage().isEmpty());
        QCOMPARE(vxkt_vfs_get_default(), vexkit::vxEncryptedVfs);
    }
    // With nothing to convert, the checkpoints for a verified copy and a replaced file are not
    // reached.
    QCOMPARE(labels, (QStringList{u"key-ready"_s, u"journal-ready"_s, u"cleanup"_s}));
    const QString id = SecureStorage::keyId(profile());
    QVERIFY(QRegularExpression(u"^profile-v1-[0-9a-f]{64}$"_s).match(id).hasMatch());
    // "profile-v1-" is 11 characters long, so mid(11) is the 64-digit digest. It is taken over the
    // absolute path of the configuration file, so the same profile under another path looks for a
    // different key.
    QCOMPARE(id.mid(11), QString::fromLatin1(QCryptographicHash::hash(QFileInfo(m_config).absoluteFilePath().toUtf8(),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()));
    const auto key = NativeSecureKeyStore().read(id);
    QCOMPARE(key.status, SecureKeyStore::Ok);
    QCOMPARE(key.bytes.size(), 32);
    QVERIFY(readFileBytes(m_data + u"/.privacy-keycheck"_s).startsWith("vxEncryptedFs"));
    // Both work files have to be gone after a completed start, since a later one would take them
    // for interrupted work.
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-migration"_s));
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-creation-intent"_s));
    QVERIFY(QFileInfo::exists(m_logs));
}

void TestSecureStorage::convertsPlainProfileLeavingNoPlaintext() {
    writePlainProfile();
    const QByteArray writerLog = readFileBytes(m_logs + u"/rururarezov.1.log"_s);
    // Kept until the end of the case: the static reads below need a prepared storage, and
    // destroying it restores the plain default file system.
    SecureStorage storage;
    QVERIFY(prepare(storage));
    verifyNoPlaintext();
    // Compared byte for byte, because verifyNoPlaintext() skips this file and would not notice a
    // change.
    QCOMPARE(readFileBytes(m_logs + u"/rururarezov.1.log"_s), writerLog);
    QCOMPARE(SecureStorage::readEncrypted(m_config), "[sip]\ncontact=" + kConfigSecret + "\n");
    QCOMPARE(rows(SecureStorage::readEncrypted(m_data + u"/call-history.db"_s)), QStringList{QString::fromLatin1(kRowSecret)});
    // The row that was only in the write-ahead log survives, and the side files are gone.
    QCOMPARE(rows(SecureStorage::readEncrypted(m_data + u"/friends.db"_s)),
             QStringList{QString::fromLatin1(kRowSecret + "-WAL")});
    QVERIFY(!QFileInfo::exists(m_data + u"/friends.db-wal"_s));
    QVERIFY(!QFileInfo::exists(m_data + u"/friends.db-shm"_s));
    // Logs are redacted while converted.
    const QByteArray log = SecureStorage::readEncrypted(m_logs + u"/sdk/old.log"_s);
    QVERIFY(!log.contains("alice@example.org"));
    QVERIFY(log.contains("[identity]"));
    // Owner-only files.
    QCOMPARE(QFile::permissions(m_config) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

void TestSecureStorage::secondStartOnlyReads() {
    writePlainProfile();
    QVERIFY(prepareOnce());
    const auto before = snapshot(m_root->path());
    QStringList labels;
    QVERIFY(prepareOnce([&labels](const char *label) { labels << QString::fromLatin1(label); }));
    // Equal bytes everywhere mean that the second start neither encrypted a file again nor left a
    // new one behind.
    QCOMPARE(snapshot(m_root->path()), before);
    QCOMPARE(labels, (QStringList{u"key-ready"_s, u"journal-ready"_s, u"cleanup"_s}));
}

void TestSecureStorage::deletedKeyFailsAndCreatesNone() {
    writePlainProfile();
    QVERIFY(prepareOnce());
    QCOMPARE(NativeSecureKeyStore().remove(SecureStorage::keyId(profile())), SecureKeyStore::Ok);
    const auto before = snapshot(m_root->path());
    SecureStorage storage;
    QVERIFY(!prepare(storage));
    QVERIFY(!storage.ready());
    QVERIFY(storage.failureMessage().startsWith(u"Start or unlock the OS keychain"_s));
    QCOMPARE(snapshot(m_root->path()), before);
    // Creating a key now would not bring the files back: they are encrypted with the lost one. The
    // start has to fail and leave the entry missing.
    QCOMPARE(NativeSecureKeyStore().read(SecureStorage::keyId(profile())).status, SecureKeyStore::NotFound);
}

void TestSecureStorage::wrongKeyFails() {
    writePlainProfile();
    QVERIFY(prepareOnce());
    // The replacement has the same 32 bytes of length as a real key, so it can be rejected only by
    // trying it on encrypted data and not by its size.
    QCOMPARE(NativeSecureKeyStore().write(SecureStorage::keyId(profile()), QByteArray(32, '\x42')),
             SecureKeyStore::WriteStatus::Written);
    const auto before = snapshot(m_root->path());
    QVERIFY(!prepareOnce());
    QCOMPARE(snapshot(m_root->path()), before);
}

void TestSecureStorage::tamperedFileFails_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset"); // xor 1 at this byte; negative: counted from the end
    QTest::newRow("configuration header tag") << u"config"_s << 40;
    QTest::newRow("database size field") << u"data/call-history.db"_s << 28;
    QTest::newRow("database chunk") << u"data/call-history.db"_s << -3;
    QTest::newRow("log chunk") << u"data/logs/sdk/old.log"_s << -1;
    QTest::newRow("key check") << u"data/.privacy-keycheck"_s << 90;
}

void TestSecureStorage::tamperedFileFails() {
    QFETCH(QString, file);
    QFETCH(int, offset);
    writePlainProfile();
    QVERIFY(prepareOnce());
    const QString path = file == u"config"_s ? m_config : m_root->filePath(file);
    QByteArray bytes = readFileBytes(path);
    // A negative offset counts back from the end: for a file of 1000 bytes, -1 gives byte 999 and
    // -3 gives byte 997.
    const int at = offset >= 0 ? offset : int(bytes.size()) + offset;
    // Flipping the lowest bit changes the byte whatever its value was; writing a fixed value might
    // not.
    bytes[at] = char(bytes[at] ^ 0x01);
    QVERIFY(writeFileBytes(path, bytes));
    // Taken after the damage, so the comparison shows that the failing start neither repaired nor
    // replaced anything.
    const auto before = snapshot(m_root->path());
    QVERIFY(!prepareOnce());
    QCOMPARE(snapshot(m_root->path()), before);
}

void TestSecureStorage::plaintextDatabaseInConvertedProfileFails() {
    writePlainProfile();
    QVERIFY(prepareOnce());
    // This database is not in the profile's list, yet it still stops the start. Once a profile is
    // converted, a plaintext database in its folder is refused and left as it is, not quietly
    // encrypted.
    QVERIFY(makeDatabase(m_data + u"/late.db"_s, kRowSecret));
    QVERIFY(!prepareOnce());
    QVERIFY(readFileBytes(m_data + u"/late.db"_s).startsWith("SQLite format 3"));
}

void TestSecureStorage::crashAtCheckpointThenRerun_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("occurrence");
    QTest::newRow("key ready") << u"key-ready"_s << 1;
    QTest::newRow("journal ready") << u"journal-ready"_s << 1;
    QTest::newRow("first copy verified") << u"copy-verified"_s << 1;
    // Stops with the conversion half done: two files are already replaced and the others are still
    // plaintext.
    QTest::newRow("second file replaced") << u"replaced"_s << 2;
    // writePlainProfile() leaves four files to convert: the configuration, two databases and one
    // log. The fourth verified copy is the log's.
    QTest::newRow("log copy verified") << u"copy-verified"_s << 4;
    QTest::newRow("cleanup") << u"cleanup"_s << 1;
}

// A crash anywhere leaves every file whole (plaintext or verified ciphertext); the next start
// finishes the conversion.
void TestSecureStorage::crashAtCheckpointThenRerun() {
    QFETCH(QString, label);
    QFETCH(int, occurrence);
    writePlainProfile();
    int seen = 0;
    // The count goes up only for the wanted label. For "replaced" with occurrence 2, the first
    // replacement sets seen to 1 and the conversion goes on; the second sets it to 2 and throws.
    // prepare turns the exception into a false result, so it does not reach the case.
    QVERIFY(!prepareOnce([&](const char *reached) {
        if (label == QLatin1String(reached) && ++seen == occurrence)
            throw Stop();
    }));
    // Shows that the start failed at the chosen checkpoint; a failure before it would leave the
    // count lower.
    QCOMPARE(seen, occurrence);
    // Each candidate is either the old plaintext or fully encrypted.
    for (const QString &path : {m_config, m_data + u"/call-history.db"_s, m_data + u"/friends.db"_s}) {
        const QByteArray bytes = readFileBytes(path);
        // The three accepted beginnings are those of an encrypted file, a plaintext database and
        // the plaintext configuration. An empty or cut-off file matches none of them.
        QVERIFY2(bytes.startsWith("vxEncryptedFs") || bytes.startsWith("SQLite format 3") || bytes.startsWith("[sip]"),
                 qPrintable(path));
    }
    // A new object, because a storage can be prepared only once.
    SecureStorage storage;
    QVERIFY(prepare(storage));
    verifyNoPlaintext();
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-migration"_s));
    QCOMPARE(SecureStorage::readEncrypted(m_config), "[sip]\ncontact=" + kConfigSecret + "\n");
    // The row that existed only in the write-ahead log must survive the interruption too, wherever
    // it fell between copying the database and deleting its side files.
    QCOMPARE(rows(SecureStorage::readEncrypted(m_data + u"/friends.db"_s)),
             QStringList{QString::fromLatin1(kRowSecret + "-WAL")});
}

void TestSecureStorage::sideFilesAfterConversion_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("starts");
    // An empty log holds no transactions, so deleting it loses nothing; a log with content might,
    // so the start is refused instead.
    QTest::newRow("empty -wal is deleted") << QByteArray() << true;
    QTest::newRow("non-empty -wal fails") << "junk"_ba << false;
}

void TestSecureStorage::sideFilesAfterConversion() {
    QFETCH(QByteArray, content);
    QFETCH(bool, starts);
    writePlainProfile();
    QVERIFY(prepareOnce());
    QVERIFY(writeFileBytes(m_data + u"/call-history.db-wal"_s, content));
    QCOMPARE(prepareOnce(), starts);
    // The file is gone after a successful start and still there after a refused one.
    QCOMPARE(QFileInfo::exists(m_data + u"/call-history.db-wal"_s), !starts);
}

// A crash in a transaction of a database kept through the encrypted SQLite file system leaves
// its encrypted journal beside it (here: the files copied while the transaction ran, which is
// what the disk then holds). The next start accepts it, and SQLite rolls back to the commit.
void TestSecureStorage::journalOfInterruptedTransaction() {
    const QString database = m_data + u"/call-history.db"_s;
    const QString journal = database + u"-journal"_s;
    QByteArray databaseImage, journalImage;
    {
        SecureStorage storage;
        QVERIFY(prepare(storage));
        sqlite3 *db = nullptr;
        // Opened through the encrypted file system while the storage is alive, so the database and
        // its journal are encrypted from their first byte.
        QCOMPARE(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 vexkit::EncryptedSqliteVfs::name()),
                 SQLITE_OK);
        QVERIFY(exec(db, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES('" + kRowSecret + "');"));
        // A cache smaller than the transaction: SQLite syncs its journal and writes pages early.
        QVERIFY(exec(db, "PRAGMA cache_size=5; BEGIN; UPDATE t SET v = 'gone';"
                         "INSERT INTO t SELECT hex(randomblob(1500)) FROM (WITH RECURSIVE c(x) AS"
                         " (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) SELECT x FROM c);"));
        databaseImage = readFileBytes(database);
        journalImage = readFileBytes(journal);
        // Closing rolls the open transaction back and removes the journal. The images read just
        // before are therefore written back afterwards to restore the interrupted state.
        sqlite3_close(db);
    }
    QVERIFY(journalImage.size() > 77);
    QVERIFY(writeFileBytes(database, databaseImage));
    QVERIFY(writeFileBytes(journal, journalImage));

    SecureStorage storage;
    QVERIFY(prepare(storage));
    verifyNoPlaintext();
    QCOMPARE(readFileBytes(journal), journalImage); // only read
    sqlite3 *db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a missing database is an error and not a new empty
    // one.
    QCOMPARE(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, vexkit::EncryptedSqliteVfs::name()),
             SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    QStringList values;
    if (sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &s, nullptr) == SQLITE_OK) {
        // The first step reads the database, and there SQLite finds the leftover journal and rolls
        // back before it returns a row.
        while (sqlite3_step(s) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Neither 'gone' nor any of the random rows may appear, since their transaction was never
    // committed.
    QCOMPARE(values, QStringList{QString::fromLatin1(kRowSecret)});
    QVERIFY(!QFileInfo::exists(journal));
}

void TestSecureStorage::symbolicLinksFail_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("file in the logs folder") << u"data/logs/linked.log"_s;
    QTest::newRow("profile database") << u"data/call-history.db"_s;
    QTest::newRow("logs folder itself") << u"data/logs"_s;
}

void TestSecureStorage::symbolicLinksFail() {
    QFETCH(QString, link);
    const QString target = m_root->filePath(u"outside/target.log"_s);
    QVERIFY(writeFileBytes(target, "outside " + kLogSecret));
    QVERIFY(QDir().mkpath(m_data));
    // For the row that links the logs folder itself, the folder must not exist yet, because the
    // link takes its place. The other rows need it as a real folder.
    if (!link.endsWith(u"logs"_s))
        QVERIFY(QDir().mkpath(m_logs));
    // The logs folder is linked to the folder around the target, the other rows to the target file
    // itself.
    QVERIFY(QFile::link(link.endsWith(u"logs"_s) ? QFileInfo(target).path() : target, m_root->filePath(link)));
    QVERIFY(!prepareOnce());
    QCOMPARE(readFileBytes(target), "outside " + kLogSecret); // never followed
}

void TestSecureStorage::archivesInLogsStopStart_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("zip") << u"diagnostics.zip"_s;
    QTest::newRow("crash dump") << u"crash/report.dmp"_s;
    QTest::newRow("gzip") << u"old.log.gz"_s;
}

void TestSecureStorage::archivesInLogsStopStart() {
    QFETCH(QString, name);
    const QString path = m_logs + u"/"_s + name;
    // All rows get the same bytes, so the cases differ in nothing but the file's name and place.
    QVERIFY(writeFileBytes(path, "PK archive " + kLogSecret));
    SecureStorage storage;
    QVERIFY(!prepare(storage));
    QCOMPARE(storage.failureMessage(), u"An older diagnostic archive requires offline redacted conversion before "
                                       u"startup. The original archive has been preserved."_s);
    QCOMPARE(readFileBytes(path), "PK archive " + kLogSecret);
}

void TestSecureStorage::configuredPaths_data() {
    QTest::addColumn<QString>("line"); // %1: the data folder, %2: a folder outside the profile
    QTest::addColumn<QString>("database"); // relative to the root; empty: none
    QTest::addColumn<bool>("converted");
    QTest::addColumn<bool>("starts");
    QTest::newRow("sqlite3 scheme") << u"[storage]\nuri=sqlite3://%1/sub/custom.db"_s << u"data/sub/custom.db"_s << true << true;
    QTest::newRow("db= quoted path with a space")
        << u"[storage]\ncall_logs_db_uri=db=\"%1/sub/with space.db\" mode=rw"_s << u"data/sub/with space.db"_s << true << true;
    // An address that names no local database stops the start, while the value null in the next
    // row means no database and is accepted.
    QTest::newRow("other scheme") << u"[storage]\nfriends_db_uri=https://example.org/x.db"_s << QString() << false << false;
    QTest::newRow("null") << u"[storage]\nuri=null"_s << QString() << false << true;
    QTest::newRow("database outside the profile is left alone")
        << u"[vanta]\nx3dh_db_path=%2/x3dh.sqlite"_s << u"outside/x3dh.sqlite"_s << false << true;
    QTest::newRow("logs folder outside the profile is not walked")
        << u"[ui]\nlogs_folder=%2/logs"_s << u"outside/logs/other.log"_s << false << true;
    QTest::newRow("logs folder inside the profile is converted")
        << u"[ui]\nlogs_folder=%1/extra-logs"_s << u"data/extra-logs/other.log"_s << true << true;
}

void TestSecureStorage::configuredPaths() {
    QFETCH(QString, line);
    QFETCH(QString, database);
    QFETCH(bool, converted);
    QFETCH(bool, starts);
    const QString outside = m_root->filePath(u"outside"_s);
    // The placeholders are filled in here because the temporary folder is not yet known when the
    // rows are written.
    QVERIFY(writeFileBytes(m_config, QString(line).replace(u"%1"_s, m_data).replace(u"%2"_s, outside).toUtf8() + "\n"));
    const QString path = database.isEmpty() ? QString() : m_root->filePath(database);
    if (!path.isEmpty()) {
        if (path.endsWith(u".log"_s))
            QVERIFY(writeFileBytes(path, "text " + kLogSecret));
        else
            QVERIFY(makeDatabase(path, kRowSecret));
    }
    // Has to exist before the start so that the warning about outside paths is captured.
    LogCapture logs;
    QCOMPARE(prepareOnce(), starts);
    if (!path.isEmpty())
        QCOMPARE(readFileBytes(path).startsWith("vxEncryptedFs"), converted);
    // A path outside the profile is reported exactly once. For rows without a database the path is
    // empty and this check does not apply.
    if (path.startsWith(outside))
        QCOMPARE(logs.count(QtWarningMsg, u"outside the profile folders"_s), 1);
}

void TestSecureStorage::oversizedConfigurationFails() {
    // A 6-byte section line and 4 MiB of filler, 4194310 bytes in all. The start refuses it and
    // leaves the file in plaintext.
    QVERIFY(writeFileBytes(m_config, "[sip]\n" + QByteArray(4194304, 'x')));
    QVERIFY(!prepareOnce());
    QVERIFY(readFileBytes(m_config).startsWith("[sip]"));
}

void TestSecureStorage::oneInstancePerProfileAndProcess() {
    {
        QVERIFY(QDir().mkpath(m_data));
        // Stands in for another running instance. The inner scope releases the lock, so the start
        // that follows it can succeed.
        QLockFile other(m_data + u"/.privacy.lock"_s);
        QVERIFY(other.tryLock(0));
        QVERIFY(!prepareOnce());
    }
    SecureStorage first;
    QVERIFY(prepare(first));
    QVERIFY(!prepare(first)); // once per object

    // Another profile in the same process waits for the first storage to go.
    const QString savedData = m_data, savedConfig = m_config;
    // The second profile has a data folder and thus a lock file of its own, so its refusal comes
    // from the storage still alive in this process and not from the lock.
    m_data = m_root->filePath(u"second"_s);
    m_logs = m_data + u"/logs"_s;
    m_config = m_root->filePath(u"second/config"_s);
    QVERIFY(!prepareOnce());
    // cleanup() derives the name of the key from these members; without the restore it would leave
    // the first profile's key in the keychain.
    m_data = savedData;
    m_logs = m_data + u"/logs"_s;
    m_config = savedConfig;
}

void TestSecureStorage::encryptedReadsAndWrites() {
    SecureStorage storage;
    QVERIFY(prepare(storage));
    const QString path = m_data + u"/call-outcomes/1.json"_s;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(SecureStorage::writeEncrypted(path, QByteArray()));
    // Empty content still produces a file with the encrypted header, so an empty value can be told
    // from a missing file.
    QVERIFY(readFileBytes(path).startsWith("vxEncryptedFs"));
    QCOMPARE(SecureStorage::readEncrypted(path), QByteArray());
    QVERIFY(SecureStorage::writeEncrypted(path, "{\"outcome\":1}"_ba));
    QCOMPARE(SecureStorage::readEncrypted(path), "{\"outcome\":1}"_ba);
    QVERIFY(!QFileInfo::exists(path + u".privacy-new"_s));

    // A temporary left by a crash before the rename does not block the next write.
    QVERIFY(writeFileBytes(path + u".privacy-new"_s, "half written"_ba));
    QVERIFY(SecureStorage::writeEncrypted(path, "{\"outcome\":2}"_ba));
    QCOMPARE(SecureStorage::readEncrypted(path), "{\"outcome\":2}"_ba);

    const QString plain = m_root->filePath(u"plain.txt"_s);
    QVERIFY(writeFileBytes(plain, "readable"_ba));
    // Plaintext is refused with an exception and not handed back as it is. A missing file throws
    // as well, so a caller cannot mistake either for the empty result accepted above.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SecureStorage::readEncrypted(plain));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SecureStorage::readEncrypted(m_data + u"/missing"_s));
}

// A write that cannot be made leaves the file as it was and says where it stopped and why:
// the only account of a refused save that shows up once in many runs.
void TestSecureStorage::refusedWriteSaysWhy_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("warning");
    // The first row fails before a temporary exists. The second gets as far as a finished
    // temporary and fails when it should take the target's place.
    QTest::newRow("no folder") << u"no/such/folder/x"_s << u"Writing x failed at opening the temporary: No such file$"_s;
    QTest::newRow("a folder in its place")
        << u"data/outcomes"_s << u"Writing outcomes failed at replacing the file: Filename refers to a directory$"_s;
}

void TestSecureStorage::refusedWriteSaysWhy() {
    QFETCH(QString, place);
    QFETCH(QString, warning);
    SecureStorage storage;
    QVERIFY(prepare(storage));
    // The folder is given content so that the check below would notice if the refused write had
    // removed or replaced it.
    QVERIFY(QDir().mkpath(m_data + u"/outcomes/kept"_s));
    const QString path = m_root->filePath(place);
    // Must be set up before the write. Qt Test fails the case if the message does not arrive, so
    // this also proves that the reason is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[SecureStorage\\] "_s + warning));
    QVERIFY(!SecureStorage::writeEncrypted(path, "x"_ba));
    QVERIFY(QFileInfo::exists(m_data + u"/outcomes/kept"_s));
    QVERIFY(!QFileInfo::exists(path + u".privacy-new"_s));
}

void TestSecureStorage::readLimit() {
    SecureStorage storage;
    QVERIFY(prepare(storage));
    const QString path = m_data + u"/big.bin"_s;
    // 67108864 bytes are 64 MiB, the largest content that is still read back. One byte more can be
    // written, but reading it throws: the limit applies to reads and counts the content, not the
    // larger encrypted file.
    QByteArray content(67108864, 'a');
    QVERIFY(SecureStorage::writeEncrypted(path, content));
    QCOMPARE(SecureStorage::readEncrypted(path).size(), content.size());
    content.append('b');
    QVERIFY(SecureStorage::writeEncrypted(path, content));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SecureStorage::readEncrypted(path));
}

// A keychain that does not answer the read fails the start after the limit, before anything
// is written.
void TestSecureStorage::stalledKeyReadFails() {
    QVERIFY(m_keyring.pauseKeyring());
    {
        SecureStorage storage;
        NativeSecureKeyStore slow(300);
        QVERIFY(!storage.prepare(profile(), slow, {}));
    }
    // Resumed before the case ends so that cleanup() and the later cases reach a keychain that
    // answers.
    QVERIFY(m_keyring.resumeKeyring());
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-creation-intent"_s));
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-keycheck"_s));
}

// The write never answers: the intent marker stays and says a key may exist. Once the late
// write is gone from the keychain and nothing was ever encrypted, a new key may be made.
void TestSecureStorage::stalledKeyWriteKeepsIntent() {
    {
        SecureStorage storage;
        FailingWriteStore store(m_keyring, FailingWriteStore::Stall);
        QVERIFY(!storage.prepare(profile(), store, {}));
        // No answer counts as Failed and not as Refused: the key may still be stored later, which
        // is why the marker has to stay.
        QCOMPARE(store.last, SecureKeyStore::WriteStatus::Failed);
    }
    QVERIFY(m_keyring.resumeKeyring());
    QCOMPARE(readFileBytes(m_data + u"/.privacy-creation-intent"_s), "credential creation pending"_ba);
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-keycheck"_s));
    // The late write lands; the user's keychain then loses it.
    NativeSecureKeyStore store;
    // Polls for up to 20 seconds, since the resumed daemon handles the waiting write in its own
    // time.
    QTRY_COMPARE_WITH_TIMEOUT(store.read(SecureStorage::keyId(profile())).status, SecureKeyStore::Ok, 20000);
    QCOMPARE(store.remove(SecureStorage::keyId(profile())), SecureKeyStore::Ok);
    // Here the marker is present, the keychain has no key and no key check file exists, so no data
    // can depend on the lost key.
    QVERIFY(prepareOnce());
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-creation-intent"_s));

    // With anything encrypted besides the marker, a lost key is never replaced.
    QCOMPARE(store.remove(SecureStorage::keyId(profile())), SecureKeyStore::Ok);
    // The marker is put back by hand, so the state differs from the successful start above in the
    // encrypted key check file which that start left behind. That file alone has to prevent a new
    // key.
    QVERIFY(writeFileBytes(m_data + u"/.privacy-creation-intent"_s, "credential creation pending"_ba));
    QVERIFY(!prepareOnce());
}

// A refusal means nothing was stored, so the intent marker goes and a later start begins
// afresh. The Secret Service here cannot be made to refuse (a killed daemon is "other error"),
// so the port answers Refused for this one case, reading through the real keychain.
void TestSecureStorage::refusedKeyWriteRemovesIntent() {
    class RefusingStore : public SecureKeyStore {
    public:
        // Reading the real keychain reports that no key exists yet, which leads prepare to the
        // write that is then refused.
        ReadResult read(const QString &name) override { return m_real.read(name); }
        WriteStatus write(const QString &, const QByteArray &) override { return WriteStatus::Refused; }

    private:
        NativeSecureKeyStore m_real;
    } refusing;
    {
        SecureStorage storage;
        QVERIFY(!storage.prepare(profile(), refusing, {}));
    }
    // The folder exists, so the start got as far as creating it, and the missing marker is not
    // just the result of a missing folder.
    QVERIFY(QFileInfo::exists(m_data));
    QVERIFY(!QFileInfo::exists(m_data + u"/.privacy-creation-intent"_s));
    QVERIFY(prepareOnce());
}

// The daemon dies between the read and the write: the write's outcome is open (Failed), so
// the intent marker stays.
void TestSecureStorage::killedKeychainKeepsIntent() {
    SecureStorage storage;
    // The read still succeeds and the daemon dies inside write(), so the marker is already on disk
    // when the keychain goes away.
    FailingWriteStore store(m_keyring, FailingWriteStore::Kill);
    QVERIFY(!storage.prepare(profile(), store, {}));
    QCOMPARE(store.last, SecureKeyStore::WriteStatus::Failed);
    QCOMPARE(readFileBytes(m_data + u"/.privacy-creation-intent"_s), "credential creation pending"_ba);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_SecureStorage.moc"
