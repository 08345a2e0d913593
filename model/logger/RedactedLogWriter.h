// Writes the rotating, redacted support log files; any thread (guarded by its own mutex).
#pragma once

#include "LogWriteBuffer.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Files in the directory D with the prefix P: the current file "D/P.log", the rotated
// generations "D/P.1.log" (newest) to "D/P.<maxFiles - 1>.log", and "D/P.staging.log", which
// exists only during or after an interrupted rotation. A rotation never leaves a byte outside
// these names: whatever is interrupted is folded in by the next rotation.
//
// Entry format: "yyyy-MM-dd hh:mm:ss.zzz | LEVEL | domain | message" and a line feed, UTF-8,
// each of the three fields redacted with the file rules before it is formatted.
//
// Writing: with no flush interval every entry is written at once. With one, entries are kept
// in memory and written together once the interval has passed since the first of them; an
// entry of level WARNING, ERROR or FATAL is written at once with everything before it, and
// the crash path (CrashFlush::run) writes what is held when the process dies.
class RedactedLogWriter {
public:
    // Sizes below 1024 bytes are raised to 1024, counts below 2 to 2. Opens nothing.
    RedactedLogWriter(const QString &directory, const QString &prefix, qint64 maxSize, int maxFiles,
                      std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0));
    ~RedactedLogWriter();
    RedactedLogWriter(const RedactedLogWriter &) = delete;
    RedactedLogWriter &operator=(const RedactedLogWriter &) = delete;

    // Writes one entry. True only when the whole entry reached the file, or was taken to be
    // written with the next flush; a failed open, a failed rotation that left no file, or a
    // short or failed write give false.
    bool append(const QString &domain, const QString &levelName, const QString &message);
    // Writes the entries held in memory; false when a write failed or fell short.
    bool flush();
    // Every log file, oldest first, with the entries held in memory; unreadable files are skipped.
    QString text();
    // The log files that exist; the current file while it is held open.
    QStringList files();
    // Closes the current file and deletes every log file; false when a deletion failed.
    bool clear();

private:
    QString stagingPath() const;
    QString path(int generation) const;

    // The operations ending in Locked run with m_mutex held and never take it.
    int parkStagingLocked();
    bool bubbleToGeneration1Locked(int generation);
    bool foldStagingLocked();
    void rotateLocked();
    bool reopenLocked();
    bool flushLocked();
    bool writeLocked(const QByteArray &bytes);
    void startFlusherLocked();
    void flusherLoop();
    static void flushForCrash(void *writer) noexcept;

    const QString m_directory;
    const QString m_prefix;
    const qint64 m_maxSize;
    const int m_maxFiles;
    const std::chrono::milliseconds m_flushInterval;
    std::mutex m_mutex;
    std::unique_ptr<QFile> m_file;
    // The current file's descriptor for the crash path, -1 without one.
    std::atomic<int> m_fd{-1};
    // Bytes in the current file, so that the size check needs no system call.
    qint64 m_fileSize = 0;
    // Rotation attempts still to skip after a failed rotation.
    int m_backOff = 0;

    // Entries not yet written, and when the first of them came.
    LogWriteBuffer m_pending;
    std::chrono::steady_clock::time_point m_pendingSince;
    // Writes the held entries once the interval has passed; started with the first one held,
    // it sleeps while nothing is held.
    std::thread m_flusher;
    std::condition_variable m_wake;
    bool m_stopping = false;
    // Whether the crash path reaches this writer: without it every entry is written at once.
    bool m_crashFlushable = false;
};
