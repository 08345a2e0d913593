/*
 * Takes a profile from plaintext files to files encrypted under one 32-byte keychain key, then
 * reads and writes such files whole. Preparation is one fixed sequence that throws at the first
 * failed step: locks, candidate files, key, encrypted file system, proof of the key, conversion.
 * The candidates are listed before the key is fetched, because what they hold decides whether a
 * new key may be made. A file is replaced by staging ciphertext beside it, reading that back and
 * committing it, so the original stays until its copy is proved. The destructor undoes the
 * process-wide installation and releases the locks.
 */
#include "SecureStorage.h"

#include "tool/paths/Paths.h"

#include "EncryptedOpenPolicy.h"
#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "sdk/vfs/Rng.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <sqlite3.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
const char *kUnavailable = "Secure storage unavailable";
const QString kDefaultFailure = u"Start or unlock the OS keychain, close other instances, and check profile "
                                u"permissions. Keep the original key and profile if recovery is needed."_s;
const QString kArchiveFailure = u"An older diagnostic archive requires offline redacted conversion before startup. "
                                u"The original archive has been preserved."_s;
// 42 bytes, the same in every installation: proves the keychain key belongs to this profile.
const QByteArray kKeyCheckText = "RururarEzov profile key check, version 1.\n"_ba;
// Only the existence of the journal file is tested on the next start; this text is not compared.
const QByteArray kMigrationText = "offline migration in progress"_ba;
const QByteArray kIntentText = "credential creation pending"_ba; // 27 bytes
// Bounds what is held in memory at once: files read by readEncrypted and logs loaded for
// redaction.
constexpr qint64 kWholeFileLimit = 67108864;                     // 64 MiB
constexpr qint64 kConfigLimit = 4194304;                         // 4 MiB
constexpr qint64 kPiece = 65536;
// The explicit length keeps the closing NUL, which is part of the 16-byte header; without it the
// array would hold 15 bytes and never equal the 16 that migrate peeks.
const QByteArray kSqliteFileHeader("SQLite format 3\0", 16);
const QString kTemporarySuffix = u".privacy-new"_s;
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// At most one prepared storage per process. A flag rather than a mutex: the holder releases it
// in its destructor, and a second try from the holder's own thread must fail, not deadlock.
std::atomic<bool> s_activeStorage{false};

QString log() {
    return u"[SecureStorage] %1"_s;
}

// Every write of one path stages in the same temporary (the path plus kTemporarySuffix, the
// name the leftover sweeps know): two writes of it at once would truncate, replace and remove
// each other's temporary, and one could copy the other's half-written ciphertext over the file
// after its own check. Writes of one path take turns; a lock stands for every path of one hash
// (a thread holds one at a time, so sharing one only makes two writes wait).
QMutex &writeTurnFor(const QString &absolutePath) {
    static QMutex turns[32];
    return turns[qHash(absolutePath) % std::size(turns)];
}

// Deletes a file and proves it is gone.
bool removeFile(const QString &path) {
    // QFile::remove answers false for a file that was not there, so absence counts as success.
    return QFile::remove(path) || !QFileInfo(path).exists();
}
} // namespace

// The stored key check is compared with this text byte for byte, so changing it would lock out
// profiles already converted. The assertion notices a change of length only; sizeof counts the
// NUL, hence the minus one.
static_assert(sizeof("RururarEzov profile key check, version 1.\n") - 1 == 42);

// The result of the close is lost here. Writers that must know it release the handle and close it
// themselves, leaving this for reads and for error paths.
void SecureStorage::FileCloser::operator()(vxkt_file *file) const {
    vxkt_file_close(file);
}

SecureStorage::SecureStorage() : m_failure(kDefaultFailure) {
}

SecureStorage::~SecureStorage() {
    // Set only once the file system is installed, so a preparation that failed earlier does not
    // overwrite the process-wide defaults with empty values.
    if (m_installed) {
        vxkt_vfs_set_default(m_previousVfs);
        vexkit::VfsEncryption::openCallbackSet(m_previousCallback);
    }
    // True only for the object that won the flag; a second storage that was turned away must not
    // release the holder's claim.
    if (m_holdsProcessLock)
        s_activeStorage.store(false);
    if (m_lock)
        m_lock->unlock();
}

bool SecureStorage::ready() const {
    return m_ready;
}

QString SecureStorage::dataDir() const {
    // Index 0 is the data folder by the order prepareSteps stores the roots in. Testing m_ready
    // first keeps other threads from reading the list while it is being filled.
    return m_ready ? m_profileRoots.value(0) : QString();
}

QString SecureStorage::failureMessage() const {
    return m_failure;
}

// The entry depends on the path of the configuration file, so a moved or renamed one looks up
// another entry; if the profile already holds encrypted files, prepareSteps then refuses to start.
// The result has 75 characters: 11 of prefix and 64 hex digits.
QString SecureStorage::keyId(const Profile &profile) {
    const QByteArray hash =
        QCryptographicHash::hash(absolute(profile.configFile).toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"profile-v1-"_s + QString::fromLatin1(hash);
}

void SecureStorage::require(bool condition) {
    if (!condition)
        throw std::runtime_error(kUnavailable);
}

void SecureStorage::requireStep(bool condition, const char *step, const QString &reason) {
    if (condition)
        return;
    // Saved first, because the calls below may overwrite errno.
    const int error = errno;
    // The file layer's own reason, when the step was its call; else the system's.
    const std::string layer = vxkt_file_last_error();
    const QString why = !reason.isEmpty() ? reason
                        : !layer.empty()  ? QString::fromStdString(layer)
                                          : QString::fromLocal8Bit(std::strerror(error));
    // Both values go in through one arg call, so a percent sign with a digit inside the reason is
    // not taken for a placeholder.
    throw std::runtime_error(u"%1: %2"_s.arg(QLatin1String(step), why).toStdString());
}

// Cleans the path as text: "/p/data/../logs" becomes "/p/logs". Links are not resolved, which is
// why callers test for them separately.
QString SecureStorage::absolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An object gets one try: once m_lock is created, a second call fails at the first requirement, so
// a retry needs a new object. The exception's text is dropped, and the user sees m_failure, which
// a step may set before it throws.
bool SecureStorage::prepare(const Profile &profile, SecureKeyStore &keyStore, const Checkpoint &checkpoint) {
    try {
        prepareSteps(profile, keyStore, checkpoint);
        m_failure.clear(); // a ready storage has nothing to report
        // Last, so that a thread that sees true also sees the finished m_profileRoots and
        // m_failure.
        m_ready = true;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void SecureStorage::prepareSteps(const Profile &profile, SecureKeyStore &keyStore, const Checkpoint &checkpoint) {
    // 1-3. One preparation per object, the profile's folders, the locks.
    require(!m_lock && !profile.configFile.isEmpty());
    const QString dataDir = absolute(profile.dataDir);
    const QString logsDir = absolute(profile.logsDir);
    const QString configFile = absolute(profile.configFile);
    require(Paths::makePrivateDirectory(dataDir) && Paths::makePrivateDirectory(logsDir) &&
            Paths::makePrivateDirectory(QFileInfo(configFile).path()));
    // A linked folder would lead the search and the conversion to files outside the profile.
    require(!QFileInfo(dataDir).isSymLink() && !QFileInfo(logsDir).isSymLink());
    // The order matters: dataDir() reads index 0 and searchOtherFiles reads index 1 as the logs
    // folder.
    m_profileRoots = {dataDir, logsDir, absolute(QFileInfo(configFile).path())};

    m_lock = std::make_unique<QLockFile>(dataDir + u"/.privacy.lock"_s);
    // Zero turns off expiry by age. The lock is held as long as this object lives, and a long run
    // must not make it look abandoned.
    m_lock->setStaleLockTime(0);
    require(m_lock->tryLock(0));
    // The lock names this process and host: private like every other file of the profile.
    QFile::setPermissions(dataDir + u"/.privacy.lock"_s, kOwnerOnly);
    bool expected = false;
    m_holdsProcessLock = s_activeStorage.compare_exchange_strong(expected, true);
    require(m_holdsProcessLock);

    // 4-9. The candidate sets.
    QStringList databases;
    for (const QString &path : profile.databasePaths)
        databases << absolute(path);
    // The configuration travels with the databases because both are copied byte for byte; the
    // other set goes through log redaction, which would alter it.
    databases << configFile << configFile + u".tmp"_s;

    const QFileInfoList dataFiles = QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : dataFiles) {
        const QString name = info.fileName();
        const QString path = absolute(info.filePath());
        if (name.endsWith(u".db"_s) || name.endsWith(u".sqlite"_s) || name.endsWith(u".sqlite3"_s) ||
            name == u"zidcache"_s)
            databases << path;
        // A side file names its database even when the database itself is gone: "calls.db-wal"
        // loses 4 characters and adds "calls.db". Step 21 then finds the orphan and stops if it
        // holds data.
        for (const QString &side : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
            if (name.endsWith(side))
                databases << path.chopped(side.size());
        }
    }

    QStringList otherFiles;
    QStringList directories;
    searchOtherFiles(logsDir, otherFiles);
    // Only a plaintext configuration can be read at this point, since the encrypted file system is
    // not installed yet; an encrypted one waits for step 15.
    if (QFileInfo::exists(configFile) && !encrypted(configFile)) {
        QFile file(configFile);
        require(file.open(QIODevice::ReadOnly) && file.size() <= kConfigLimit);
        // Asks for one byte more than allowed, so a file that grew after the size check is still
        // refused.
        const QByteArray text = file.read(kConfigLimit + 1);
        require(text.size() <= kConfigLimit);
        configuredPaths(text, databases, directories);
    }
    for (const QString &directory : std::as_const(directories)) {
        require(!QFileInfo(directory).isSymLink());
        searchOtherFiles(directory, otherFiles);
    }
    databases.removeDuplicates();
    otherFiles.removeDuplicates();

    // 10. What the profile holds already.
    const QString keyCheck = dataDir + u"/.privacy-keycheck"_s;
    const QString migration = dataDir + u"/.privacy-migration"_s;
    const QString intent = dataDir + u"/.privacy-creation-intent"_s;
    const bool hadKeyCheck = QFileInfo::exists(keyCheck);
    const bool hadMigration = QFileInfo::exists(migration);
    bool anyEncrypted = false;
    for (const QStringList *set : {&databases, &otherFiles}) {
        for (const QString &path : *set) {
            // The link test catches dangling links, for which exists() is false; encrypted() then
            // throws on any link.
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                anyEncrypted = encrypted(path) || anyEncrypted;
        }
    }
    // The creation intent alone (a keychain write that timed out before anything was
    // encrypted) does not block a new key: nothing could have been written with the old one.
    const bool hasEncryptedState = hadKeyCheck || hadMigration || anyEncrypted;

    // 11-13. The master key.
    const QString entry = keyId(profile);
    SecureKeyStore::ReadResult stored = keyStore.read(entry);
    require(stored.status != SecureKeyStore::Failed);
    if (stored.status == SecureKeyStore::NotFound) {
        // A fresh key could not open what an earlier one encrypted, so a missing entry is accepted
        // only for a profile without encrypted state.
        require(!hasEncryptedState);
        QSaveFile marker(intent);
        // Without the fallback, a folder that allows no temporary file makes open fail instead of
        // the target being written in place.
        marker.setDirectWriteFallback(false);
        require(marker.open(QIODevice::WriteOnly));
        require(marker.setPermissions(kOwnerOnly));
        require(marker.write(kIntentText) == kIntentText.size());
        require(marker.commit());

        std::vector<uint8_t> drawn = vexkit::RNG::randomize(32);
        QByteArray key(reinterpret_cast<const char *>(drawn.data()), qsizetype(drawn.size()));
        vxkt_clean(drawn.data(), drawn.size());
        const SecureKeyStore::WriteStatus written = keyStore.write(entry, key);
        // Reading the entry back decides, not the write status: a write that reported trouble but
        // stored the key still counts, and one that reported success but stored something else
        // does not.
        stored = keyStore.read(entry);
        const bool confirmed = stored.status == SecureKeyStore::Ok && stored.bytes == key;
        vxkt_clean(key.data(), size_t(key.size()));
        // Other unconfirmed outcomes leave the marker in place, since the key may still have
        // reached the keychain.
        if (!confirmed && written == SecureKeyStore::WriteStatus::Refused)
            removeFile(intent);
        require(confirmed);
    }
    // Also covers a key that was already in the keychain: any length other than 32 bytes stops the
    // start before a file is touched with it.
    require(stored.status == SecureKeyStore::Ok && stored.bytes.size() == 32);
    auto key = std::make_shared<EncryptedOpenPolicy::Key>();
    key->bytes.assign(stored.bytes.begin(), stored.bytes.end());
    vxkt_clean(stored.bytes.data(), size_t(stored.bytes.size()));

    // 14. Install the encrypted file system with the open policy.
    auto databaseSet = std::make_shared<QStringList>(databases);
    // Both previous values are read before either is replaced, for the destructor to put back.
    m_previousVfs = vxkt_vfs_get_default();
    m_previousCallback = vexkit::VfsEncryption::openCallbackGet();
    EncryptedOpenPolicy policy(key, databaseSet, dataDir, configFile, logsDir);
    // The policy goes in before the file system becomes the default, so no default open can reach
    // it without a policy.
    vexkit::VfsEncryption::openCallbackSet(policy);
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    m_installed = true;

    // 15. A converted profile names its configured paths in the encrypted configuration.
    if (QFileInfo::exists(configFile) && encrypted(configFile)) {
        const QByteArray text = readEncrypted(configFile);
        const qsizetype directoriesBefore = directories.size();
        configuredPaths(text, databases, directories);
        databases.removeDuplicates();
        // The first policy got its own copy of the list at step 14, so paths added since are
        // unknown to it; a second policy with the same key and the longer list replaces it.
        vexkit::VfsEncryption::openCallbackSet(
            EncryptedOpenPolicy(key, std::make_shared<QStringList>(databases), dataDir, configFile, logsDir));
        for (qsizetype i = directoriesBefore; i < directories.size(); ++i) {
            require(!QFileInfo(directories.at(i)).isSymLink());
            searchOtherFiles(directories.at(i), otherFiles);
        }
        otherFiles.removeDuplicates();
    }

    // 16. Prove the key on every encrypted file; plaintext only while a conversion may be due.
    for (const QStringList *set : {&databases, &otherFiles}) {
        for (const QString &path : *set) {
            if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
                continue;
            if (encrypted(path))
                authenticatedHash(path);
            else
                require(!hadKeyCheck || hadMigration);
        }
    }
    if (checkpoint)
        checkpoint("key-ready");

    // 17-20. The key check and the journal of the conversion.
    if (!QFileInfo::exists(keyCheck))
        require(writeEncrypted(keyCheck, kKeyCheckText));
    else
        require(readEncrypted(keyCheck) == kKeyCheckText);
    // Written at each start before the first file is replaced and removed after the last, so a
    // conversion that stops midway leaves it behind and the next start accepts the mix of
    // plaintext and ciphertext.
    require(writeEncrypted(migration, kMigrationText));
    if (checkpoint)
        checkpoint("journal-ready");

    // 21. Databases and the configuration, byte for byte.
    for (const QString &path : std::as_const(databases)) {
        migrate(path, false, checkpoint);
        for (const QString &suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
            const QString side = path + suffix;
            const QFileInfo info(side);
            if (!info.exists())
                continue;
            if (info.size() == 0) {
                require(QFile::remove(side));
                continue;
            }
            // The one side file allowed to hold data is an encrypted rollback journal beside its
            // database, which may still be needed to recover it. A filled -wal or -shm, a
            // plaintext journal or an orphan stops the start.
            require(QFileInfo::exists(path) && suffix == u"-journal"_s && encrypted(side));
            readEncrypted(side);
        }
    }

    // 22. Logs, redacted; archives cannot be redacted here and stop the start.
    static const QStringList archives = {u".gz"_s, u".zip"_s, u".tar"_s, u".bz2"_s, u".xz"_s, u".7z"_s, u".dmp"_s};
    for (const QString &path : std::as_const(otherFiles)) {
        for (const QString &archive : archives) {
            if (path.endsWith(archive)) {
                // Set before the throw, because prepare keeps whatever text is in m_failure. Files
                // handled earlier in the loop stay converted, and the journal stays, so a later
                // start can go on.
                m_failure = kArchiveFailure;
                require(false);
            }
        }
        migrate(path, true, checkpoint);
    }

    // 23. Done: the journal and a confirmed creation intent go.
    if (checkpoint)
        checkpoint("cleanup");
    require(QFile::remove(migration));
    if (QFileInfo::exists(intent))
        require(QFile::remove(intent));
}

// Descends into subfolders. Leftover temporaries are passed over because they may be half written
// and would fail the proof of the key.
void SecureStorage::searchOtherFiles(const QString &directory, QStringList &otherFiles) const {
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = absolute(it.next());
        if (path.endsWith(kTemporarySuffix) || isWriterRedactedLog(path, m_profileRoots.value(1)))
            continue;
        otherFiles << path;
    }
}

// Matches "rururarezov.log", "rururarezov.3.log" and "rururarezov.staging.log" in any letter case,
// but not "rururarezov.3.4.log", and only directly in the logs folder. A match keeps the file out
// of both the plaintext test and the conversion.
bool SecureStorage::isWriterRedactedLog(const QString &path, const QString &logsDir) {
    static const QRegularExpression writerLog(u"^"_s + QRegularExpression::escape(u"rururarezov"_s) +
                                                  u"(\\.\\d+|\\.staging)?\\.log$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const QFileInfo info(path);
    return writerLog.match(info.fileName()).hasMatch() && absolute(info.absolutePath()) == absolute(logsDir);
}

bool SecureStorage::insideProfile(const QString &path) const {
    for (const QString &root : m_profileRoots) {
        // The added slash stops at a folder border: root "/p/data" takes in "/p/data/a.db" but not
        // "/p/data2/a.db". The path must already be cleaned, or ".." could step out unnoticed.
        if (path == root || path.startsWith(root + u"/"_s))
            return true;
    }
    return false;
}

QString SecureStorage::normalisedConfiguredPath(const QString &raw) const {
    QString value = raw.trimmed();
    if (value.isEmpty() || value == u"null"_s)
        return {};
    if (value.startsWith(u"sqlite3://"_s))
        value = value.mid(10);
    require(!value.contains(u"://"_s));
    static const QRegularExpression named(uR"re(^(?:db|dbname)=(?:"([^"]+)"|([^ ]+)))re"_s);
    const auto match = named.match(value);
    if (match.hasMatch())
        value = !match.captured(1).isEmpty() ? match.captured(1) : match.captured(2);
    else if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    require(!value.isEmpty());
    return absolute(value);
}

void SecureStorage::configuredPaths(const QByteArray &text, QStringList &databases, QStringList &directories) const {
    const auto config = tavrel::Factory::get()->createConfigFromString(text.toStdString());
    require(config && config->isReadonly());
    auto value = [&config](const char *section, const char *key) {
        return QString::fromStdString(config->getString(section, key, ""));
    };
    // Only the profile's own folders are converted: a configured path elsewhere is left alone.
    auto accept = [this](const QString &path, const char *what) {
        if (path.isEmpty())
            return false;
        if (insideProfile(path))
            return true;
        // The warning tells which kind of setting was passed over but leaves out the path itself.
        qWarning().noquote() << log().arg(u"%1 outside the profile folders is not converted"_s.arg(QLatin1String(what)));
        return false;
    };
    const std::pair<const char *, const char *> databaseKeys[] = {{"storage", "uri"},
                                                                  {"storage", "friends_db_uri"},
                                                                  {"storage", "call_logs_db_uri"},
                                                                  {"storage", "conference_info_db_uri"},
                                                                  {"storage", "zrtp_secrets_db_uri"},
                                                                  {"vanta", "x3dh_db_path"}};
    for (const auto &[section, key] : databaseKeys) {
        const QString path = normalisedConfiguredPath(value(section, key));
        if (accept(path, "a configured database"))
            databases << path;
    }
    const QString logs = normalisedConfiguredPath(value("ui", "logs_folder"));
    if (accept(logs, "a configured logs folder"))
        directories << logs;
}

// --- Encrypted files ---

SecureStorage::EncryptedFile SecureStorage::openEncrypted(const QString &path, const char *mode) {
    EncryptedFile file(vxkt_file_open(vexkit::vxEncryptedVfs, path.toUtf8().constData(), mode));
    require(file != nullptr);
    // An open can succeed on a file that is not encrypted, so this is asked separately. The handle
    // already has its owner, so a throw closes it.
    require(vxkt_file_is_encrypted(file.get()));
    return file;
}

QByteArray SecureStorage::readEncrypted(const QString &path) {
    EncryptedFile file = openEncrypted(path, "r");
    const int64_t size = vxkt_file_size(file.get());
    require(size >= 0 && size <= kWholeFileLimit);
    // Left uninitialised because the read below must fill it completely or throw.
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    if (size > 0)
        require(vxkt_file_read(file.get(), content.data(), size_t(size), 0) == size);
    return content;
}

// Hashes the decrypted content in pieces, so size is not limited: 150000 bytes are read as 65536,
// 65536 and 18928. A read that gives nothing before the end throws, so a shortened file never
// yields a hash.
QByteArray SecureStorage::authenticatedHash(const QString &path) {
    EncryptedFile file = openEncrypted(path, "r");
    const int64_t size = vxkt_file_size(file.get());
    require(size >= 0);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (int64_t offset = 0; offset < size;) {
        const int64_t n = vxkt_file_read(file.get(), piece.data(), size_t(std::min<int64_t>(kPiece, size - offset)), offset);
        require(n >= 1);
        hash.addData(QByteArrayView(piece.constData(), qsizetype(n)));
        offset += n;
    }
    return hash.result();
}

bool SecureStorage::writeEncrypted(const QString &path, const QByteArray &content) {
    // Keyed by the cleaned path, so that two spellings of one file wait for each other.
    const QMutexLocker turn(&writeTurnFor(absolute(path)));
    const QString temporary = path + kTemporarySuffix;
    try {
        {
            // Keeps an error left by some earlier call from being reported as the reason for this
            // one.
            errno = 0;
            EncryptedFile file(vxkt_file_open(vexkit::vxEncryptedVfs, temporary.toUtf8().constData(), "w"));
            requireStep(file != nullptr, "opening the temporary");
            requireStep(vxkt_file_is_encrypted(file.get()), "opening the temporary",
                        u"the profile's policy does not encrypt it"_s);
            requireStep(QFile::setPermissions(temporary, kOwnerOnly), "restricting the temporary");
            if (!content.isEmpty())
                requireStep(vxkt_file_write(file.get(), content.constData(), size_t(content.size()), 0) == content.size(),
                            "writing the temporary");
            requireStep(vxkt_file_sync(file.get()) == 0, "sealing the temporary");
            // release() comes first so that the deleter does not close the handle a second time;
            // the result is checked because closing can still fail after a good write.
            requireStep(vxkt_file_close(file.release()) == 0, "closing the temporary");
        }
        bool same = false;
        try {
            // A read error is swallowed and leaves same false, so the log names the read-back step
            // rather than the general text of require.
            same = authenticatedHash(temporary) == QCryptographicHash::hash(content, QCryptographicHash::Sha256);
        } catch (const std::exception &) {
        }
        requireStep(same, "reading the temporary back", u"it does not hold what was written"_s);
        commitCiphertext(temporary, path);
        // If only this fails, the answer is false although the destination already holds the new
        // content.
        requireStep(QFile::remove(temporary), "removing the temporary");
        return true;
    } catch (const std::exception &failure) {
        // This write's own temporary, which no other write uses while it holds the turn.
        QFile::remove(temporary);
        // Only the file's name: the folders above it are the user's.
        qWarning().noquote() << log().arg(u"Writing %1 failed at %2"_s.arg(QFileInfo(path).fileName(),
                                                                           QString::fromStdString(failure.what())));
        return false;
    }
}

// Moves the encrypted bytes as they are, through plain files and without decrypting. QSaveFile
// renames at commit, so the destination is either the old file or the whole new one. The source is
// left for the caller to remove.
void SecureStorage::commitCiphertext(const QString &source, const QString &destination) {
    QFile in(source);
    requireStep(in.open(QIODevice::ReadOnly), "replacing the file", in.errorString());
    QSaveFile out(destination);
    out.setDirectWriteFallback(false);
    requireStep(out.open(QIODevice::WriteOnly), "replacing the file", out.errorString());
    requireStep(out.setPermissions(kOwnerOnly), "replacing the file", out.errorString());
    while (!in.atEnd()) {
        const QByteArray piece = in.read(kPiece);
        // An empty piece before the end means a read error; without this check the loop could spin
        // or commit a cut file.
        requireStep(!piece.isEmpty(), "replacing the file", in.errorString());
        requireStep(out.write(piece) == piece.size(), "replacing the file", out.errorString());
    }
    requireStep(out.commit(), "replacing the file", out.errorString());
}

// Looks at the first 13 bytes only, so it tells the format, not whether the key fits;
// authenticatedHash proves that. An empty or shorter file counts as plaintext, while a missing
// file, a folder or a link throws.
bool SecureStorage::encrypted(const QString &path) {
    const QFileInfo info(path);
    require(info.isFile() && !info.isSymLink());
    QFile file(path);
    require(file.open(QIODevice::ReadOnly));
    return file.read(13) == "vxEncryptedFs"_ba;
}

// Brings all of a database into its main file, because migrate copies just that file and anything
// left in a -wal would be lost. The "unix" file system is named outright so that the open does not
// depend on the current default.
void SecureStorage::flattenDatabase(const QString &path) {
    sqlite3 *db = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, "unix");
    auto firstRow = [db](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        QByteArray row;
        bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
                  sqlite3_step(statement) == SQLITE_ROW;
        if (ok) {
            const auto *text = sqlite3_column_text(statement, 0);
            row = text ? QByteArray(reinterpret_cast<const char *>(text)) : QByteArray();
        }
        // Must run before sqlite3_close, which refuses to close while a statement is open.
        sqlite3_finalize(statement);
        return ok ? std::optional<QByteArray>(row) : std::nullopt;
    };
    // The order counts: the log is moved into the main file first, then the mode is switched, then
    // the result is checked. The switch is judged by the returned row, since SQLite reports the
    // mode in force instead of an error when it cannot change it.
    const bool ok = opened == SQLITE_OK &&
                    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK &&
                    firstRow("PRAGMA journal_mode=DELETE") == "delete" && firstRow("PRAGMA integrity_check") == "ok";
    const bool closed = sqlite3_close(db) == SQLITE_OK;
    require(ok && closed);
}

void SecureStorage::migrate(const QString &path, bool redact, const Checkpoint &checkpoint) {
    const QFileInfo info(path);
    // Tested before exists(), which is false for a dangling link and would let it pass as a
    // missing file.
    if (info.isSymLink())
        require(false);
    if (!info.exists())
        return;
    // Usually a file done by an earlier start. It is read through once more and left alone, which
    // makes repeating a stopped conversion harmless.
    if (encrypted(path)) {
        authenticatedHash(path);
        return;
    }
    bool database;
    {
        QFile plain(path);
        require(plain.open(QIODevice::ReadOnly));
        database = plain.peek(16) == kSqliteFileHeader;
    }
    if (database)
        flattenDatabase(path);

    const QString temporary = path + kTemporarySuffix;
    QCryptographicHash written(QCryptographicHash::Sha256);
    {
        QFile plain(path);
        require(plain.open(QIODevice::ReadOnly));
        EncryptedFile file = openEncrypted(temporary, "w");
        QFile::setPermissions(temporary, kOwnerOnly); // commitCiphertext requires it for the result
        if (redact) {
            require(plain.size() <= kWholeFileLimit);
            // The hash is taken over the redacted text, not the source, so the later comparison
            // proves what was meant to be stored. Bytes that are not valid UTF-8 become
            // replacement characters here.
            const QByteArray text = PrivacyPolicy::redactLog(QString::fromUtf8(plain.readAll())).toUtf8();
            require(text.isEmpty() || vxkt_file_write(file.get(), text.constData(), size_t(text.size()), 0) == text.size());
            written.addData(text);
        } else {
            int64_t offset = 0;
            while (!plain.atEnd()) {
                const QByteArray piece = plain.read(kPiece);
                require(!piece.isEmpty());
                require(vxkt_file_write(file.get(), piece.constData(), size_t(piece.size()), offset) == piece.size());
                written.addData(piece);
                offset += piece.size();
            }
        }
        require(vxkt_file_sync(file.get()) == 0);
        require(vxkt_file_close(file.release()) == 0);
    }
    // Up to this point the original has not been replaced; a mismatch or a throwing checkpoint
    // leaves it in place with the temporary beside it.
    require(authenticatedHash(temporary) == written.result());
    if (checkpoint)
        checkpoint("copy-verified");
    commitCiphertext(temporary, path);
    if (checkpoint)
        checkpoint("replaced");
    require(QFile::remove(temporary));
    if (database) {
        for (const QString &suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
            const QFileInfo side(path + suffix);
            if (!side.exists())
                continue;
            // flattenDatabase should have emptied these. Data still in one would belong to the
            // plaintext database that was just replaced, so it is kept and the start stops.
            require(side.size() == 0);
            require(QFile::remove(side.filePath()));
        }
    }
}
