#include "AgentStatsCore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {
QString cacheKey(const QString &identity) {
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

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
    if (!m_identity.isEmpty()) {
        const QJsonObject cached = readCache().value(cacheKey(m_identity)).toObject();
        if (!cached.isEmpty()) {
            m_stats = cached.toVariantMap();
            emit statsChanged();
        }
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
        QJsonObject cache = self->readCache();
        cache.insert(cacheKey(self->m_identity), stats);
        self->writeCache(cache);
    });
}

void AgentStatsCore::onCallEnded() {
    if (!m_identity.isEmpty())
        m_afterCall.start();
}

void AgentStatsCore::forgetIdentity() {
    if (!m_identity.isEmpty()) {
        QJsonObject cache = readCache();
        if (cache.contains(cacheKey(m_identity))) {
            cache.remove(cacheKey(m_identity));
            writeCache(cache);
        }
    }
    setIdentity(QString());
}

QJsonObject AgentStatsCore::readCache() const {
    QFile file(m_options.cacheFile);
    if (m_options.cacheFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void AgentStatsCore::writeCache(const QJsonObject &cache) const {
    if (m_options.cacheFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_options.cacheFile).path());
    QSaveFile file(m_options.cacheFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << u"[AgentStatsCore]: cache not saved: %1"_s.arg(file.errorString());
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning().noquote() << u"[AgentStatsCore]: cache not saved: %1"_s.arg(file.errorString());
}
