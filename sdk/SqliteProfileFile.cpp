#include "sdk/SqliteProfileFile.h"

#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"
#include "sdk/SqliteImage.h"
#include "sdk/vfs/EncryptedFileFormat.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VxktFile.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace tavrel {

namespace {

void logStoreError(const std::string &text) {
    LoggingService::get()->write("tavrel", LogLevel::Error, text);
}

// Moves a file that cannot be taken in out of the way, with its rollback journal, to
// "<file>.refused-<UTC time>" beside it: the file may open later with the right key or be
// restored, so it is kept, owner-only, and never removed by the program. Gives the new name,
// or empty when the file could not be moved.
std::string moveStoreAside(const std::string &path, const std::string &label, const std::string &why) {
    const QString file = QString::fromStdString(path);
    const QString stem =
        file + QStringLiteral(".refused-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = stem;
    for (int n = 2; QFile::exists(aside) || QFile::exists(aside + QStringLiteral("-journal")); ++n)
        aside = stem + u'-' + QString::number(n);
    if (!QFile::rename(file, aside)) {
        logStoreError(label + " " + why + " and could not be moved aside: " + path);
        return {};
    }
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A journal left beside the path would be rolled back into the fresh file.
    const QString journal = file + QStringLiteral("-journal");
    if (QFile::exists(journal) && QFile::rename(journal, aside + QStringLiteral("-journal")))
        QFile::setPermissions(aside + QStringLiteral("-journal"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    logStoreError(label + " " + why + ", file moved aside to " + aside.toStdString() + "; a fresh one is started");
    return aside.toStdString();
}

// Puts a moved file back when a fresh database could not be made either: the fault then lies
// not with the file.
void moveStoreBack(const std::string &aside, const std::string &path, const std::string &label) {
    const QString file = QString::fromStdString(path);
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::rename(QString::fromStdString(aside), file);
    QFile::rename(QString::fromStdString(aside) + QStringLiteral("-journal"), file + QStringLiteral("-journal"));
    logStoreError(label + " file put back: " + path);
}

bool runStatement(sqlite3 *db, const char *sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether the bytes are an encrypted file's: read without the encrypted file system, it is no
// damage but a key not at hand.
bool isEncryptedContent(const std::string &content) {
    namespace Format = vexkit::EncryptedFileFormat;
    return content.size() >= Format::kMagicSize && content.compare(0, Format::kMagicSize, Format::kMagic) == 0;
}

void logKeptForKey(const std::string &label, const std::string &path) {
    LoggingService::get()->write("tavrel", LogLevel::Warning,
                                 label + " file left in place until its key is available, kept in memory for now: " +
                                     path);
}

} // namespace

SqliteProfileFile::SqliteProfileFile(SqliteProfileFile &&other) noexcept
    : m_db(other.m_db), m_path(std::move(other.m_path)), m_onFile(other.m_onFile),
      m_movedAside(std::move(other.m_movedAside)) {
    other.m_db = nullptr;
}

SqliteProfileFile &SqliteProfileFile::operator=(SqliteProfileFile &&other) noexcept {
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_onFile = other.m_onFile;
        m_movedAside = std::move(other.m_movedAside);
        other.m_db = nullptr;
    }
    return *this;
}

SqliteProfileFile::~SqliteProfileFile() {
    sqlite3_close(m_db);
}

std::optional<SqliteProfileFile> SqliteProfileFile::open(const std::string &path, const std::string &label, const char *schema) {
    // A whole-file write the last run was killed in left its temporary: the file itself is whole.
    FileLayer::removeLeftoverTemporary(path);
    if (!path.empty() && vxkt_vfs_get_default() == vexkit::vxEncryptedVfs)
        return openOnFile(path, label, schema);
    SqliteProfileFile store;
    store.m_path = path;
    auto openMemory = [&store]() {
        sqlite3_close(store.m_db);
        store.m_db = nullptr;
        return sqlite3_open_v2(":memory:", &store.m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    };
    auto keepFile = [&store, &path, &label, &openMemory](const char *why) {
        store.m_movedAside = moveStoreAside(path, label, std::string("file ") + why);
        if (store.m_movedAside.empty()) {
            logStoreError(label + " " + why + ", file kept and data kept in memory: " + path);
            store.m_path.clear();
        }
        return openMemory();
    };
    if (!openMemory())
        return std::nullopt;
    auto files = FileLayer::instance();
    if (!path.empty() && files->exists(path)) {
        const auto content = files->read(path);
        if (!content) {
            if (!keepFile("unreadable"))
                return std::nullopt;
        } else if (isEncryptedContent(*content)) {
            logKeptForKey(label, path);
            return openInMemory(schema);
        } else if (!SqliteImage::load(store.m_db, *content) && !keepFile("damaged")) {
            return std::nullopt;
        }
    }
    if (!runStatement(store.m_db, schema)) {
        if (!keepFile("of another schema") || !runStatement(store.m_db, schema))
            return std::nullopt;
    }
    return store;
}

std::optional<SqliteProfileFile> SqliteProfileFile::openOnFile(const std::string &path, const std::string &label, const char *schema) {
    std::string why;
    if (auto store = openOnFile(path, schema, &why))
        return store;
    LoggingService::get()->write("tavrel", LogLevel::Warning, label + " file not opened: " + why);
    if (why.empty() || !FileLayer::instance()->exists(path))
        return std::nullopt;
    if (vxkt_file_refusal_wants_key(why)) {
        logKeptForKey(label, path);
        return openInMemory(schema);
    }
    const std::string aside = moveStoreAside(path, label, "file refused (" + why + ")");
    if (aside.empty())
        return std::nullopt;
    if (auto fresh = openOnFile(path, schema, &why)) {
        fresh->m_movedAside = aside;
        return fresh;
    }
    LoggingService::get()->write("tavrel", LogLevel::Warning, "Fresh " + label + " file not opened either: " + why);
    moveStoreBack(aside, path, label);
    return std::nullopt;
}

std::optional<SqliteProfileFile> SqliteProfileFile::openOnFile(const std::string &path, const char *schema, std::string *why) {
    SqliteProfileFile store;
    const char *vfs = vexkit::EncryptedSqliteVfs::name();
    if (!vfs) {
        why->clear(); // no file is at fault: nothing is moved
        return std::nullopt;
    }
    const bool opened = sqlite3_open_v2(path.c_str(), &store.m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) == SQLITE_OK;
    if (opened && runStatement(store.m_db, schema)) {
        store.m_path = path;
        store.m_onFile = true;
        return store;
    }
    // The file system's own text says why (a refusal, a chunk that failed authentication);
    // SQLite's tells of a file that is not this database.
    *why = vexkit::EncryptedSqliteVfs::lastError();
    if (why->empty())
        *why = store.m_db ? sqlite3_errmsg(store.m_db) : "out of memory";
    return std::nullopt;
}

std::optional<SqliteProfileFile> SqliteProfileFile::openInMemory(const char *schema) {
    SqliteProfileFile store;
    if (sqlite3_open_v2(":memory:", &store.m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !runStatement(store.m_db, schema))
        return std::nullopt;
    return store;
}

bool SqliteProfileFile::save() {
    if (m_path.empty() || m_onFile)
        return true;
    const auto image = SqliteImage::save(m_db);
    return image && FileLayer::instance()->write(m_path, *image);
}

} // namespace tavrel
