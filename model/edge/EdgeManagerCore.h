// Keeps the lines on a working edge: scans, failover, optimisation, manual switch, never during a call; SDK thread.
#pragma once

#include "Edge.h"
#include "EdgeClock.h"
#include "EdgeProbeRunner.h"
#include "EdgeSelector.h"
#include "EdgeTimer.h"
#include "ServerPickerPolicy.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>

#include <optional>

class IEdgeApplier;
class IEdgeProber;

// Every automatic move is preceded by one TLS probe of the candidate (3000 ms), counts against
// a budget of three moves per window, and waits while a call is up: what a call would disturb
// is remembered and resumed when the last call ends. Signals are emitted synchronously and
// their receivers may re-enter; `generation` lets a move notice that.
class EdgeManagerCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentEdgeName READ currentEdgeName NOTIFY currentEdgeChanged)
    Q_PROPERTY(int currentLatencyMs READ currentLatencyMs NOTIFY rankingChanged)
    Q_PROPERTY(bool encrypted READ encrypted NOTIFY currentEdgeChanged)
    Q_PROPERTY(QString suggestedEdgeName READ suggestedEdgeName NOTIFY rankingChanged)
    Q_PROPERTY(int suggestedLatencyMs READ suggestedLatencyMs NOTIFY rankingChanged)
    Q_PROPERTY(QVariantList ranking READ ranking NOTIFY rankingChanged)
    Q_PROPERTY(bool autoFailover READ autoFailover WRITE setAutoFailover NOTIFY autoFailoverChanged)

public:
    enum RegistrationFailure { Transport = 0, Refused = 1 };
    Q_ENUM(RegistrationFailure)

    static constexpr int CandidateProbeMs = 3000;

    // The probers and the applier are not owned; adoptionProber may be null (candidates are
    // then applied without a probe). Without a clock the manager keeps a real one.
    EdgeManagerCore(IEdgeProber *scanProber, IEdgeApplier *applier, IEdgeProber *adoptionProber,
                    int probeIntervalMs, int graceMs, int windowMs, int retryMs, QObject *parent = nullptr,
                    EdgeClock *clock = nullptr);
    ~EdgeManagerCore() override;

    void start();
    void stop();
    void setEdges(const QList<Edge> &edges);
    // The account's endpoint changed outside the manager.
    void onAccountChanged();
    void refreshCurrent();
    void setCallActive(bool active);
    void probeNow();
    // The user's request: scans even during a call.
    void testServers();
    // The user picks an edge by name; false when it cannot be applied.
    bool switchTo(const QString &name);
    void setAutoFailover(bool enabled);
    void setAutomaticSelection(bool automatic);
    void onRegistrationOk();
    void onRegistrationFailed(RegistrationFailure kind, bool pinRejected, bool localCause);
    void armRoundRestart();

    QString currentEdgeName() const { return m_currentEdgeName; }
    int currentLatencyMs() const;
    bool encrypted() const { return m_encrypted; }
    QString suggestedEdgeName() const;
    int suggestedLatencyMs() const;
    QVariantList ranking() const;
    bool autoFailover() const { return m_autoFailover; }
    bool automaticSelection() const { return m_automaticSelection; }
    bool running() const { return m_running; }
    bool callActive() const { return m_callActive; }

    const EdgeSelector &selector() const { return m_selector; }
    ServerPickerPolicy &picker() { return m_picker; }
    const ServerPickerPolicy &picker() const { return m_picker; }
    const EdgeProbeRunner &runner() const { return m_runner; }

    QString appliedFailureKey() const;
    QString candidateKey(const Edge &edge) const;
    std::optional<Edge> nextCandidate() const;

signals:
    void currentEdgeChanged();
    void rankingChanged();
    void scanChanged();
    void scanCompleted();
    void autoFailoverChanged();
    void failoverExhausted();
    void edgeAdopting(const Edge &edge);
    void edgeAdopted(const Edge &edge);
    void adoptionAbandoned();
    void secureConnectionFailed(const QString &edgeName);
    void registerRefreshRequested();

private:
    void handleRegistrationFailure(RegistrationFailure kind, bool pinRejected, bool localCause, bool countFailure);
    void recordTransportFailure();
    bool failureThresholdReached();
    bool moveBudgetAvailable();
    void recordMove();
    void markCurrentCandidateTried();
    void beginAdoption();
    void continueAdoption();
    void applyCandidate(const Edge &candidate, bool optimization);
    void optimizeCurrent();
    bool optimizationStillValid(const Edge &candidate) const;
    void onCandidateVerdict(const QString &code, int latencyMs, qulonglong requestId);
    void onScanCompleted(const QHash<QString, int> &results);
    void roundRestart();
    void resetCandidate() { m_pendingCandidate.reset(); }
    void cancelCandidateProbe();
    void probeCandidate(const Edge &candidate);

    EdgeClock *m_clock;
    EdgeSelector m_selector;
    ServerPickerPolicy m_picker;
    IEdgeApplier *m_applier;
    IEdgeProber *m_adoptionProber;
    EdgeProbeRunner m_runner;
    EdgeTimer m_probeTimer;
    EdgeTimer m_watchdogTimer;
    EdgeTimer m_retryTimer;
    EdgeTimer m_roundRestartTimer;
    int m_windowMs;
    QHash<QString, QList<qint64>> m_transportFailures;
    QList<qint64> m_moves;
    QString m_currentEdgeName;
    bool m_encrypted = false;
    bool m_autoFailover = true;
    bool m_callActive = false;
    bool m_failurePending = false;
    bool m_adoptionPending = false;
    bool m_roundRestartPending = false;
    bool m_running = false;
    bool m_automaticSelection = true;
    bool m_optimizing = false;
    bool m_probeDeferred = false;
    bool m_blocked = false;
    quint64 m_generation = 0;
    QString m_optimizationBaseKey;
    std::optional<Edge> m_pendingCandidate;
    quint64 m_pendingRequestId = 0;
    quint64 m_nextRequestId = 1;
    QSet<QString> m_triedCandidates;
};
