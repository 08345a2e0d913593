// The destination contexts fetched in this session, each fresh for a while; any thread.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

// PLACEHOLDER of the call-centre agent features' pre-dial cache: contexts by number with a
// time-to-live and a bound on entries (the oldest goes first); the ETag bookkeeping comes with
// those features.
class PreDialCache {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // No clock: a monotonic clock of the process.
    PreDialCache(Clock clock, qint64 ttlMs, int maxEntries);

    qint64 ttlMs() const { return m_ttlMs; }
    int maxEntries() const { return m_maxEntries; }
    bool hasOwnClock() const { return m_ownClock; }

    void put(const QString &number, const QJsonObject &context);
    // The context while it is fresh; nothing once it is older than the time-to-live.
    std::optional<QJsonObject> fresh(const QString &number) const;
    void clear();
    int size() const;

private:
    struct Entry {
        QJsonObject context;
        qint64 storedAt = 0;
    };
    Clock m_clock;
    bool m_ownClock = false;
    qint64 m_ttlMs;
    int m_maxEntries;
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
