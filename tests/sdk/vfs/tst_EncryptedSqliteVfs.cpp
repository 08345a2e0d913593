// Real SQLite over the encrypted SQLite file system on real files: round trips, nothing in
// plaintext on disk (database, journal or temporary files), the layer's refusal texts, the
// in-process locks, and crashes of a child process in the middle of transactions.
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kKey(32, '\x17');
const QByteArray kOtherKey(32, '\x71');
const QByteArray kMarker = "committed-row-marker";
const QByteArray kUncommitted = "uncommitted-row-marker";
constexpr int kChunk = 65536;

void useKey(const QByteArray &key) {
    vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
        if (file.encryptionSuiteGet() == vexkit::SuitePlain)
            return;
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
    });
}

// A connection that closes itself.
struct Db {
    sqlite3 *handle = nullptr;
    int rc = SQLITE_ERROR;
    Db(const QString &path, const char *vfs, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, vfs);
    }
    ~Db() { sqlite3_close(handle); }
    bool ok() const { return rc == SQLITE_OK; }
    int exec(const QByteArray &sql) const { return sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr); }
    // The first column of every row, or nullopt when the query fails.
    std::optional<QList<QByteArray>> column(const QByteArray &sql) const {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        QList<QByteArray> values;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            values << QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                 sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            return std::nullopt;
        return values;
    }
    bool insert(const QByteArray &value) const {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, "INSERT INTO t(v) VALUES (?1)", -1, &statement, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_blob(statement, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }
};

QByteArray rowValue(const QByteArray &marker, int index, int size) {
    QByteArray value = marker + "-" + QByteArray::number(index) + "/";
    while (value.size() < size)
        value += marker;
    return value.left(std::max<int>(size, int(marker.size())));
}

// Every file below the folder whose bytes contain any of the texts.
QStringList filesContaining(const QString &folder, const QList<QByteArray> &texts) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QByteArray bytes = readFileBytes(file);
        for (const QByteArray &text : texts) {
            if (bytes.contains(text))
                found << QFileInfo(file).fileName() + u": "_s + QString::fromLatin1(text);
        }
    }
    return found;
}

// --- The child process the crash tests kill ---

// "spill": commits rows, then starts a transaction large enough that SQLite writes pages
// before the commit (its journal synced to disk first), says "ready" and waits to be killed.
// "commits": commits one row after another, numbered on from the rows already there, and
// prints the number of each once committed.
int runChild(const QString &mode, const QString &path) {
    useKey(kKey);
    Db db(path, vexkit::EncryptedSqliteVfs::name());
    if (!db.ok() || db.exec("CREATE TABLE IF NOT EXISTS t(v BLOB)") != SQLITE_OK)
        return 2;
    if (mode == u"spill"_s) {
        for (int i = 0; i < 3; ++i) {
            if (!db.insert(rowValue(kMarker, i, 3000)))
                return 3;
        }
        if (db.exec("PRAGMA cache_size=10") != SQLITE_OK || db.exec("BEGIN") != SQLITE_OK)
            return 4;
        const QString journal = path + u"-journal"_s;
        for (int i = 0; readFileBytes(journal).size() <= 77 || i < 200; ++i) {
            if (!db.insert(rowValue(kUncommitted, i, 3000)))
                return 5;
        }
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line); // killed before anything arrives
        return 6;
    }
    const auto existing = db.column("SELECT count(*) FROM t");
    if (!existing)
        return 8;
    for (int i = existing->isEmpty() ? 1 : existing->first().toInt() + 1;; ++i) {
        if (!db.insert(rowValue(kMarker, i, 5000 + (i % 7) * 9000)))
            return 7;
        std::cout << i << std::endl;
    }
}

} // namespace

class TestEncryptedSqliteVfs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredButNotDefault();
    void roundTrip_data();
    void roundTrip();
    void nothingPlainOnDisk();
    void refusedWithTheLayersText_data();
    void refusedWithTheLayersText();
    void rollbackRestoresPages();
    void writeAheadLogIsRefused();
    void connectionsShareOneFile();
    void crashMidTransactionKeepsLastCommit();
    void crashAmongCommitsKeepsEveryReportedRow();
    void killedAnywhereLeavesNoTemporaryAfterTheNextOpen();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QProcess> startChild(const QString &mode, const QString &database);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestEncryptedSqliteVfs::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Where SQLite's own file system would put temporary files: must stay empty.
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    qputenv("SQLITE_TMPDIR", m_tmp->path().toUtf8());
    useKey(kKey);
}

void TestEncryptedSqliteVfs::cleanup() {
    vexkit::VfsEncryption::openCallbackSet({});
}

void TestEncryptedSqliteVfs::registeredButNotDefault() {
    const char *name = vexkit::EncryptedSqliteVfs::name();
    QVERIFY(name);
    QCOMPARE(QByteArray(name), "vxEncryptedSqlite"_ba);
    QVERIFY(sqlite3_vfs_find(name));
    QVERIFY(sqlite3_vfs_find(nullptr) != sqlite3_vfs_find(name));
    QCOMPARE(vexkit::EncryptedSqliteVfs::name(), name);
}

// Rows smaller than a page and rows spread over several of the layer's chunks.
void TestEncryptedSqliteVfs::roundTrip_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowSize");
    QTest::newRow("small rows") << 50 << 40;
    QTest::newRow("rows across chunks") << 6 << 3 * kChunk + 123;
}

void TestEncryptedSqliteVfs::roundTrip() {
    QFETCH(int, rows);
    QFETCH(int, rowSize);
    const QString file = path(u"history.db"_s);
    QList<QByteArray> expected;
    {
        Db db(file, vexkit::EncryptedSqliteVfs::name());
        QVERIFY(db.ok());
        QCOMPARE(db.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
        for (int i = 0; i < rows; ++i) {
            expected << rowValue(kMarker, i, rowSize);
            QVERIFY(db.insert(expected.last()));
        }
        // Updates in place, and a delete that frees pages and shrinks the file.
        QCOMPARE(db.exec("UPDATE t SET v = v || 'x' WHERE rowid % 2 = 0"), SQLITE_OK);
        QCOMPARE(db.exec("DELETE FROM t WHERE rowid = 1"), SQLITE_OK);
        QCOMPARE(db.exec("VACUUM"), SQLITE_OK);
        for (int i = 1; i < rows; i += 2)
            expected[i] += 'x';
        expected.removeFirst();
        QCOMPARE(db.column("SELECT v FROM t ORDER BY rowid").value_or(QList<QByteArray>()), expected);
    }
    QVERIFY(readFileBytes(file).startsWith("vxEncryptedFs"));
    QVERIFY(!QFile::exists(file + u"-journal"_s));
    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    QCOMPARE(db.column("SELECT v FROM t ORDER BY rowid").value_or(QList<QByteArray>()), expected);
    QCOMPARE(db.column("PRAGMA integrity_check").value_or(QList<QByteArray>()), QList<QByteArray>{"ok"});
}

// The database, its journal and SQLite's temporary files: no known text, no SQLite header.
void TestEncryptedSqliteVfs::nothingPlainOnDisk() {
    const QString file = path(u"secret.db"_s);
    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    QCOMPARE(db.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
    for (int i = 0; i < 200; ++i)
        QVERIFY(db.insert(rowValue(kMarker, i, 900)));
    // Sorting and temporary tables make SQLite ask for nameless files.
    QCOMPARE(db.exec("PRAGMA temp_store=FILE"), SQLITE_OK);
    QCOMPARE(db.exec("CREATE TEMP TABLE scratch AS SELECT v FROM t"), SQLITE_OK);
    QVERIFY(db.column("SELECT v FROM scratch ORDER BY v DESC").has_value());
    // A transaction whose journal reaches the disk before it ends.
    QCOMPARE(db.exec("PRAGMA cache_size=5"), SQLITE_OK);
    QCOMPARE(db.exec("BEGIN"), SQLITE_OK);
    QCOMPARE(db.exec("UPDATE t SET v = v || 'changed'"), SQLITE_OK);
    QVERIFY(readFileBytes(file + u"-journal"_s).startsWith("vxEncryptedFs"));
    const QList<QByteArray> known = {kMarker, "SQLite format 3"_ba, "CREATE TABLE"_ba};
    QCOMPARE(filesContaining(m_dir->path(), known), QStringList());
    QCOMPARE(db.exec("COMMIT"), SQLITE_OK);
    QCOMPARE(filesContaining(m_dir->path(), known), QStringList());
    QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestEncryptedSqliteVfs::refusedWithTheLayersText_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    QTest::newRow("another key") << u"key"_s << u"Encrypted header authentication failed"_s << false;
    QTest::newRow("header tag") << u"tag"_s << u"Encrypted header authentication failed"_s << false;
    QTest::newRow("cut file") << u"cut"_s << u"Encrypted length mismatch"_s << false;
    // SQLite reads the first page when it opens the file, later pages when it needs them.
    QTest::newRow("first chunk") << u"first"_s << u"Encrypted content authentication failed"_s << false;
    QTest::newRow("later chunk") << u"later"_s << u"Encrypted content authentication failed"_s << true;
    QTest::newRow("no key at all") << u"nokey"_s << u"Key unavailable: missing secret material"_s << false;
}

// A refused file is never changed; SQLite only says it cannot open or read, the file system
// tells why.
void TestEncryptedSqliteVfs::refusedWithTheLayersText() {
    QFETCH(QString, damage);
    QFETCH(QString, text);
    QFETCH(bool, opens);
    const QString file = path(u"d.db"_s);
    {
        Db db(file, vexkit::EncryptedSqliteVfs::name());
        QVERIFY(db.ok());
        QCOMPARE(db.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
        QVERIFY(db.insert(rowValue(kMarker, 0, 3 * kChunk)));
    }
    QByteArray bytes = readFileBytes(file);
    QVERIFY(bytes.size() > 77 + 3 * (kChunk + 16));
    if (damage == u"key"_s)
        useKey(kOtherKey);
    else if (damage == u"tag"_s)
        bytes[40] = char(bytes[40] ^ 0x01);
    else if (damage == u"cut"_s)
        bytes.chop(1);
    else if (damage == u"first"_s)
        bytes[77 + 100] = char(bytes[77 + 100] ^ 0x01);
    else if (damage == u"later"_s)
        bytes[77 + 2 * (kChunk + 16) + 100] = char(bytes[77 + 2 * (kChunk + 16) + 100] ^ 0x01);
    else
        vexkit::VfsEncryption::openCallbackSet({});
    QVERIFY(writeFileBytes(file, bytes));

    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QCOMPARE(db.ok(), opens);
    if (opens)
        QVERIFY(!db.column("SELECT v FROM t").has_value());
    QCOMPARE(QString::fromStdString(vexkit::EncryptedSqliteVfs::lastError()), text);
    QCOMPARE(readFileBytes(file), bytes);
}

// Pages SQLite wrote before the rollback (a cache smaller than the transaction) come back
// from the journal.
void TestEncryptedSqliteVfs::rollbackRestoresPages() {
    const QString file = path(u"r.db"_s);
    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    QCOMPARE(db.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
    QList<QByteArray> expected;
    for (int i = 0; i < 100; ++i) {
        expected << rowValue(kMarker, i, 2000);
        QVERIFY(db.insert(expected.last()));
    }
    QCOMPARE(db.exec("PRAGMA cache_size=5"), SQLITE_OK);
    QCOMPARE(db.exec("BEGIN"), SQLITE_OK);
    QCOMPARE(db.exec("UPDATE t SET v = 'gone'"), SQLITE_OK);
    for (int i = 0; i < 100; ++i)
        QVERIFY(db.insert(rowValue(kUncommitted, i, 2000)));
    QCOMPARE(db.exec("ROLLBACK"), SQLITE_OK);
    QCOMPARE(db.column("SELECT v FROM t ORDER BY rowid").value_or(QList<QByteArray>()), expected);
    QCOMPARE(db.column("PRAGMA integrity_check").value_or(QList<QByteArray>()), QList<QByteArray>{"ok"});
    QVERIFY(!QFile::exists(file + u"-journal"_s));
}

// A "-wal" beside a database would hold its pages outside the sealed file, and a database
// marked for one could not be opened here again: the switch is refused.
void TestEncryptedSqliteVfs::writeAheadLogIsRefused() {
    const QString file = path(u"w.db"_s);
    {
        Db db(file, vexkit::EncryptedSqliteVfs::name());
        QVERIFY(db.ok());
        QCOMPARE(db.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
        QVERIFY(db.insert(kMarker));
        QVERIFY(!db.column("PRAGMA journal_mode=WAL").has_value());
        // Even with exclusive locking, where SQLite would need no shared memory for it.
        QCOMPARE(db.exec("PRAGMA locking_mode=EXCLUSIVE"), SQLITE_OK);
        QVERIFY(!db.column("PRAGMA journal_mode=wal").has_value());
        QCOMPARE(db.column("PRAGMA journal_mode").value_or(QList<QByteArray>()), QList<QByteArray>{"delete"});
        QVERIFY(db.insert(kMarker));
    }
    QVERIFY(!QFile::exists(file + u"-wal"_s));
    QVERIFY(!QFile::exists(file + u"-shm"_s));
    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    QCOMPARE(db.column("SELECT v FROM t").value_or(QList<QByteArray>()), (QList<QByteArray>{kMarker, kMarker}));
}

// Two connections of this process: a commit of one is what the other reads next, a reader
// keeps a writer from committing, and a writer keeps new readers out while it commits.
void TestEncryptedSqliteVfs::connectionsShareOneFile() {
    const QString file = path(u"c.db"_s);
    Db writer(file, vexkit::EncryptedSqliteVfs::name());
    Db reader(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(writer.ok() && reader.ok());
    QCOMPARE(writer.exec("CREATE TABLE t(v BLOB)"), SQLITE_OK);
    QVERIFY(writer.insert("first"));
    QCOMPARE(reader.column("SELECT v FROM t").value_or(QList<QByteArray>()), QList<QByteArray>{"first"});

    QCOMPARE(reader.exec("BEGIN"), SQLITE_OK);
    QCOMPARE(reader.column("SELECT v FROM t").value_or(QList<QByteArray>()), QList<QByteArray>{"first"});
    QCOMPARE(writer.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    QVERIFY(writer.insert("second"));
    QCOMPARE(writer.exec("COMMIT"), SQLITE_BUSY); // the reader's snapshot is still open
    QCOMPARE(reader.column("SELECT v FROM t").value_or(QList<QByteArray>()), QList<QByteArray>{"first"});
    QCOMPARE(reader.exec("COMMIT"), SQLITE_OK);
    QCOMPARE(writer.exec("COMMIT"), SQLITE_OK);
    QCOMPARE(reader.column("SELECT v FROM t ORDER BY rowid").value_or(QList<QByteArray>()),
             (QList<QByteArray>{"first", "second"}));

    QCOMPARE(writer.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    QCOMPARE(reader.exec("SELECT count(*) FROM t"), SQLITE_BUSY);
    QCOMPARE(writer.exec("COMMIT"), SQLITE_OK);
    QCOMPARE(reader.exec("SELECT count(*) FROM t"), SQLITE_OK);
}

std::unique_ptr<QProcess> TestEncryptedSqliteVfs::startChild(const QString &mode, const QString &database) {
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {u"--child"_s, mode, database});
    return child;
}

// Killed with its journal on disk and pages written but not committed: the next open rolls
// the journal back and finds the last commit. The journal was encrypted all along.
void TestEncryptedSqliteVfs::crashMidTransactionKeepsLastCommit() {
    const QString file = path(u"crash.db"_s);
    auto child = startChild(u"spill"_s, file);
    QVERIFY(child->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child->canReadLine() || child->state() == QProcess::NotRunning, 120000);
    QCOMPARE(child->readLine().trimmed(), "ready"_ba);
    QVERIFY(readFileBytes(file + u"-journal"_s).size() > 77);
    QCOMPARE(filesContaining(m_dir->path(), {kMarker, kUncommitted, "SQLite format 3"_ba}), QStringList());
    child->kill();
    QVERIFY(child->waitForFinished());

    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    const QList<QByteArray> expected = {rowValue(kMarker, 0, 3000), rowValue(kMarker, 1, 3000), rowValue(kMarker, 2, 3000)};
    QCOMPARE(db.column("SELECT v FROM t ORDER BY rowid").value_or(QList<QByteArray>()), expected);
    QCOMPARE(db.column("PRAGMA integrity_check").value_or(QList<QByteArray>()), QList<QByteArray>{"ok"});
    QVERIFY(!QFile::exists(file + u"-journal"_s));
}

// Killed at whatever point of a commit it was in: every row it reported committed is there,
// in order, and the database is whole.
void TestEncryptedSqliteVfs::crashAmongCommitsKeepsEveryReportedRow() {
    const QString file = path(u"commits.db"_s);
    auto child = startChild(u"commits"_s, file);
    QVERIFY(child->waitForStarted());
    int reported = 0;
    auto progressed = [&] {
        while (child->canReadLine())
            reported = child->readLine().trimmed().toInt();
        return reported >= 12 || child->state() == QProcess::NotRunning;
    };
    QTRY_VERIFY_WITH_TIMEOUT(progressed(), 120000);
    QVERIFY(reported >= 12);
    child->kill();
    QVERIFY(child->waitForFinished());
    while (child->canReadLine())
        reported = std::max(reported, child->readLine().trimmed().toInt());

    Db db(file, vexkit::EncryptedSqliteVfs::name());
    QVERIFY(db.ok());
    const auto rows = db.column("SELECT v FROM t ORDER BY rowid");
    QVERIFY(rows.has_value());
    QVERIFY(rows->size() >= reported);
    for (int i = 0; i < rows->size(); ++i)
        QCOMPARE(rows->at(i), rowValue(kMarker, i + 1, 5000 + ((i + 1) % 7) * 9000));
    QCOMPARE(db.column("PRAGMA integrity_check").value_or(QList<QByteArray>()), QList<QByteArray>{"ok"});
}

// Killed again and again at a random point of its commits (a sync sealing the database or its
// journal into their temporaries among them): after each kill the next open finds every row
// reported committed, in order, and leaves none of the layer's temporaries (a "-journal" or
// database ".vxkt-sync", a journal sealed empty) beside the database. Those stayed until the
// next write, up to the size of the journal each. A database of its own for each fifty kills:
// every commit seals the whole file again, and one database through all the kills grew to 30 MB,
// a kill's round from 0.15 s to 0.33 s, which put the program near its time-out on loaded cores.
void TestEncryptedSqliteVfs::killedAnywhereLeavesNoTemporaryAfterTheNextOpen() {
    constexpr int Runs = 600;
    constexpr int RunsPerDatabase = 50;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill points from seed %u", seed);
    QRandomGenerator random(seed);
    int runsWithLeftovers = 0;
    for (int database = 0; database < Runs / RunsPerDatabase; ++database) {
        const QString file = path(u"killed-%1.db"_s.arg(database));
        const QStringList leftovers{file + u".vxkt-sync"_s, file + u"-journal.vxkt-sync"_s};
        const auto emptySealedJournal = [&] {
            vxkt_file *journal =
                vxkt_file_open(vexkit::vxEncryptedVfs, (file + u"-journal"_s).toUtf8().constData(), "r");
            if (!journal)
                return false;
            const bool empty = vxkt_file_size(journal) == 0;
            vxkt_file_close(journal);
            return empty;
        };
        int reported = 0;
        for (int kill = 0; kill < RunsPerDatabase; ++kill) {
            const int run = database * RunsPerDatabase + kill;
            auto child = startChild(u"commits"_s, file);
            QVERIFY(child->waitForStarted());
            // At least one commit of this run, then a kill somewhere in the next ones.
            const int before = reported;
            auto progressed = [&] {
                while (child->canReadLine())
                    reported = std::max(reported, child->readLine().trimmed().toInt());
                return reported > before || child->state() == QProcess::NotRunning;
            };
            QTRY_VERIFY_WITH_TIMEOUT(progressed(), 120000);
            QVERIFY2(child->state() == QProcess::Running, "the child ended on its own");
            QTest::qWait(int(random.bounded(40)));
            child->kill();
            QVERIFY(child->waitForFinished());
            progressed();
            const bool left =
                std::any_of(leftovers.begin(), leftovers.end(), [](const QString &p) { return QFile::exists(p); }) ||
                emptySealedJournal();
            runsWithLeftovers += left ? 1 : 0;

            Db db(file, vexkit::EncryptedSqliteVfs::name());
            QVERIFY(db.ok());
            for (const QString &leftover : leftovers)
                QVERIFY2(!QFile::exists(leftover), qPrintable(u"run %1: %2"_s.arg(run).arg(leftover)));
            QVERIFY2(!emptySealedJournal(), qPrintable(u"run %1: a journal sealed empty"_s.arg(run)));
            const auto count = db.column("SELECT count(*) FROM t");
            QVERIFY(count && !count->isEmpty());
            QVERIFY2(count->first().toInt() >= reported,
                     qPrintable(u"run %1: %2 rows, %3 reported"_s.arg(run).arg(count->first().toInt()).arg(reported)));
            reported = count->first().toInt();
        }
        Db db(file, vexkit::EncryptedSqliteVfs::name());
        QVERIFY(db.ok());
        const auto rows = db.column("SELECT v FROM t ORDER BY rowid");
        QVERIFY(rows.has_value());
        QCOMPARE(rows->size(), reported);
        for (int i = 0; i < rows->size(); ++i)
            QCOMPARE(rows->at(i), rowValue(kMarker, i + 1, 5000 + ((i + 1) % 7) * 9000));
        QCOMPARE(db.column("PRAGMA integrity_check").value_or(QList<QByteArray>()), QList<QByteArray>{"ok"});
    }
    qInfo("%d of %d kills left a temporary for the next open to remove", runsWithLeftovers, Runs);
}

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestEncryptedSqliteVfs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EncryptedSqliteVfs.moc"
