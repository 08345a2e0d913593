/*
 * Keeps contexts by number under one mutex, each stamped with the time it was stored. Age is
 * judged on reading, so a stale entry stays and counts in size() until it is replaced, evicted or
 * cleared.
 */
#include "PreDialCache.h"

#include <QElapsedTimer>

PreDialCache::PreDialCache(Clock clock, qint64 ttlMs, int maxEntries)
    : m_clock(std::move(clock)), m_ttlMs(ttlMs), m_maxEntries(maxEntries) {
    if (!m_clock) {
        m_ownClock = true;
        m_clock = [] {
            // Started by the first call and shared by every cache without a clock of its own.
            static const QElapsedTimer started = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return started.elapsed();
        };
    }
}

void PreDialCache::put(const QString &number, const QJsonObject &context) {
    if (number.isEmpty() || m_maxEntries <= 0)
        return;
    QMutexLocker locker(&m_mutex);
    m_entries.insert(number, Entry{context, m_clock()});
    while (m_entries.size() > m_maxEntries) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->storedAt < oldest->storedAt)
                oldest = it;
        m_entries.erase(oldest);
    }
}

std::optional<QJsonObject> PreDialCache::fresh(const QString &number) const {
    QMutexLocker locker(&m_mutex);
    const auto it = m_entries.constFind(number);
    // The limit itself is stale: stored at 1000 with a time-to-live of 500, an entry is fresh at
    // 1499 and gone at 1500.
    if (it == m_entries.cend() || m_clock() - it->storedAt >= m_ttlMs)
        return std::nullopt;
    return it->context;
}

void PreDialCache::clear() {
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

int PreDialCache::size() const {
    QMutexLocker locker(&m_mutex);
    return int(m_entries.size());
}
