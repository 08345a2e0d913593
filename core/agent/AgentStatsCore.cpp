#include "AgentStatsCore.h"

#include <QPointer>

AgentStatsCore::AgentStatsCore(HttpAgentStatsSource *source, const Options &options, QObject *parent)
    : QObject(parent), m_source(source), m_options(options) {
    m_poll.setInterval(m_options.refreshIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &AgentStatsCore::refresh);
    m_afterCall.setSingleShot(true);
    m_afterCall.setInterval(m_options.afterCallDelayMs);
    connect(&m_afterCall, &QTimer::timeout, this, &AgentStatsCore::refresh);
}

void AgentStatsCore::setIdentity(const QString &identity) {
    if (identity == m_identity)
        return;
    m_identity = identity;
    ++m_generation;
    m_afterCall.stop();
    if (!m_stats.isEmpty()) {
        m_stats.clear();
        emit statsChanged();
    }
    if (m_identity.isEmpty())
        m_poll.stop();
    else if (m_options.refreshIntervalMs > 0)
        m_poll.start();
    emit identityChanged();
}

void AgentStatsCore::refresh() {
    if (m_identity.isEmpty() || !m_source)
        return;
    const quint64 generation = m_generation;
    const QPointer<AgentStatsCore> self = this;
    m_source->fetch([self, generation](bool ok, const QJsonObject &stats) {
        if (!ok || !self || generation != self->m_generation)
            return;
        self->m_stats = stats.toVariantMap();
        emit self->statsChanged();
    });
}

void AgentStatsCore::onCallEnded() {
    if (!m_identity.isEmpty())
        m_afterCall.start();
}
