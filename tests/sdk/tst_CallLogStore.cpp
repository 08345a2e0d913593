// The call history on real files: through the encrypted SQLite file system once the toolbox
// encrypts, through whole-file writes otherwise, and files of either path read by the other.
#include "sdk/CallLogStore.h"

#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"
#include "sdk/LoggingServiceListener.h"
#include "sdk/TestControl.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kKey(32, '\x2c');
const QByteArray kOtherKey(32, '\x3d');
const std::string kPeer = "sip:marker-peer-4711@example.com";
const std::string kRefKey = "marker-reference-0815";

void useKey(const QByteArray &key) {
    vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
        if (file.encryptionSuiteGet() == vexkit::SuitePlain)
            return;
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
    });
}

std::shared_ptr<tavrel::CallLog> newLog(int index) {
    auto log = tavrel::CallLog::create(tavrel::Call::Dir::Outgoing, tavrel::Address::parse("sip:me@example.com"),
                                       tavrel::Address::parse(kPeer));
    log->setRefKey(kRefKey + "-" + std::to_string(index));
    return log;
}

QStringList refKeys(const std::shared_ptr<tavrel::CallLogStore> &store) {
    QStringList keys;
    for (const auto &log : store->list(-1))
        keys << QString::fromStdString(log->getRefKey());
    keys.sort();
    return keys;
}

// The ref_key column of a database image, read with SQLite over memory; nullopt when the
// bytes are no such database.
std::optional<QStringList> refKeysOfImage(const std::string &image) {
    sqlite3 *db = nullptr;
    std::optional<QStringList> keys;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(image.size()));
        std::memcpy(buffer, image.data(), image.size());
        sqlite3_stmt *s = nullptr;
        if (sqlite3_deserialize(db, "main", buffer, sqlite3_int64(image.size()), sqlite3_int64(image.size()),
                                SQLITE_DESERIALIZE_FREEONCLOSE) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT ref_key FROM call_log", -1, &s, nullptr) == SQLITE_OK) {
            keys = QStringList();
            while (sqlite3_step(s) == SQLITE_ROW)
                *keys << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
            keys->sort();
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return keys;
}

// A call history image as the whole-file path writes it: a memory database, serialized. The
// table as the oldest files have it, or (withFinished) as files before conference rooms were kept.
std::string historyImage(const QStringList &keys, bool withFinished = false) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QByteArray sql = "CREATE TABLE call_log (id INTEGER PRIMARY KEY AUTOINCREMENT, call_id TEXT NOT NULL,"
                     " direction INTEGER NOT NULL, from_address TEXT NOT NULL, to_address TEXT NOT NULL,"
                     " status INTEGER NOT NULL, duration INTEGER NOT NULL, start_date INTEGER NOT NULL,"
                     " error_reason INTEGER, error_code INTEGER, error_phrase TEXT, quality REAL NOT NULL,"
                     " video INTEGER NOT NULL, conference INTEGER NOT NULL, ref_key TEXT NOT NULL" +
                     QByteArray(withFinished ? ", finished INTEGER NOT NULL DEFAULT 1);" : ");");
    for (const QString &key : keys)
        sql += "INSERT INTO call_log (call_id, direction, from_address, to_address, status, duration, start_date,"
               " quality, video, conference, ref_key) VALUES ('c', 0, 'sip:me@example.com', '" +
               QByteArray(kPeer.c_str()) + "', 0, 0, 1, -1, 0, 0, '" + key.toUtf8() + "');";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_int64 size = 0;
    unsigned char *data = sqlite3_serialize(db, "main", &size, 0);
    std::string image(reinterpret_cast<const char *>(data), size_t(size));
    sqlite3_free(data);
    sqlite3_close(db);
    return image;
}
// The conference chat room each stored log keeps, by reference key ("-" for none).
QMap<QString, QString> chatRooms(const std::shared_ptr<tavrel::CallLogStore> &store) {
    QMap<QString, QString> rooms;
    for (const auto &log : store->list(-1))
        rooms.insert(QString::fromStdString(log->getRefKey()),
                     log->getChatRoomAddress() ? QString::fromStdString(log->getChatRoomAddress()->asStringUriOnly()) : u"-"_s);
    return rooms;
}

std::shared_ptr<tavrel::CallLog> meetingLog(const std::string &refKey, const std::string &chatRoomUri) {
    tavrel::TestControl::SeededCallLog seed;
    seed.dir = tavrel::Call::Dir::Outgoing;
    seed.remoteUri = "sip:conf-1@focus.example.org";
    seed.startDate = 1000;
    seed.conference = true;
    seed.chatRoomUri = chatRoomUri;
    auto log = tavrel::TestControl::callLogOf(seed);
    if (log)
        log->setRefKey(refKey);
    return log;
}

// The SDK's log lines written while it is listening.
class LogLines : public tavrel::LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &, const std::string &, tavrel::LogLevel,
                             const std::string &message) override {
        lines << QString::fromStdString(message);
    }
    QStringList lines;
};

// A second connection of this process to the history file holding its write lock: every
// change the store makes meanwhile is refused (SQLITE_BUSY) until it lets go.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string &path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, vexkit::EncryptedSqliteVfs::name()) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder() {
        release();
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }
    void release() {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};
} // namespace

class TestCallLogStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void encryptedProfileWorksOnTheFile();
    void wholeFileHistoryOpensThroughFileSystem();
    void fileSystemHistoryReadsAsWholeFile();
    void refusedFileIsMovedAside_data();
    void refusedFileIsMovedAside();
    void historyWaitsForItsKey_data();
    void historyWaitsForItsKey();
    void plainProfileKeepsWholeFileWrites();
    void conferenceRoomIsKept_data();
    void conferenceRoomIsKept();
    void olderHistoryGainsConferenceRooms_data();
    void olderHistoryGainsConferenceRooms();
    void refusedFinishIsKept_data();
    void refusedFinishIsKept();
    void refusalTellsItsStepAndCause();

private:
    std::string path() const { return m_dir->filePath(u"call-history.db"_s).toStdString(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCallLogStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    useKey(kKey);
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
}

void TestCallLogStore::cleanup() {
    vxkt_vfs_set_default(nullptr);
    vexkit::VfsEncryption::openCallbackSet({});
}

// Every change is committed to the encrypted file at once: a second store reads it, and the
// raw file never shows the history's texts.
void TestCallLogStore::encryptedProfileWorksOnTheFile() {
    const auto store = tavrel::CallLogStore::open(path());
    QVERIFY(store);
    QStringList expected;
    for (int i = 0; i < 5; ++i) {
        const auto log = newLog(i);
        QVERIFY(store->add(log));
        QVERIFY(log->storageId() > 0);
        expected << QString::fromStdString(kRefKey + "-" + std::to_string(i));
    }
    QVERIFY(store->lastSaveOk());
    auto logs = store->list(-1);
    QVERIFY(store->remove(logs.front()->storageId()));
    expected.removeOne(QString::fromStdString(logs.front()->getRefKey()));
    logs.back()->setRefKey("marker-reference-changed");
    expected.replace(expected.indexOf(QString::fromStdString(kRefKey + "-0")), u"marker-reference-changed"_s);
    expected.sort();

    const QByteArray raw = readFileBytes(QString::fromStdString(path()));
    QVERIFY(raw.startsWith("vxEncryptedFs"));
    QVERIFY(!raw.contains("marker-"));
    QVERIFY(!raw.contains("SQLite format 3"));
    QVERIFY(!QFile::exists(QString::fromStdString(path()) + u"-journal"_s));

    const auto again = tavrel::CallLogStore::open(path());
    QVERIFY(again);
    QCOMPARE(refKeys(again), expected);
    QVERIFY(again->clear());
    QCOMPARE(refKeys(store), QStringList());
}

// A history file written whole, as before the file system existed, opens unchanged.
void TestCallLogStore::wholeFileHistoryOpensThroughFileSystem() {
    QVERIFY(tavrel::FileLayer::instance()->write(path(), historyImage({u"old-a"_s, u"old-b"_s})));
    QVERIFY(readFileBytes(QString::fromStdString(path())).startsWith("vxEncryptedFs"));
    const auto store = tavrel::CallLogStore::open(path());
    QVERIFY(store);
    QCOMPARE(refKeys(store), (QStringList{u"old-a"_s, u"old-b"_s}));
    QVERIFY(store->add(newLog(1)));
    const auto again = tavrel::CallLogStore::open(path());
    QCOMPARE(refKeys(again), (QStringList{QString::fromStdString(kRefKey + "-1"), u"old-a"_s, u"old-b"_s}));
}

// And the other way: the file is one database image in the layer's format, whole.
void TestCallLogStore::fileSystemHistoryReadsAsWholeFile() {
    {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        QVERIFY(store->add(newLog(1)));
        QVERIFY(store->add(newLog(2)));
    }
    const auto image = tavrel::FileLayer::instance()->read(path());
    QVERIFY(image.has_value());
    QCOMPARE(refKeysOfImage(*image).value_or(QStringList{u"<no database>"_s}),
             (QStringList{QString::fromStdString(kRefKey + "-1"), QString::fromStdString(kRefKey + "-2")}));
}

void TestCallLogStore::refusedFileIsMovedAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("another key") << u"key"_s << true;
    QTest::newRow("damaged chunk") << u"chunk"_s << true;
    QTest::newRow("not a database") << u"text"_s << true;
    QTest::newRow("plain profile, not a database") << u"text"_s << false;
    QTest::newRow("plain profile, another database") << u"schema"_s << false;
}

// A history that cannot be read now may be readable with the right key or a restored copy:
// it is never replaced, but moved aside unchanged and owner-only, and the calls made from then
// on are kept in a fresh history on the path, there after a restart.
void TestCallLogStore::refusedFileIsMovedAside() {
    QFETCH(QString, damage);
    QFETCH(bool, encrypted);
    if (!encrypted)
        vxkt_vfs_set_default(nullptr);
    const QString file = QString::fromStdString(path());
    if (damage == u"text"_s) {
        QVERIFY(tavrel::FileLayer::instance()->write(path(), "some other content"));
    } else if (damage == u"schema"_s) {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x TEXT); CREATE INDEX call_log ON other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        QVERIFY(store->add(newLog(1)));
    }
    QByteArray bytes = readFileBytes(file);
    if (damage == u"key"_s)
        useKey(kOtherKey);
    else if (damage == u"chunk"_s)
        bytes[90] = char(bytes[90] ^ 0x04);
    QVERIFY(writeFileBytes(file, bytes));

    const auto logLines = std::make_shared<LogLines>();
    tavrel::LoggingService::get()->addListener(logLines);
    auto store = tavrel::CallLogStore::open(path());
    tavrel::LoggingService::get()->removeListener(logLines);
    QVERIFY(store);
    QVERIFY(store->persistent());
    QCOMPARE(refKeys(store), QStringList());
    QVERIFY(store->add(newLog(2)));
    QVERIFY(store->lastSaveOk());

    const QStringList aside = QDir(m_dir->path()).entryList({u"call-history.db.refused-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    const QString asideFile = m_dir->filePath(aside.first());
    QCOMPARE(readFileBytes(asideFile), bytes);
    QCOMPARE(QFile::permissions(asideFile) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY2(std::any_of(logLines->lines.cbegin(), logLines->lines.cend(),
                         [&](const QString &line) { return line.contains(asideFile); }),
             qPrintable(logLines->lines.join(u'\n')));
    // The user is to be told where it went.
    QCOMPARE(QString::fromStdString(store->movedAside()), asideFile);

    store.reset();
    auto restarted = tavrel::CallLogStore::open(path());
    QVERIFY(restarted);
    QCOMPARE(refKeys(restarted), QStringList{QString::fromStdString(kRefKey + "-2")});
    QCOMPARE(readFileBytes(asideFile), bytes);

    // A second refusal keeps the first file aside too.
    restarted.reset();
    QVERIFY(writeFileBytes(file, QByteArray(4096, 'x')));
    QVERIFY(tavrel::CallLogStore::open(path()));
    QCOMPARE(QDir(m_dir->path()).entryList({u"call-history.db.refused-*"_s}, QDir::Files).size(), 2);
    QCOMPARE(readFileBytes(asideFile), bytes);
}

void TestCallLogStore::historyWaitsForItsKey_data() {
    QTest::addColumn<bool>("fileSystem");
    QTest::newRow("no key given") << true;
    QTest::newRow("encrypted file system not in force") << false;
}

// A history refused only because its key was not at hand (the keychain locked or out of reach)
// used to be moved aside like a damaged one, and the next start with the key began empty. It
// stays where it is, untouched, the calls of this run are kept in memory, and the next start
// with the key reads it.
void TestCallLogStore::historyWaitsForItsKey() {
    QFETCH(bool, fileSystem);
    {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        QVERIFY(store->add(newLog(1)));
    }
    const QString file = QString::fromStdString(path());
    const QByteArray bytes = readFileBytes(file);
    QVERIFY(bytes.startsWith("vxEncryptedFs"));
    if (fileSystem)
        vexkit::VfsEncryption::openCallbackSet({});
    else
        vxkt_vfs_set_default(nullptr);

    auto store = tavrel::CallLogStore::open(path());
    QVERIFY(store);
    QVERIFY(!store->persistent());
    QVERIFY(store->movedAside().empty());
    QCOMPARE(refKeys(store), QStringList());
    QVERIFY(store->add(newLog(2)));
    store.reset();
    QCOMPARE(readFileBytes(file), bytes);
    QCOMPARE(QDir(m_dir->path()).entryList({u"call-history.db.refused-*"_s}, QDir::Files), QStringList());

    useKey(kKey);
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    const auto withKey = tavrel::CallLogStore::open(path());
    QVERIFY(withKey);
    QVERIFY(withKey->persistent());
    QCOMPARE(refKeys(withKey), QStringList{QString::fromStdString(kRefKey + "-1")});
}

// Without encryption the history stays a plain SQLite file written whole.
void TestCallLogStore::plainProfileKeepsWholeFileWrites() {
    vxkt_vfs_set_default(nullptr);
    {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        QVERIFY(store->add(newLog(7)));
    }
    const std::string image = readFileBytes(QString::fromStdString(path())).toStdString();
    QVERIFY(image.rfind("SQLite format 3", 0) == 0);
    QCOMPARE(refKeysOfImage(image).value_or(QStringList()), QStringList{QString::fromStdString(kRefKey + "-7")});
    const auto again = tavrel::CallLogStore::open(path());
    QCOMPARE(refKeys(again), QStringList{QString::fromStdString(kRefKey + "-7")});
}

void TestCallLogStore::conferenceRoomIsKept_data() {
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("encrypted file system") << true;
    QTest::newRow("plain whole file") << false;
}

// A meeting's log keeps its conference's chat room across a restart, through the call's
// updates too; a log without one reads back without one.
void TestCallLogStore::conferenceRoomIsKept() {
    QFETCH(bool, encrypted);
    if (!encrypted)
        vxkt_vfs_set_default(nullptr);
    {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        const auto meeting = meetingLog("meeting", "sip:conf-1-chat@focus.example.org");
        QVERIFY(meeting);
        QVERIFY(store->begin(meeting));
        QVERIFY(store->complete(meeting));
        QVERIFY(store->add(meetingLog("no-room", "")));
        // An update of the stored log (its reference key) keeps the room.
        store->list(-1).back()->setRefKey("meeting-renamed");
        QVERIFY(store->lastSaveOk());
    }
    const auto again = tavrel::CallLogStore::open(path());
    QVERIFY(again);
    const QMap<QString, QString> expected{{u"meeting-renamed"_s, u"sip:conf-1-chat@focus.example.org"_s}, {u"no-room"_s, u"-"_s}};
    QCOMPARE(chatRooms(again), expected);
}

void TestCallLogStore::olderHistoryGainsConferenceRooms_data() {
    QTest::addColumn<bool>("withFinished");
    QTest::newRow("before calls were stored as they start") << false;
    QTest::newRow("before conference rooms were kept") << true;
}

// A history written before logs kept their conference's room opens with its rows, none of
// them with a room; a meeting logged since keeps its room, and the file still opens after.
void TestCallLogStore::olderHistoryGainsConferenceRooms() {
    QFETCH(bool, withFinished);
    vxkt_vfs_set_default(nullptr);
    QVERIFY(tavrel::FileLayer::instance()->write(path(), historyImage({u"old-a"_s, u"old-b"_s}, withFinished)));
    {
        const auto store = tavrel::CallLogStore::open(path());
        QVERIFY(store);
        QCOMPARE(chatRooms(store), (QMap<QString, QString>{{u"old-a"_s, u"-"_s}, {u"old-b"_s, u"-"_s}}));
        QVERIFY(store->add(meetingLog("meeting", "sip:conf-1-chat@focus.example.org")));
    }
    const auto again = tavrel::CallLogStore::open(path());
    QVERIFY(again);
    QCOMPARE(chatRooms(again), (QMap<QString, QString>{{u"meeting"_s, u"sip:conf-1-chat@focus.example.org"_s},
                                                       {u"old-a"_s, u"-"_s},
                                                       {u"old-b"_s, u"-"_s}}));
}

QTEST_GUILESS_MAIN(TestCallLogStore)
#include "tst_CallLogStore.moc"


void TestCallLogStore::refusedFinishIsKept_data() {
    QTest::addColumn<bool>("begun");        // the call's unfinished row was stored at its start
    QTest::addColumn<QString>("afterwards"); // what writes it once the file takes changes again
    QTest::newRow("row begun, written again") << true << u"retry"_s;
    QTest::newRow("never begun, written again") << false << u"retry"_s;
    QTest::newRow("row begun, the next call's change writes it") << true << u"next call"_s;
    QTest::newRow("never begun, the next call's change writes it") << false << u"next call"_s;
    QTest::newRow("row begun, the store closes") << true << u"close"_s;
    QTest::newRow("row begun, removed by the user while refused") << true << u"removed"_s;
    QTest::newRow("never begun, removed by the user while refused") << false << u"removed"_s;
}

// A call whose end the database refused is still in the history: listed and found at once,
// written once the file takes changes again, and there exactly once after a restart, finished
// (not cut short).
void TestCallLogStore::refusedFinishIsKept() {
    QFETCH(bool, begun);
    QFETCH(QString, afterwards);
    auto store = tavrel::CallLogStore::open(path());
    QVERIFY(store);
    QVERIFY(store->add(newLog(0))); // an earlier call
    const auto log = newLog(1);
    const QString key = QString::fromStdString(log->getRefKey());
    auto lock = std::make_unique<WriteLockHolder>(path());
    if (begun) {
        lock.reset();
        QVERIFY(store->begin(log));
        lock = std::make_unique<WriteLockHolder>(path());
    } else {
        QVERIFY(!store->begin(log));
    }
    QVERIFY(lock->held());
    QVERIFY(!store->complete(log));
    QVERIFY(store->hasUnsaved());
    const QStringList both{QString::fromStdString(kRefKey + "-0"), key};
    QCOMPARE(refKeys(store), both);
    QCOMPARE(store->list(1).size(), size_t(1));
    QVERIFY(store->list(1).front() == log); // the newest
    QVERIFY(!store->retryUnsaved());         // still refused

    lock->release();
    QStringList expected = both;
    if (afterwards == u"retry"_s) {
        QVERIFY(store->retryUnsaved());
    } else if (afterwards == u"next call"_s) {
        const auto next = newLog(2);
        QVERIFY(store->begin(next));
        QVERIFY(store->complete(next));
        expected << QString::fromStdString(next->getRefKey());
    } else if (afterwards == u"removed"_s) {
        QVERIFY(store->remove(log));
        expected.removeOne(key);
    }
    if (afterwards != u"close"_s)
        QVERIFY(!store->hasUnsaved());
    if (afterwards != u"close"_s)
        QCOMPARE(refKeys(store), expected);
    store.reset();

    const auto restarted = tavrel::CallLogStore::open(path());
    QVERIFY(restarted);
    QCOMPARE(refKeys(restarted), expected);
    for (const auto &stored : restarted->list(-1)) {
        const auto error = stored->getErrorInfo();
        QVERIFY2(!error || error->getPhrase() != tavrel::CallLogStore::kCutShortPhrase, stored->getRefKey().c_str());
    }
}

// A refused change says which step failed and SQLite's reason by name, and nothing of the
// call (its address, its reference).
void TestCallLogStore::refusalTellsItsStepAndCause() {
    const auto store = tavrel::CallLogStore::open(path());
    QVERIFY(store);
    const auto log = newLog(1);
    QVERIFY(store->begin(log));
    WriteLockHolder lock(path());
    QVERIFY(lock.held());
    QVERIFY(!store->complete(log));
    const QString why = QString::fromStdString(store->lastError());
    QVERIFY2(why.startsWith(u"update: SQLITE_BUSY: database is locked"_s), qPrintable(why));
    QVERIFY2(why.contains(u"file system: Locked by another connection"_s), qPrintable(why));
    QVERIFY2(!why.contains(u"marker-"_s), qPrintable(why));
    QVERIFY(!store->add(newLog(2)));
    QVERIFY2(store->lastError().rfind("insert: SQLITE_BUSY", 0) == 0, store->lastError().c_str());
}
