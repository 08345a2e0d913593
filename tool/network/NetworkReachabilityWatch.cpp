/*
 * Turns bursts of system network events into few calls on the SDK. A reachability event records
 * the new state and may start one of two single-shot timers; when a timer fires, its slot checks
 * the recorded state again and calls the actions only if it still fits. A timer left running by an
 * outdated event therefore sends nothing.
 */
#include "NetworkReachabilityWatch.h"

NetworkReachabilityWatch::NetworkReachabilityWatch(QObject *parent) : QObject(parent) {
    m_offlineTimer.setSingleShot(true);
    m_offlineTimer.setInterval(OfflineDelayMs);
    // The default coarse timer may be off by 5%, which is 125 ms of 2500.
    m_offlineTimer.setTimerType(Qt::PreciseTimer);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshDelayMs);
    connect(&m_offlineTimer, &QTimer::timeout, this, &NetworkReachabilityWatch::applyOffline);
    connect(&m_refreshTimer, &QTimer::timeout, this, &NetworkReachabilityWatch::applyRefresh);
}

NetworkReachabilityWatch::~NetworkReachabilityWatch() = default;

void NetworkReachabilityWatch::setDelays(int offlineMs, int refreshMs) {
    m_offlineTimer.setInterval(offlineMs);
    m_refreshTimer.setInterval(refreshMs);
}

bool NetworkReachabilityWatch::start(std::unique_ptr<INetworkReachabilityActions> actions) {
    m_actionsOwner = std::move(actions);
    m_actions = m_actionsOwner.get();
    // The system's default backend (NetworkManager's) when it answers, else any other that
    // reports reachability: GLib's network monitor ships with QtNetwork and needs no service.
    if (!QNetworkInformation::loadDefaultBackend() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return false;
    // The backend may live in another thread: with the watch as context the changes are
    // queued into the watch's (SDK) thread, where the SDK may be called.
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            &NetworkReachabilityWatch::onReachabilityChanged);
    // A move from Wi-Fi to cable can leave reachability at Online, and then only this signal tells
    // of it.
    connect(information, &QNetworkInformation::transportMediumChanged, this,
            &NetworkReachabilityWatch::onTransportChanged);
    // Read after connecting, so a change in between is not lost: it arrives through the slot.
    m_current = information->reachability();
    return true;
}

bool NetworkReachabilityWatch::isReachable(QNetworkInformation::Reachability reachability) {
    using R = QNetworkInformation::Reachability;
    // Unknown is not reachable, yet onReachabilityChanged does not treat it as a loss either.
    return reachability == R::Local || reachability == R::Site || reachability == R::Online;
}

void NetworkReachabilityWatch::onReachabilityChanged(QNetworkInformation::Reachability reachability) {
    m_current = reachability;
    // A loss timer already running is left alone: if the state is still Unknown when it fires,
    // applyOffline sends nothing.
    if (reachability == QNetworkInformation::Reachability::Unknown)
        return;
    if (reachability == QNetworkInformation::Reachability::Disconnected) {
        if (!m_offlineTimer.isActive())
            m_offlineTimer.start();
        return;
    }
    if (isReachable(reachability)) {
        // With the default delays, a loss at 0 and Online at 1000 ms means the SDK never hears of
        // the loss, yet at 1400 ms it is told reachable and the lines register again.
        m_offlineTimer.stop();
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start();
    }
}

void NetworkReachabilityWatch::onTransportChanged() {
    if (isReachable(m_current) && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void NetworkReachabilityWatch::applyOffline() {
    if (m_actions && m_current == QNetworkInformation::Reachability::Disconnected)
        m_actions->setNetworkReachable(false);
}

void NetworkReachabilityWatch::applyRefresh() {
    if (m_actions && isReachable(m_current)) {
        // Reachable comes first, so the registers are refreshed with the network already reported
        // as usable.
        m_actions->setNetworkReachable(true);
        m_actions->refreshRegisters();
    }
}
