// The encrypted profile used from several threads at once, as the program uses it at a call's
// end: whole files written and read back with SecureStorage (the application's thread: the
// after-call queue, caches) beside SQLite transactions on encrypted databases and whole-file
// images through the SDK's file layer (the SDK's thread: history, contacts). Every operation
// must succeed and read back exactly what was written; each refusal is reported with its text.
#include "model/auth/SecureStorage.h"
#include "sdk/FileLayer.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VxktFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A keychain in memory: the storage's key handling is not what this test is about.
class MemoryKeyStore : public SecureKeyStore {
public:
    ReadResult read(const QString &name) override {
        if (!m_entries.contains(name))
            return {NotFound, {}};
        return {Ok, m_entries.value(name)};
    }
    WriteStatus write(const QString &name, const QByteArray &value) override {
        m_entries.insert(name, value);
        return WriteStatus::Written;
    }

private:
    QMap<QString, QByteArray> m_entries;
};

// Every refusal and every wrong read back, with its thread, operation and text.
class Failures {
public:
    void add(const QString &what) {
        QMutexLocker locker(&m_mutex);
        m_lines << what;
    }
    QStringList lines() const {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// What the toolbox says about this thread's last failed open, read or sync.
QString fileLayerReason() {
    const std::string why = vxkt_file_last_error();
    return why.empty() ? u"no reason given"_s : QString::fromStdString(why);
}

// Sizes around the 64 KiB chunk and a few pages, then random ones up to about three chunks.
QByteArray content(std::mt19937 &random, int round, const QByteArray &label) {
    static const int kEdges[] = {0, 1, 65535, 65536, 65537, 3 * 65536 + 17};
    const int size = round < int(std::size(kEdges)) ? kEdges[round]
                                                    : int(std::uniform_int_distribution<int>(0, 200000)(random));
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random());
    // The label makes each version different from every other one written to any file.
    const QByteArray tag = label + ' ' + QByteArray::number(round) + '\n';
    if (bytes.size() >= tag.size())
        std::memcpy(bytes.data(), tag.constData(), size_t(tag.size()));
    return bytes;
}

QString sqliteReason(sqlite3 *db) {
    QString text = QString::fromUtf8(sqlite3_errmsg(db)) + u" ("_s + QString::number(sqlite3_extended_errcode(db)) +
                   u")"_s;
    if (const std::string why = vexkit::EncryptedSqliteVfs::lastError(); !why.empty())
        text += u"; file system: "_s + QString::fromStdString(why);
    return text;
}

// One call log on its own encrypted database, written as the history writes it: a row begun
// unfinished (its own commit), then finished by an update (another commit), and now and then
// the whole history read back and the database closed and opened again.
class CallLogWriter {
public:
    CallLogWriter(QString path, QString name, Failures &failures) :
        m_path(std::move(path)), m_name(std::move(name)), m_failures(failures) {}
    ~CallLogWriter() { sqlite3_close(m_db); }

    void run(int calls) {
        if (!open())
            return;
        for (int call = 0; call < calls; ++call) {
            if (!begin(call) || !finish(call))
                return;
            if (call % 10 == 9 && !verify())
                return;
            if (call % 25 == 24 && !(close() && open() && verify()))
                return;
        }
        verify();
    }
    int operations() const { return m_operations; }

private:
    bool fail(const QString &step) {
        m_failures.add(u"%1 %2: %3"_s.arg(m_name, step, m_db ? sqliteReason(m_db) : fileLayerReason()));
        return false;
    }
    bool exec(const char *sql, const char *step) {
        vexkit::EncryptedSqliteVfs::clearLastError();
        ++m_operations;
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail(QString::fromLatin1(step));
    }
    bool open() {
        vexkit::EncryptedSqliteVfs::clearLastError();
        ++m_operations;
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            vexkit::EncryptedSqliteVfs::name()) != SQLITE_OK)
            return fail(u"open"_s);
        return exec("CREATE TABLE IF NOT EXISTS call_log (id INTEGER PRIMARY KEY, call_id TEXT, finished INTEGER,"
                    " duration INTEGER, from_address TEXT)",
                    "schema");
    }
    bool close() {
        ++m_operations;
        const bool closed = sqlite3_close(m_db) == SQLITE_OK;
        if (!closed)
            fail(u"close"_s);
        m_db = nullptr;
        return closed;
    }
    // A statement with one row's values bound, run to its end.
    bool step(const char *sql, int call, const char *what) {
        vexkit::EncryptedSqliteVfs::clearLastError();
        ++m_operations;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return fail(QString::fromLatin1(what));
        const QByteArray callId = m_name.toUtf8() + "-call-" + QByteArray::number(call);
        sqlite3_bind_int(statement, 1, call + 1);
        sqlite3_bind_text(statement, 2, callId.constData(), int(callId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, call * 7);
        const QByteArray from = "sip:caller-" + QByteArray::number(call) + "@example.org";
        sqlite3_bind_text(statement, 4, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(m_db) == 1;
        sqlite3_finalize(statement);
        return done || fail(QString::fromLatin1(what) + u" of call "_s + QString::number(call));
    }
    bool begin(int call) {
        return step("INSERT INTO call_log (id, call_id, finished, duration, from_address) VALUES (?1, ?2, 0, ?3, ?4)",
                    call, "begin");
    }
    bool finish(int call) {
        m_rows = call + 1;
        return step("UPDATE call_log SET finished = 1, duration = ?3 + 1 WHERE id = ?1 AND call_id = ?2"
                    " AND from_address = ?4",
                    call, "finish");
    }
    // Every row written so far, finished, in order, and nothing else.
    bool verify() {
        vexkit::EncryptedSqliteVfs::clearLastError();
        ++m_operations;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT id, call_id, finished, duration FROM call_log ORDER BY id", -1,
                               &statement, nullptr) != SQLITE_OK)
            return fail(u"read back"_s);
        int seen = 0;
        int result;
        bool same = true;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            const QByteArray callId(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            same = same && sqlite3_column_int(statement, 0) == seen + 1 &&
                   callId == m_name.toUtf8() + "-call-" + QByteArray::number(seen) &&
                   sqlite3_column_int(statement, 2) == 1 && sqlite3_column_int(statement, 3) == seen * 7 + 1;
            ++seen;
        }
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            return fail(u"read back"_s);
        if (!same || seen != m_rows) {
            m_failures.add(u"%1 read back %2 rows, %3 expected%4"_s.arg(m_name).arg(seen).arg(m_rows).arg(
                same ? QString() : u", some of them wrong"_s));
            return false;
        }
        return true;
    }

    QString m_path;
    QString m_name;
    Failures &m_failures;
    sqlite3 *m_db = nullptr;
    int m_rows = 0;
    int m_operations = 0;
};

} // namespace

class TestSecureStorageThreads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeFilesBesideDatabases();
    void oneFileFromTwoThreads();

private:
    QTemporaryDir m_root;
    QString m_data;
    std::unique_ptr<SecureStorage> m_storage;
};

void TestSecureStorageThreads::initTestCase() {
    QVERIFY(m_root.isValid());
    m_data = m_root.filePath(u"data"_s);
    SecureStorage::Profile profile;
    profile.dataDir = m_data;
    profile.logsDir = m_data + u"/logs"_s;
    profile.configFile = m_root.filePath(u"config/tavrelrc"_s);
    m_storage = std::make_unique<SecureStorage>();
    MemoryKeyStore keys;
    QVERIFY(m_storage->prepare(profile, keys, {}));
    QCOMPARE(vxkt_vfs_get_default(), vexkit::vxEncryptedVfs);
    QVERIFY(vexkit::EncryptedSqliteVfs::name());
}

void TestSecureStorageThreads::cleanupTestCase() {
    m_storage.reset();
}

// Threads, each on files of its own but for one file a writer replaces while a reader reads it:
//   whole-file writers (writeEncrypted then readEncrypted, sizes around the chunk),
//   a writer and a reader of one file (each read is one of the versions written, whole),
//   call logs on encrypted databases (insert and update commits, read back, reopened),
//   the SDK's whole-file images (FileLayer write and read on the encrypted default).
// RURU_STRESS_SCALE multiplies the rounds for a longer run by hand.
void TestSecureStorageThreads::wholeFilesBesideDatabases() {
    const int scale = qMax(1, qEnvironmentVariableIntValue("RURU_STRESS_SCALE"));
    const int wholeRounds = 150 * scale;
    const int calls = 250 * scale;
    Failures failures;
    std::atomic<int> operations{0};
    std::vector<std::thread> threads;

    auto wholeFileWriter = [&](int index) {
        const QString path = m_data + u"/outcomes-%1/pending.json"_s.arg(index);
        QDir().mkpath(QFileInfo(path).path());
        std::mt19937 random(1000 + index);
        for (int round = 0; round < wholeRounds; ++round) {
            const QByteArray bytes = content(random, round, "writer " + QByteArray::number(index));
            operations += 2;
            if (!SecureStorage::writeEncrypted(path, bytes)) {
                failures.add(u"writer %1 write %2 (%3 bytes) refused: %4"_s.arg(index).arg(round).arg(bytes.size()).arg(
                    fileLayerReason()));
                continue;
            }
            try {
                const QByteArray back = SecureStorage::readEncrypted(path);
                if (back != bytes)
                    failures.add(u"writer %1 read %2 gave %3 bytes, %4 written"_s.arg(index).arg(round).arg(
                        back.size()).arg(bytes.size()));
            } catch (const std::exception &refusal) {
                failures.add(u"writer %1 read %2 refused: %3; %4"_s.arg(index).arg(round).arg(
                    QString::fromUtf8(refusal.what()), fileLayerReason()));
            }
        }
    };

    // The shared file: each version names its round and carries the digest of the rest, so a
    // reader can tell a whole version from a mixed or cut one without asking the writer.
    const QString shared = m_data + u"/voicemail-inbox/cache.json"_s;
    QDir().mkpath(QFileInfo(shared).path());
    auto version = [](std::mt19937 &random, int round) {
        const QByteArray body = content(random, round, "shared");
        return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
    };
    auto whole = [](const QByteArray &bytes) {
        const qsizetype line = bytes.indexOf('\n');
        return line == 64 &&
               QCryptographicHash::hash(bytes.mid(65), QCryptographicHash::Sha256).toHex() == bytes.left(64);
    };
    {
        std::mt19937 random(7);
        QVERIFY(SecureStorage::writeEncrypted(shared, version(random, 0)));
    }
    std::atomic<bool> sharedWriterDone{false};
    auto sharedWriter = [&] {
        std::mt19937 random(8);
        for (int round = 1; round <= wholeRounds; ++round) {
            ++operations;
            if (!SecureStorage::writeEncrypted(shared, version(random, round)))
                failures.add(u"shared writer write %1 refused: %2"_s.arg(round).arg(fileLayerReason()));
        }
        sharedWriterDone = true;
    };
    auto sharedReader = [&] {
        // At least as many reads as the writer writes, and on until it is done.
        for (int round = 0; round < wholeRounds || !sharedWriterDone; ++round) {
            ++operations;
            try {
                const QByteArray bytes = SecureStorage::readEncrypted(shared);
                if (!whole(bytes))
                    failures.add(u"shared reader read %1 gave %2 bytes that are no whole version"_s.arg(round).arg(
                        bytes.size()));
            } catch (const std::exception &refusal) {
                failures.add(u"shared reader read %1 refused: %2; %3"_s.arg(round).arg(
                    QString::fromUtf8(refusal.what()), fileLayerReason()));
            }
        }
    };

    std::vector<std::unique_ptr<CallLogWriter>> logs;
    for (const QString &name : {u"call-history"_s, u"messages"_s})
        logs.push_back(std::make_unique<CallLogWriter>(m_data + u"/"_s + name + u".db"_s, name, failures));

    auto imageWriter = [&] {
        const std::string path = (m_data + u"/friends.db"_s).toStdString();
        std::mt19937 random(99);
        for (int round = 0; round < wholeRounds; ++round) {
            const QByteArray bytes = content(random, round, "image");
            const std::string image(bytes.constData(), size_t(bytes.size()));
            operations += 2;
            if (!tavrel::FileLayer::instance()->write(path, image)) {
                failures.add(u"image write %1 refused: %2"_s.arg(round).arg(fileLayerReason()));
                continue;
            }
            const auto back = tavrel::FileLayer::instance()->read(path);
            if (!back)
                failures.add(u"image read %1 refused: %2"_s.arg(round).arg(fileLayerReason()));
            else if (*back != image)
                failures.add(u"image read %1 gave %2 bytes, %3 written"_s.arg(round).arg(back->size()).arg(image.size()));
        }
    };

    for (int index = 0; index < 2; ++index)
        threads.emplace_back(wholeFileWriter, index);
    threads.emplace_back(sharedWriter);
    threads.emplace_back(sharedReader);
    for (const auto &log : logs)
        threads.emplace_back([&log, calls] { log->run(calls); });
    threads.emplace_back(imageWriter);
    for (std::thread &thread : threads)
        thread.join();
    for (const auto &log : logs)
        operations += log->operations();

    const QStringList lines = failures.lines();
    qInfo().noquote() << u"%1 operations in %2 threads, %3 failed"_s.arg(operations.load()).arg(threads.size()).arg(
        lines.size());
    for (const QString &line : lines)
        qWarning().noquote() << line;
    QVERIFY2(lines.isEmpty(), qPrintable(lines.mid(0, 5).join(u"\n"_s)));
    // Nothing of a write is left beside its file.
    const QStringList leftovers =
        QDir(m_data).entryList({u"*.privacy-new"_s, u"*.vxkt-sync"_s, u"*.tmp*"_s, u"*-journal"_s}, QDir::Files);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u", "_s)));
}

// Two threads replacing one file at once (any thread may write a file of the profile): every
// write is taken, and every read back is one whole version, its own or the other's.
void TestSecureStorageThreads::oneFileFromTwoThreads() {
    const QString path = m_data + u"/line-cache/agent.json"_s;
    QDir().mkpath(QFileInfo(path).path());
    const int rounds = 40 * qMax(1, qEnvironmentVariableIntValue("RURU_STRESS_SCALE"));
    Failures failures;
    auto writer = [&](char fill) {
        for (int round = 0; round < rounds; ++round) {
            // Sizes on both sides of a chunk, so that a mixed file could not pass for a version.
            const QByteArray bytes(round % 2 ? 65537 + round : 1000 + round, fill);
            if (!SecureStorage::writeEncrypted(path, bytes)) {
                failures.add(u"writer %1 write %2 refused: %3"_s.arg(QChar::fromLatin1(fill)).arg(round).arg(
                    fileLayerReason()));
                continue;
            }
            try {
                const QByteArray back = SecureStorage::readEncrypted(path);
                if (back.isEmpty() || back != QByteArray(back.size(), back.at(0)))
                    failures.add(u"writer %1 read %2: %3 bytes that are no whole version"_s.arg(
                        QChar::fromLatin1(fill)).arg(round).arg(back.size()));
            } catch (const std::exception &refusal) {
                failures.add(u"writer %1 read %2 refused: %3; %4"_s.arg(QChar::fromLatin1(fill)).arg(round).arg(
                    QString::fromUtf8(refusal.what()), fileLayerReason()));
            }
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    const QStringList lines = failures.lines();
    qInfo().noquote() << u"%1 writes, %2 failed"_s.arg(2 * rounds).arg(lines.size());
    for (const QString &line : lines)
        qWarning().noquote() << line;
    QVERIFY2(lines.isEmpty(), qPrintable(lines.mid(0, 5).join(u"\n"_s)));
    QVERIFY(!QFileInfo::exists(path + u".privacy-new"_s));
}

QTEST_GUILESS_MAIN(TestSecureStorageThreads)
#include "tst_SecureStorageThreads.moc"
