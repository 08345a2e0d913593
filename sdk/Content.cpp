/*
 * Tells whether a content's file is stored encrypted and makes decrypted copies of it. The test
 * looks at the raw bytes on disk, while the copy takes its data through the file layer. Copies go
 * to one process-wide folder, guarded by a mutex, and none can be made until that folder is set.
 */
#include "Content.h"

#include "sdk/FileLayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace tavrel {

namespace {
std::mutex &plainDirMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string &plainDir() {
    static std::string dir;
    return dir;
}
constexpr char EncryptedMagic[] = "vxEncryptedFs";
} // namespace

void Content::setPlainCopyDir(const std::string &path) {
    std::lock_guard lock(plainDirMutex());
    plainDir() = path;
}

// Returns by value, so the caller's string stays valid when another thread changes the folder.
std::string Content::getPlainCopyDir() {
    std::lock_guard lock(plainDirMutex());
    return plainDir();
}

bool Content::isFileEncrypted() const {
    if (m_filePath.empty())
        return false;
    QFile file(QString::fromStdString(m_filePath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads 13 bytes, the magic without its terminating zero; a shorter file gives a shorter array
    // and compares unequal.
    const QByteArray head = file.read(sizeof(EncryptedMagic) - 1);
    return head == QByteArray(EncryptedMagic, sizeof(EncryptedMagic) - 1);
}

std::string Content::exportPlainFile() const {
    const std::string folder = getPlainCopyDir();
    if (folder.empty())
        return {};
    const std::optional<std::string> data = FileLayer::instance()->read(m_filePath);
    if (!data)
        return {};
    // A fresh name of our own with the content's suffix, so readers still tell the format.
    const QString suffix = QFileInfo(QString::fromStdString(m_filePath)).suffix();
    QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    const QByteArray target = QDir(QString::fromStdString(folder)).filePath(name).toUtf8();
    // Owner-only from its creation; never through a link or over an existing file.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    size_t written = 0;
    // write() may take fewer bytes than asked, so each turn resumes at the offset reached; empty
    // data skips the loop and counts as complete.
    while (written < data->size()) {
        const ssize_t n = ::write(fd, data->data() + written, data->size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const bool complete = written == data->size();
    // close() stands first so that the descriptor is released even after a short write.
    if (::close(fd) != 0 || !complete) {
        ::unlink(target.constData());
        return {};
    }
    return target.toStdString();
}

} // namespace tavrel
