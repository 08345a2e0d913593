/*
 * Keeps parsed replies in a hash by number and decides by age whether each may still be served. A
 * reply enters through store, is handed out by fresh until it ages out, and is renewed by
 * revalidated once the ETag from etagFor has been confirmed. The public methods that touch the map
 * take the mutex themselves; the private helpers take no lock and rely on the caller holding it.
 */
#include "tool/predial/PreDialCache.h"

PreDialCache::PreDialCache(Clock clock, qint64 ttlMs, int maxEntries)
    : m_clock(std::move(clock)), m_ttlMs(ttlMs), m_maxEntries(maxEntries < 1 ? 1 : maxEntries) {
    if (!m_clock) {
        m_ownClock = true;
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

bool PreDialCache::isFresh(const Entry &entry, const QDateTime &now) const {
    if (!entry.storedAt.isValid())
        return false; // expired
    // A clock that went back makes the entry stale until it passes the stamp again.
    const qint64 age = entry.storedAt.msecsTo(now);
    // With a time-to-live of 600000 ms, an age of 599999 is still fresh and 600000 is stale.
    return age >= 0 && age < m_ttlMs;
}

void PreDialCache::stampUse(Entry &entry) {
    entry.lastUse = ++m_useCounter;
}

std::optional<PreDialContext> PreDialCache::fresh(const QString &number) {
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.find(number);
    // The clock runs while the lock is held and QMutex is not recursive, so a clock that called
    // back into the cache would deadlock.
    if (it == m_entries.end() || !isFresh(*it, m_clock()))
        return std::nullopt;
    stampUse(*it);
    return it->context;
}

std::optional<PreDialContext> PreDialCache::revalidated(const QString &number) {
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.find(number);
    if (it == m_entries.end())
        return std::nullopt;
    it->storedAt = m_clock();
    stampUse(*it);
    return it->context;
}

QString PreDialCache::etagFor(const QString &number) const {
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.constFind(number);
    return it == m_entries.cend() ? QString() : it->etag;
}

std::optional<PreDialContext> PreDialCache::store(const QString &number, const QByteArray &body,
                                                 const QString &etag) {
    // Parsed before the lock: a large body never holds up the other thread's dial.
    const std::optional<PreDialContext> context = PreDialContext::parse(body);
    QMutexLocker locker(&m_mutex);
    if (!context) {
        // An answer that cannot be read replaces what was known: the number is unchecked again.
        m_entries.remove(number);
        return std::nullopt;
    }
    Entry &entry = m_entries[number];
    entry.context = *context;
    entry.etag = etag;
    entry.storedAt = m_clock();
    stampUse(entry);
    evictIfNeeded();
    return context;
}

// The entry just stored bears the highest stamp, so even with a maximum of 1 it is the older entry
// that goes.
void PreDialCache::evictIfNeeded() {
    while (m_entries.size() > m_maxEntries) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        m_entries.erase(oldest);
    }
}

bool PreDialCache::expire(const QString &number) {
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.find(number);
    if (it == m_entries.end())
        return false;
    // An invalid stamp fails isFresh whatever the time; lastUse is left alone, so expiring does
    // not change the eviction order.
    it->storedAt = QDateTime();
    return true;
}

void PreDialCache::clear() {
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

int PreDialCache::size() const {
    QMutexLocker locker(&m_mutex);
    return int(m_entries.size());
}
