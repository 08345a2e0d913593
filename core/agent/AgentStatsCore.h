// The agent statistics of the signed-in line for the statistics strip: fetched on a timer, after calls and on demand, cached for the day; GUI thread.
#pragma once

#include "core/agent/AgentStats.h"
#include "core/agent/IAgentStatsSource.h"
#include "core/agent/LineCacheIo.h"
#include "tool/paths/FileLocation.h"

#include <QObject>
#include <QTimer>

// What is shown stays while a fetch runs and when it fails; a missing figure is the dash. At
// most one fetch runs; requests during it collapse into one follow-up.
class AgentStatsCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasData READ hasData NOTIFY statsChanged)
    Q_PROPERTY(QString status READ status NOTIFY statsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statsChanged)
    Q_PROPERTY(QString callsTodayText READ callsTodayText NOTIFY statsChanged)
    Q_PROPERTY(QString connectedCallsText READ connectedCallsText NOTIFY statsChanged)
    Q_PROPERTY(QString connectRateText READ connectRateText NOTIFY statsChanged)
    Q_PROPERTY(QString talkTimeText READ talkTimeText NOTIFY statsChanged)
    Q_PROPERTY(QString targetText READ targetText NOTIFY statsChanged)
    Q_PROPERTY(double targetProgress READ targetProgress NOTIFY statsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(int refreshIntervalMs READ refreshIntervalMs CONSTANT)

public:
    struct Options {
        int refreshIntervalMs = 30000; // timed fetch; none at 0 or below
        int afterCallDelayMs = 2000;   // refetch after a call; below 1: at once
        FileLocation cachePath;        // empty: no cache (yet)
        // Plain owner-only files unless the application hands the profile's encrypted ones.
        LineCacheIo io = LineCacheIo::plain();
    };

    AgentStatsCore(IAgentStatsSource *source, const Options &options, QObject *parent = nullptr);
    AgentStatsCore(IAgentStatsSource *source, QObject *parent = nullptr);

    bool hasData() const { return !m_stats.isEmpty(); }
    QString status() const { return AgentStats::statusCode(m_stats.status); }
    QString statusText() const;
    QString callsTodayText() const;
    QString connectedCallsText() const;
    QString connectRateText() const;
    QString talkTimeText() const;
    QString targetText() const;
    double targetProgress() const;
    bool refreshing() const { return m_refreshing; }
    int refreshIntervalMs() const { return m_options.refreshIntervalMs; }

    const AgentStats &stats() const { return m_stats; }
    const Options &options() const { return m_options; }
    // Where the cache is now; empty when there is none.
    QString cachePath() const { return m_options.cachePath.path(); }
    IAgentStatsSource *source() const { return m_source; }
    QString identity() const { return m_identity; }

    // The line whose figures are shown: the SIP user, "@" and the lower-case domain. A reply
    // still in flight for the old line is dropped; the new line's cached figures of today show.
    void setIdentity(const QString &identity);
    // Sign-out: the line's cached figures leave the disk, then the identity becomes empty.
    void forgetIdentity();
    Q_INVOKABLE void refresh() { fetchNow(); }
    // Calls that end in quick succession give one fetch, afterCallDelayMs after the last.
    void onCallEnded();

    void fetchNow();
    void onFetched(bool ok, const QByteArray &body);
    bool apply(const AgentStats &stats);
    void setRefreshing(bool refreshing);
    // Lower-case hex SHA-256 of the identity: the file never holds the identity itself.
    QString cacheKey() const;
    void loadCache();
    void writeCache() const;

signals:
    void statsChanged();
    void refreshingChanged();
    void fetched(bool ok);

private:
    IAgentStatsSource *m_source;
    Options m_options;
    QString m_identity;
    AgentStats m_stats;
    bool m_refreshing = false;
    bool m_fetchPending = false;
    quint64 m_generation = 0;
    QTimer m_refreshTimer;
    QTimer m_afterCallTimer;
};
