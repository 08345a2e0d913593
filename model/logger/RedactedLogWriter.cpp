#include "RedactedLogWriter.h"

#include "tool/logger/CrashFlush.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <limits>

#include <pthread.h>
#include <sched.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinimumSize = 1024;
constexpr int kMinimumFiles = 2;
// Entries written to an oversized file before a failed rotation is tried again.
constexpr int kRotationBackOff = 128;
// Entries held in memory: a few hundred lines. A longer entry is written on its own.
constexpr std::size_t kPendingBytes = 64 * 1024;
// How often the crash path tries the lock, which the thread that crashed may hold for ever.
constexpr int kCrashLockAttempts = 100;

bool isRegularFile(const QString &path) {
    return QFileInfo(path).isFile();
}

QString redactField(const QString &text) {
    return PrivacyPolicy::redactLogForFile(text);
}

// The local time as "yyyy-MM-dd hh:mm:ss.zzz". The part up to the second is formatted once a
// second a thread: formatting it, the time zone's rules included, cost more than all the rest
// of an entry but its redaction.
QString localTimestamp() {
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QString cachedText;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != cachedSecond) {
        cachedText = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(u"yyyy-MM-dd hh:mm:ss"_s);
        cachedSecond = second;
    }
    const int millis = int(now - second * 1000);
    QString text;
    text.reserve(cachedText.size() + 4);
    text += cachedText;
    text += u'.';
    text += QChar(u'0' + millis / 100);
    text += QChar(u'0' + millis / 10 % 10);
    text += QChar(u'0' + millis % 10);
    return text;
}

// Levels someone reading the file after a failure needs: written at once, with what came before.
bool isUrgent(const QString &levelName) {
    return levelName == u"WARNING"_s || levelName == u"ERROR"_s || levelName == u"FATAL"_s;
}

} // namespace

RedactedLogWriter::RedactedLogWriter(const QString &directory, const QString &prefix,
                                     qint64 maxSize, int maxFiles, std::chrono::milliseconds flushInterval)
    : m_directory(directory), m_prefix(prefix), m_maxSize(std::max(maxSize, kMinimumSize)),
      m_maxFiles(std::max(maxFiles, kMinimumFiles)), m_flushInterval(flushInterval),
      m_pending(flushInterval.count() > 0 ? kPendingBytes : 0) {
    m_crashFlushable = m_flushInterval.count() > 0 && CrashFlush::add(&RedactedLogWriter::flushForCrash, this);
}

RedactedLogWriter::~RedactedLogWriter() {
    if (m_crashFlushable)
        CrashFlush::remove(this);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_flusher.joinable())
        m_flusher.join();
    std::lock_guard lock(m_mutex);
    flushLocked();
    m_fd.store(-1);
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
    const QString entry = localTimestamp() + u" | "_s + redactField(levelName) + u" | "_s + redactField(domain)
        + u" | "_s + redactField(message) + u'\n';
    const QByteArray bytes = entry.toUtf8();

    const bool urgent = isUrgent(levelName);

    std::lock_guard lock(m_mutex);
    if (!m_file) {
        if (!Paths::makePrivateDirectory(m_directory) || !reopenLocked())
            return false;
    }
    // The entries held count: they belong to this file, and a rotation writes them first.
    if (m_fileSize + qint64(m_pending.size()) >= m_maxSize)
        rotateLocked();
    if (!m_file)
        return false;
    if (!m_crashFlushable)
        return writeLocked(bytes);
    if (!m_pending.fits(bytes.size()))
        flushLocked();
    if (!m_pending.fits(bytes.size()))
        return writeLocked(bytes);
    if (m_pending.isEmpty()) {
        m_pendingSince = std::chrono::steady_clock::now();
        startFlusherLocked();
        m_wake.notify_one();
    }
    m_pending.add(bytes);
    return urgent ? flushLocked() : true;
}

bool RedactedLogWriter::flush() {
    std::lock_guard lock(m_mutex);
    return flushLocked();
}

bool RedactedLogWriter::flushLocked() {
    if (m_pending.isEmpty())
        return true;
    const qint64 size = qint64(m_pending.size());
    const bool written = m_file && m_pending.writeTo(m_fd.load());
    m_pending.drop();
    if (written)
        m_fileSize += size;
    else if (m_file)
        m_fileSize = m_file->size();
    return written;
}

bool RedactedLogWriter::writeLocked(const QByteArray &bytes) {
    // The file is unbuffered: a write that returns has reached the system.
    const qint64 written = m_file->write(bytes);
    if (written > 0)
        m_fileSize += written;
    return written == bytes.size();
}

void RedactedLogWriter::startFlusherLocked() {
    if (m_flusher.joinable())
        return;
    m_flusher = std::thread([this] {
        pthread_setname_np(pthread_self(), "log flush");
        flusherLoop();
    });
}

void RedactedLogWriter::flusherLoop() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_pending.isEmpty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_pendingSince + m_flushInterval;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        flushLocked();
    }
}

// Runs in a signal handler: no allocation, and the lock only when it can be had at once.
void RedactedLogWriter::flushForCrash(void *context) noexcept {
    auto *writer = static_cast<RedactedLogWriter *>(context);
    bool locked = false;
    for (int attempt = 0; attempt < kCrashLockAttempts && !locked; ++attempt) {
        locked = writer->m_mutex.try_lock();
        if (!locked)
            sched_yield();
    }
    writer->m_pending.writeForCrash(writer->m_fd.load());
    if (locked) {
        // Written: should the process go on after all, nothing is written twice.
        writer->m_fileSize += qint64(writer->m_pending.size());
        writer->m_pending.drop();
        writer->m_mutex.unlock();
    }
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
    m_fd.store(-1);
    m_file = std::make_unique<QFile>(current);
    // A new log file is readable by its owner only; an existing one keeps its mode. Unbuffered:
    // the entries are gathered here, and a write that returns has reached the system.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_file.reset();
        return false;
    }
    m_fileSize = m_file->size();
    if (needsLineFeed)
        writeLocked(QByteArrayLiteral("\n"));
    m_fd.store(m_file->handle());
    return true;
}

void RedactedLogWriter::rotateLocked() {
    if (m_backOff >= 1) {
        --m_backOff;
        return;
    }
    // What is held belongs to the file that is about to move.
    flushLocked();
    m_fd.store(-1);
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
    flushLocked();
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
    // The entries held would have gone with their file.
    m_pending.drop();
    m_fd.store(-1);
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
