// Writes the rotating, redacted support log files; any thread (guarded by its own mutex).
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

// Files in the directory D with the prefix P: the current file "D/P.log", the rotated
// generations "D/P.1.log" (newest) to "D/P.<maxFiles - 1>.log", and "D/P.staging.log", which
// exists only during or after an interrupted rotation. A rotation never leaves a byte outside
// these names: whatever is interrupted is folded in by the next rotation.
//
// Entry format: "yyyy-MM-dd hh:mm:ss.zzz | LEVEL | domain | message" and a line feed, UTF-8,
// each of the three fields redacted with the file rules before it is formatted.
class RedactedLogWriter {
public:
    // Sizes below 1024 bytes are raised to 1024, counts below 2 to 2. Opens nothing.
    RedactedLogWriter(const QString &directory, const QString &prefix, qint64 maxSize, int maxFiles);
    ~RedactedLogWriter();
    RedactedLogWriter(const RedactedLogWriter &) = delete;
    RedactedLogWriter &operator=(const RedactedLogWriter &) = delete;

    // Writes one entry. True only when the whole entry reached the file; a failed open, a
    // failed rotation that left no file, or a short or failed write give false.
    bool append(const QString &domain, const QString &levelName, const QString &message);
    // Every log file, oldest first; unreadable files are skipped.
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

    const QString m_directory;
    const QString m_prefix;
    const qint64 m_maxSize;
    const int m_maxFiles;
    std::mutex m_mutex;
    std::unique_ptr<QFile> m_file;
    // Rotation attempts still to skip after a failed rotation.
    int m_backOff = 0;
};
