/*
 * Keeps one line's figures current and turns them into display texts. The timers, refresh and
 * onCallEnded all lead to fetchNow; the source's answer comes back through onFetched, which parses
 * it, applies it, writes the cache, restarts the timer and runs a request that was held back.
 * setIdentity raises m_generation, and an answer carrying an older number is ignored. The
 * displayed figures change only through apply, so statsChanged follows real changes alone.
 */
#include "AgentStatsCore.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
const QString kStatsDash = u"\u2014"_s;

// The local calendar day, which loadCache compares as text with the day that writeCache stored.
QString todayText() {
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}
} // namespace

AgentStatsCore::AgentStatsCore(IAgentStatsSource *source, const Options &options, QObject *parent)
    : QObject(parent), m_source(source), m_options(options) {
    connect(&m_refreshTimer, &QTimer::timeout, this, &AgentStatsCore::fetchNow);
    connect(&m_afterCallTimer, &QTimer::timeout, this, &AgentStatsCore::fetchNow);
    m_afterCallTimer.setSingleShot(true);
    // No fetch starts here: unless one is requested, the first comes after a full interval.
    if (m_options.refreshIntervalMs > 0)
        m_refreshTimer.start(m_options.refreshIntervalMs);
}

AgentStatsCore::AgentStatsCore(IAgentStatsSource *source, QObject *parent)
    : AgentStatsCore(source, Options(), parent) {
}

QString AgentStatsCore::statusText() const {
    switch (m_stats.status) {
    case AgentStats::Available:
        return tr("Available");
    case AgentStats::WrapUp:
        return tr("Wrap-up");
    case AgentStats::Break:
        return tr("Break");
    case AgentStats::NoStatus:
        break;
    }
    return QString();
}

QString AgentStatsCore::callsTodayText() const {
    // Zero is a reported figure and shows as "0"; only a negative value gives the dash.
    return m_stats.callsToday >= 0 ? QString::number(m_stats.callsToday) : kStatsDash;
}

QString AgentStatsCore::connectedCallsText() const {
    return m_stats.connectedCalls >= 0 ? QString::number(m_stats.connectedCalls) : kStatsDash;
}

QString AgentStatsCore::connectRateText() const {
    return m_stats.connectRate >= 0 ? QString::number(m_stats.connectRate) + u'%' : kStatsDash;
}

QString AgentStatsCore::talkTimeText() const {
    return m_stats.talkSeconds >= 0 ? AgentStats::talkTimeLabel(m_stats.talkSeconds) : kStatsDash;
}

QString AgentStatsCore::targetText() const {
    // The label brings its own count and target. The fallback needs both callsToday and
    // targetCalls: 12 and 40 give "12 of 40 calls".
    if (!m_stats.progressLabel.isEmpty())
        return m_stats.progressLabel;
    if (m_stats.targetCalls <= 0 || m_stats.callsToday < 0)
        return kStatsDash;
    return tr("%1 of %2 calls").arg(m_stats.callsToday).arg(m_stats.targetCalls);
}

// Follows the same preference as targetText. Without figures the result is 0, and 50 calls of 40
// stop at 1.
double AgentStatsCore::targetProgress() const {
    double progress = 0;
    if (m_stats.progressRatio >= 0)
        progress = m_stats.progressRatio;
    else if (m_stats.targetCalls > 0 && m_stats.callsToday >= 0)
        progress = double(m_stats.callsToday) / m_stats.targetCalls;
    if (progress > 1)
        return 1;
    return progress > 0 ? progress : 0;
}

void AgentStatsCore::setIdentity(const QString &identity) {
    if (identity == m_identity)
        return;
    // Raised before any signal goes out, so the old line's answer is already void when handlers
    // run.
    ++m_generation;
    m_identity = identity;
    m_afterCallTimer.stop();
    m_fetchPending = false;
    // The old answer will never reach onFetched, which normally clears this flag. Left set, it
    // would make every later fetchNow wait for a reply that is ignored.
    setRefreshing(false);
    // Cleared before the cache is read, so a line without cached figures shows dashes and not
    // those of the line before.
    apply(AgentStats());
    loadCache();
}

void AgentStatsCore::forgetIdentity() {
    // Must run before the identity is emptied, because cacheKey hashes it. A file that cannot be
    // read or parsed yields no matching key and is kept.
    const QString path = cachePath();
    if (!path.isEmpty() && !m_identity.isEmpty() && m_options.io.read) {
        // Only this line's figures go: a file of another line is left alone.
        const auto bytes = m_options.io.read(path);
        const QJsonObject cache = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
        if (cache.value(u"identity"_s).toString() == cacheKey() && !QFile::remove(path))
            qWarning().noquote() << u"[AgentStatsCore]: the signed-out line's cache could not be removed"_s;
    }
    setIdentity(QString());
}

void AgentStatsCore::onCallEnded() {
    if (m_options.afterCallDelayMs < 1)
        fetchNow();
    else
        m_afterCallTimer.start(m_options.afterCallDelayMs);
}

void AgentStatsCore::fetchNow() {
    if (!m_source)
        return;
    if (m_refreshing) {
        m_fetchPending = true;
        return;
    }
    // Set before the source is called, since a source that answers at once runs onFetched before
    // fetch returns.
    setRefreshing(true);
    const quint64 generation = m_generation;
    const QPointer<AgentStatsCore> self = this;
    m_source->fetch([self, generation](bool ok, const QByteArray &body) {
        // The callback may outlive this object, so the pointer is tested before the generation is
        // read through it.
        if (self && generation == self->m_generation)
            self->onFetched(ok, body);
    });
}

void AgentStatsCore::onFetched(bool ok, const QByteArray &body) {
    // Cleared first, so a handler of the signals below can start a new fetch.
    setRefreshing(false);
    if (ok) {
        const AgentStats stats = AgentStats::fromJson(QJsonDocument::fromJson(body).object());
        // A body that does not parse gives empty stats and leaves the shown figures alone.
        // Unchanged figures cause no write.
        if (!stats.isEmpty() && apply(stats))
            writeCache();
    }
    // Restarted after failures too, so the interval counts from the latest answer, whatever
    // triggered the fetch.
    if (m_options.refreshIntervalMs > 0)
        m_refreshTimer.start(m_options.refreshIntervalMs);
    emit fetched(ok);
    if (m_fetchPending) {
        // Cleared before the call; otherwise a source that answers at once would find it still set
        // and fetch without end.
        m_fetchPending = false;
        fetchNow();
    }
}

bool AgentStatsCore::apply(const AgentStats &stats) {
    if (stats == m_stats)
        return false;
    // Stored before the signal, because the property getters read m_stats when handlers run.
    m_stats = stats;
    emit statsChanged();
    return true;
}

void AgentStatsCore::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

QString AgentStatsCore::cacheKey() const {
    return QString::fromLatin1(QCryptographicHash::hash(m_identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void AgentStatsCore::loadCache() {
    const QString path = cachePath();
    if (path.isEmpty() || m_identity.isEmpty() || !m_options.io.read)
        return;
    const auto bytes = m_options.io.read(path);
    if (!bytes)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject cache = document.object();
    // Both marks must match, so neither another line's figures nor those of an earlier day are
    // shown.
    if (cache.value(u"identity"_s).toString() != cacheKey() || cache.value(u"day"_s).toString() != todayText())
        return;
    apply(AgentStats::fromJson(cache.value(u"stats"_s).toObject()));
}

void AgentStatsCore::writeCache() const {
    const QString path = cachePath();
    if (path.isEmpty() || m_identity.isEmpty() || !m_options.io.write)
        return;
    // The day and the key are the marks that loadCache checks; the figures use the toJson form
    // that fromJson reads.
    const QJsonObject cache{{u"day"_s, todayText()},
                            {u"identity"_s, cacheKey()},
                            {u"savedAt"_s, double(QDateTime::currentMSecsSinceEpoch())},
                            {u"stats"_s, m_stats.toJson()}};
    // A file that cannot be written is skipped: the figures are shown all the same.
    m_options.io.write(path, QJsonDocument(cache).toJson(QJsonDocument::Compact));
}
