#include "OutcomeStorage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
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

OutcomeStorage::OutcomeStorage(const QString &path, Hooks hooks, Checkpoint checkpoint)
    : m_path(path), m_hooks(std::move(hooks)), m_checkpoint(std::move(checkpoint)) {
}

OutcomeStorage::ReadResult OutcomeStorage::read() const {
    ReadResult result;
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return result;
    if (m_hooks.read) {
        try {
            result.content = m_hooks.read(m_path);
            result.kind = ReadKind::Encrypted;
            return result;
        } catch (const std::exception &) {
            // Not an encrypted file: one written before the profile was, read as plain text.
        }
    }
    QFile file(m_path);
    if (info.isSymLink() || !file.open(QIODevice::ReadOnly)) {
        result.kind = ReadKind::Unreadable;
        return result;
    }
    result.content = file.readAll();
    result.kind = ReadKind::Plain;
    return result;
}

bool OutcomeStorage::write(const QByteArray &content) const {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    if (m_hooks.write)
        return m_hooks.write(m_path, content);
    return writePlain(content);
}

bool OutcomeStorage::writePlain(const QByteArray &content) const {
    const QString temporary = m_path + kPlainTemporarySuffix;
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
    if (::rename(name.constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return syncFolder(QFileInfo(m_path).absolutePath());
}

void OutcomeStorage::removeLeftoverTemporaries() const {
    const QFileInfo info(m_path);
    const QRegularExpression leftover(u"^"_s + QRegularExpression::escape(info.fileName()) +
                                      u"\\.(new|privacy-new|[A-Za-z0-9]{6})$"_s);
    const QDir folder = info.absoluteDir();
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
}

void OutcomeStorage::restrictToOwner() const {
    QFile::setPermissions(QFileInfo(m_path).absolutePath(), kOwnerOnlyFolder);
    if (!QFileInfo(m_path).isSymLink())
        QFile::setPermissions(m_path, kOwnerOnlyFile);
}

QString OutcomeStorage::moveAside() const {
    const QString aside =
        u"%1.unreadable-%2"_s.arg(m_path).arg(QDateTime::currentDateTimeUtc().toString(u"yyyyMMddTHHmmsszzz"_s));
    if (!QFile::rename(m_path, aside))
        return QString();
    QFile::setPermissions(aside, kOwnerOnlyFile);
    return aside;
}
