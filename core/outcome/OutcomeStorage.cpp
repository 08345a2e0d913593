#include "OutcomeStorage.h"

#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// The plain writer's temporary; the encrypted writer's is the path plus ".privacy-new", and its
// final copy a save file's: the path, a full stop and six letters or digits.
const QString kPlainTemporarySuffix = u".new"_s;

bool writeAllToDescriptor(int fd, const QByteArray &content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// How long a write waits for another writer of the folder: that one holds it for one whole
// write, milliseconds; past this the write fails rather than hang the agent's save.
constexpr int kWriterWaitMs = 5000;
constexpr useconds_t kWriterPollUs = 5000;

// The folder's writer lock: flock on the folder itself, held while this object lives. The
// kernel lets go of it when the descriptor closes, so a killed writer never keeps it.
class FolderLock {
public:
    FolderLock(const QString &folder, int waitMs) {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || deadline.hasExpired())
                return;
            ::usleep(kWriterPollUs);
        }
    }
    ~FolderLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_held; }
    // The folder could not be opened: there is no folder, so nothing in it to guard.
    bool noFolder() const { return m_fd < 0; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The rename is durable only once the folder's entry is on disk.
bool syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

OutcomeStorage::OutcomeStorage(FileLocation location, Hooks hooks, Checkpoint checkpoint)
    : m_location(std::move(location)), m_hooks(std::move(hooks)), m_checkpoint(std::move(checkpoint)) {
}

bool OutcomeStorage::ready() const {
    if (m_hooks.ready && !m_hooks.ready())
        return false;
    return m_settled || !m_location.askedEachUse() || !m_location.path().isEmpty();
}

void OutcomeStorage::settle() {
    if (m_settled)
        return;
    m_path = m_location.path();
    m_settled = true;
}

OutcomeStorage::ReadResult OutcomeStorage::read() const {
    ReadResult result;
    const QString file = path();
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return result;
    if (m_hooks.read) {
        try {
            result.content = m_hooks.read(file);
            result.kind = ReadKind::Encrypted;
            return result;
        } catch (const std::exception &) {
            // Not an encrypted file: one written before the profile was, read as plain text.
        }
    }
    QFile plain(file);
    if (info.isSymLink() || !plain.open(QIODevice::ReadOnly)) {
        result.kind = ReadKind::Unreadable;
        return result;
    }
    result.content = plain.readAll();
    result.kind = ReadKind::Plain;
    return result;
}

bool OutcomeStorage::write(const QByteArray &content) const {
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    // From before the temporary exists until it is gone, renamed or removed.
    const FolderLock lock(folder, kWriterWaitMs);
    if (!lock.held()) {
        qWarning().noquote() << u"[OutcomeStorage] %1: the folder stayed locked by another write"_s.arg(
                                    QFileInfo(file).fileName());
        return false;
    }
    if (m_hooks.write)
        return m_hooks.write(file, content);
    return writePlain(file, content);
}

bool OutcomeStorage::writePlain(const QString &file, const QByteArray &content) const {
    const QString temporary = file + kPlainTemporarySuffix;
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAllToDescriptor(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        QFile::remove(temporary);
        return false;
    }
    if (m_checkpoint)
        m_checkpoint("temporary-written");
    if (::rename(name.constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return syncFolder(QFileInfo(file).absolutePath());
}

bool OutcomeStorage::removeLeftoverTemporaries() const {
    const QFileInfo info(path());
    // Without waiting: a write under way holds its temporaries, which it renames or removes
    // itself; a killed writer holds nothing.
    const FolderLock lock(info.absolutePath(), 0);
    if (lock.noFolder())
        return true;
    if (!lock.held())
        return false;
    const QRegularExpression leftover(u"^"_s + QRegularExpression::escape(info.fileName()) +
                                      u"\\.(new|privacy-new|[A-Za-z0-9]{6})$"_s);
    const QDir folder = info.absoluteDir();
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
    return true;
}

void OutcomeStorage::restrictToOwner() const {
    const QString file = path();
    QFile::setPermissions(QFileInfo(file).absolutePath(), kOwnerOnlyFolder);
    if (!QFileInfo(file).isSymLink())
        QFile::setPermissions(file, kOwnerOnlyFile);
}

QString OutcomeStorage::moveAside() const {
    const QString file = path();
    const QString aside =
        u"%1.unreadable-%2"_s.arg(file).arg(QDateTime::currentDateTimeUtc().toString(u"yyyyMMddTHHmmsszzz"_s));
    if (!QFile::rename(file, aside))
        return QString();
    QFile::setPermissions(aside, kOwnerOnlyFile);
    return aside;
}
