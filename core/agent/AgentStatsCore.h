// The agent statistics of the line's identity for the statistics strip, polled; GUI thread.
#pragma once

#include "core/agent/HttpAgentStatsSource.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// PLACEHOLDER of the call-centre agent features' statistics object: identity, poll, refresh, the
// refetch after calls and a per-identity cache file (owner-only), without the day rule and the
// texts of those features.
class AgentStatsCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap stats READ stats NOTIFY statsChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)

public:
    struct Options {
        int refreshIntervalMs = 30000; // poll period; no poll at 0 or below
        int afterCallDelayMs = 2000;   // single refetch after a call ended
        QString cacheFile;
    };

    AgentStatsCore(HttpAgentStatsSource *source, const Options &options, QObject *parent = nullptr);

    const Options &options() const { return m_options; }
    QString identity() const { return m_identity; }
    QVariantMap stats() const { return m_stats; }
    // Polls only while an identity is set.
    const QTimer &pollTimer() const { return m_poll; }

    // Another line's identity: its statistics are fetched anew. Empty: no line, no poll, and
    // the statistics shown are forgotten.
    void setIdentity(const QString &identity);
    // Fetches now, when an identity is set.
    void refresh();
    // Refetches afterCallDelayMs after a call ended.
    void onCallEnded();
    // Sign-out: the cache entry of the current identity goes, then the identity as with an
    // empty setIdentity. The file keeps no statistics of a signed-out line.
    void forgetIdentity();

signals:
    void statsChanged();
    void identityChanged();

private:
    // The cache file as one object of cache keys (hex SHA-256 of the identity) to statistics.
    QJsonObject readCache() const;
    void writeCache(const QJsonObject &cache) const;

    HttpAgentStatsSource *m_source;
    Options m_options;
    QString m_identity;
    QVariantMap m_stats;
    QTimer m_poll;
    QTimer m_afterCall;
    // Answers of fetches made for an earlier identity are dropped.
    quint64 m_generation = 0;
};
