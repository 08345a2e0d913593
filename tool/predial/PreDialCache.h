// The pre-dial contexts fetched in this run, per number, with their ETags and a use stamp; any thread, under its own mutex.
#pragma once

#include "tool/predial/PreDialContext.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

// Kept in memory only. An entry is fresh while its age (from its last store or revalidation to
// now) is at least 0 and below the time-to-live; a stale entry still gives its ETag, so that
// the next request can be revalidated. A full cache drops the entry that has gone longest
// without being stored, served fresh or revalidated. Results are copies: no caller holds a
// reference into the map while the other thread changes it.
class PreDialCache {
public:
    using Clock = std::function<QDateTime()>;

    struct Entry {
        PreDialContext context;
        QString etag;
        QDateTime storedAt;
        quint64 lastUse = 0;
    };

    // No clock: the current UTC time. A maximum below 1 counts as 1.
    PreDialCache(Clock clock, qint64 ttlMs, int maxEntries);

    qint64 ttlMs() const { return m_ttlMs; }
    int maxEntries() const { return m_maxEntries; }
    bool hasOwnClock() const { return m_ownClock; }

    // The clock's time, taken without the lock. The clock must not call back into the cache.
    QDateTime now() const { return m_clock(); }
    // The context while fresh; the hit counts as a use.
    std::optional<PreDialContext> fresh(const QString &number);
    // A 304 answer: the entry, fresh or stale, is fresh again; its ETag stays the stored one.
    std::optional<PreDialContext> revalidated(const QString &number);
    // The stored ETag, fresh or stale; empty without an entry. Not a use.
    QString etagFor(const QString &number) const;
    // A 200 answer: the body parsed and kept. An unusable body keeps nothing and drops what was
    // kept for the number: it stays unverified until a readable answer comes.
    std::optional<PreDialContext> store(const QString &number, const QByteArray &body, const QString &etag);
    // What the platform knows of the number has changed (an outcome was recorded for it): the
    // entry goes stale now and keeps its ETag, so the next use asks again. False without one.
    bool expire(const QString &number);
    void clear();
    int size() const;

private:
    bool isFresh(const Entry &entry, const QDateTime &now) const;
    void stampUse(Entry &entry);
    void evictIfNeeded();

    mutable QMutex m_mutex;
    Clock m_clock;
    bool m_ownClock = false;
    qint64 m_ttlMs;
    int m_maxEntries;
    quint64 m_useCounter = 0; // never reset, not even by clear
    QHash<QString, Entry> m_entries;
};
