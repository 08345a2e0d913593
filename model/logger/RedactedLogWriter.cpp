#include "RedactedLogWriter.h"

#include "tool/paths/Paths.h"

#include "tool/privacy/PrivacyPolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinimumSize = 1024;
constexpr int kMinimumFiles = 2;
// Entries written to an oversized file before a failed rotation is tried again.
constexpr int kRotationBackOff = 128;

bool isRegularFile(const QString &path) {
    return QFileInfo(path).isFile();
}

QString redactField(const QString &text) {
    return PrivacyPolicy::redactLogForFile(text);
}

} // namespace

RedactedLogWriter::RedactedLogWriter(const QString &directory, const QString &prefix,
                                     qint64 maxSize, int maxFiles)
    : m_directory(directory), m_prefix(prefix), m_maxSize(std::max(maxSize, kMinimumSize)),
      m_maxFiles(std::max(maxFiles, kMinimumFiles)) {
}

RedactedLogWriter::~RedactedLogWriter() {
    std::lock_guard lock(m_mutex);
    if (m_file)
        m_file->flush();
    m_file.reset();
}

QString RedactedLogWriter::stagingPath() const {
    return m_directory + u"/"_s + m_prefix + u".staging.log"_s;
}

QString RedactedLogWriter::path(int generation) const {
    if (generation <= 0)
        return m_directory + u"/"_s + m_prefix + u".log"_s;
    return m_directory + u"/"_s + m_prefix + u"."_s + QString::number(generation) + u".log"_s;
}

bool RedactedLogWriter::append(const QString &domain, const QString &levelName,
                               const QString &message) {
    // Redaction and formatting stay outside the lock: they are the costly part.
    const QString entry = u"%1 | %2 | %3 | %4\n"_s.arg(
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s),
        redactField(levelName), redactField(domain), redactField(message));
    const QByteArray bytes = entry.toUtf8();

    std::lock_guard lock(m_mutex);
    if (!m_file) {
        if (!Paths::makePrivateDirectory(m_directory) || !reopenLocked())
            return false;
    }
    if (m_file->size() >= m_maxSize)
        rotateLocked();
    if (!m_file)
        return false;
    const qint64 written = m_file->write(bytes);
    const bool flushed = m_file->flush();
    return written == bytes.size() && flushed;
}

bool RedactedLogWriter::reopenLocked() {
    const QString current = path(0);
    bool needsLineFeed = false;
    {
        QFile existing(current);
        if (existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
            existing.seek(existing.size() - 1);
            char last = 0;
            needsLineFeed = existing.read(&last, 1) == 1 && last != '\n';
        }
    }
    m_file = std::make_unique<QFile>(current);
    // A new log file is readable by its owner only; an existing one keeps its mode.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_file.reset();
        return false;
    }
    if (needsLineFeed) {
        m_file->write("\n", 1);
        m_file->flush();
    }
    return true;
}

void RedactedLogWriter::rotateLocked() {
    if (m_backOff >= 1) {
        --m_backOff;
        return;
    }
    if (m_file)
        m_file->close();
    if (foldStagingLocked() && QFile::rename(path(0), stagingPath()) && foldStagingLocked()) {
        reopenLocked();
        return;
    }
    m_backOff = kRotationBackOff;
    reopenLocked();
}

bool RedactedLogWriter::foldStagingLocked() {
    int slot = parkStagingLocked();
    if (slot < 0)
        return true;
    if (slot > 0)
        return bubbleToGeneration1Locked(slot);
    // Every generation is taken: only now may the oldest one go.
    const QString oldest = path(m_maxFiles - 1);
    if (isRegularFile(oldest) && QFile::remove(oldest)) {
        slot = parkStagingLocked();
        if (slot > 0)
            return bubbleToGeneration1Locked(slot);
    }
    return false;
}

int RedactedLogWriter::parkStagingLocked() {
    const QString staging = stagingPath();
    if (!isRegularFile(staging))
        return -1;
    for (int n = 1; n <= m_maxFiles - 1; ++n) {
        const QString target = path(n);
        if (!QFileInfo::exists(target) && QFile::rename(staging, target))
            return n;
    }
    return 0;
}

bool RedactedLogWriter::bubbleToGeneration1Locked(int generation) {
    const QString staging = stagingPath();
    int c = generation;
    while (c >= 2) {
        const QString e = path(c - 1);
        const QString f = path(c);
        const QFileInfo eInfo(e);
        if (eInfo.exists() && !eInfo.isFile())
            return !isRegularFile(staging);
        if (!eInfo.exists()) {
            if (!QFile::rename(f, e))
                return !isRegularFile(staging);
            --c;
            continue;
        }
        // Swap the two generations through the staging name, the only scratch name.
        if (!QFile::rename(e, staging))
            return !isRegularFile(staging);
        if (!QFile::rename(f, e) || !QFile::rename(staging, f))
            return false;
        --c;
    }
    return !isRegularFile(staging);
}

QString RedactedLogWriter::text() {
    std::lock_guard lock(m_mutex);
    QStringList order;
    for (int n = m_maxFiles - 1; n >= 1; --n)
        order << path(n);
    if (isRegularFile(stagingPath()))
        order << stagingPath();
    order << path(0);
    QString result;
    for (const QString &name : std::as_const(order)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        result += QString::fromUtf8(file.readAll());
    }
    return result;
}

QStringList RedactedLogWriter::files() {
    std::lock_guard lock(m_mutex);
    QStringList result;
    if (m_file && m_file->isOpen())
        result << QDir::toNativeSeparators(path(0));
    if (isRegularFile(stagingPath()))
        result << QDir::toNativeSeparators(stagingPath());
    for (int n = 1; n <= m_maxFiles - 1; ++n) {
        const QFileInfo info(path(n));
        if (info.isFile())
            result << QDir::toNativeSeparators(info.absoluteFilePath());
    }
    return result;
}

bool RedactedLogWriter::clear() {
    std::lock_guard lock(m_mutex);
    m_file.reset();
    bool ok = true;
    if (isRegularFile(stagingPath()))
        ok = QFile::remove(stagingPath()) && ok;
    for (int n = 0; n <= m_maxFiles - 1; ++n) {
        if (isRegularFile(path(n)))
            ok = QFile::remove(path(n)) && ok;
    }
    return ok;
}
