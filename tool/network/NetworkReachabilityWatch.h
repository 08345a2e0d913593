// Follows the system's network reachability and tells the SDK, through debounce timers;
// lives in the SDK thread.
#pragma once

#include "INetworkReachabilityActions.h"

#include <QNetworkInformation>
#include <QObject>
#include <QTimer>
#include <memory>

// A loss reaches the SDK only when no reachable report follows within 2500 ms; a return of
// the network or a change of medium makes the SDK reachable and re-registers the lines once
// per 400 ms burst. A running timer is never restarted: the first event of a burst sets the
// deadline.
class NetworkReachabilityWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int OfflineDelayMs = 2500;
    static constexpr int RefreshDelayMs = 400;

    explicit NetworkReachabilityWatch(QObject *parent = nullptr);
    ~NetworkReachabilityWatch() override;

    // Replaces the two delays (milliseconds); for the next timer started.
    void setDelays(int offlineMs, int refreshMs);

    // Takes the actions (a previous set is deleted) and follows the default backend, else any
    // that reports reachability. False when there is none; the watch then stays idle. The current state is only
    // recorded: nothing is sent until the first change.
    bool start(std::unique_ptr<INetworkReachabilityActions> actions);

    // Local, Site and Online.
    static bool isReachable(QNetworkInformation::Reachability reachability);

    QNetworkInformation::Reachability currentReachability() const { return m_current; }

public slots:
    void onReachabilityChanged(QNetworkInformation::Reachability reachability);
    void onTransportChanged();
    void applyOffline();
    void applyRefresh();

private:
    QNetworkInformation::Reachability m_current = QNetworkInformation::Reachability::Unknown;
    INetworkReachabilityActions *m_actions = nullptr;
    std::unique_ptr<INetworkReachabilityActions> m_actionsOwner;
    QTimer m_offlineTimer;
    QTimer m_refreshTimer;
};
