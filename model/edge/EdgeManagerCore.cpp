/*
 * Moves the applied endpoint between listed edges in response to registration results, scans and
 * the user's choice. Failover runs from handleRegistrationFailure through beginAdoption and
 * continueAdoption to a probe, whose verdict leads to applyCandidate or to the next candidate.
 * Optimisation starts when a scan completes and shares the same probe slot, with m_optimizing
 * telling the two apart. Work that meets an active call leaves a pending or deferred flag, which
 * setCallActive(false) replays. Signal receivers can re-enter, so state is settled before emitting
 * and checked again afterwards.
 */
#include "EdgeManagerCore.h"

#include "IEdgeApplier.h"
#include "IEdgeProber.h"

#include <QTimer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// Members initialise in declaration order, so m_clock is set before the timers that take it. The
// fallback clock is a child of this object. The runner's 0 means no limit on parallel probes, and
// 3000 is the deadline of a whole scan in milliseconds.
EdgeManagerCore::EdgeManagerCore(IEdgeProber *scanProber, IEdgeApplier *applier, IEdgeProber *adoptionProber,
                                 int probeIntervalMs, int graceMs, int windowMs, int retryMs, QObject *parent,
                                 EdgeClock *clock)
    : QObject(parent), m_clock(clock ? clock : new EdgeClock(EdgeClock::Mode::Real, this)), m_applier(applier),
      m_adoptionProber(adoptionProber), m_runner(scanProber, 0, 3000, this), m_probeTimer(m_clock, this),
      m_watchdogTimer(m_clock, this), m_retryTimer(m_clock, this), m_roundRestartTimer(m_clock, this),
      m_windowMs(windowMs) {
    m_probeTimer.setInterval(probeIntervalMs);
    m_watchdogTimer.setInterval(graceMs);
    m_watchdogTimer.setSingleShot(true);
    m_retryTimer.setInterval(retryMs);
    m_retryTimer.setSingleShot(true);
    m_roundRestartTimer.setInterval(graceMs);
    m_roundRestartTimer.setSingleShot(true);

    connect(&m_probeTimer, &EdgeTimer::timeout, this, &EdgeManagerCore::probeNow);
    // Hearing nothing for graceMs after a move counts as a transport failure.
    connect(&m_watchdogTimer, &EdgeTimer::timeout, this, [this] { onRegistrationFailed(Transport, false, false); });
    // An expired retry is itself counted as a failure, so repeated silence on one endpoint adds up
    // to the threshold. The refresh is requested even when the failure has just begun a move.
    connect(&m_retryTimer, &EdgeTimer::timeout, this, [this] {
        onRegistrationFailed(Transport, false, false);
        emit registerRefreshRequested();
    });
    connect(&m_roundRestartTimer, &EdgeTimer::timeout, this, &EdgeManagerCore::roundRestart);
    connect(&m_runner, &EdgeProbeRunner::started, this, [this] {
        m_picker.beginScan();
        emit scanChanged();
    });
    connect(&m_runner, &EdgeProbeRunner::edgeCompleted, this, [this](const QString &code, int latencyMs) {
        m_picker.record(code, latencyMs);
        emit scanChanged();
    });
    connect(&m_runner, &EdgeProbeRunner::completed, this, &EdgeManagerCore::onScanCompleted);
    if (m_adoptionProber)
        connect(m_adoptionProber, &IEdgeProber::finished, this, &EdgeManagerCore::onCandidateVerdict);
}

EdgeManagerCore::~EdgeManagerCore() = default;

void EdgeManagerCore::cancelCandidateProbe() {
    if (m_adoptionProber)
        m_adoptionProber->cancel();
}

// Adoption goes before the scan: if it leaves a candidate pending, probeNow only notes the scan as
// deferred, and it runs once the move is applied.
void EdgeManagerCore::start() {
    m_running = true;
    m_triedCandidates.clear();
    m_transportFailures.clear();
    m_moves.clear();
    refreshCurrent();
    m_probeTimer.start();
    beginAdoption();
    probeNow();
}

void EdgeManagerCore::stop() {
    // Makes an applyCandidate or switchTo that is still inside its edgeAdopting signal notice the
    // stop and abandon the move.
    ++m_generation;
    m_optimizing = false;
    m_probeDeferred = false;
    m_failurePending = false;
    m_adoptionPending = false;
    m_roundRestartPending = false;
    m_running = false;
    // With no candidate pending, a verdict that still arrives is dropped by onCandidateVerdict.
    resetCandidate();
    m_probeTimer.stop();
    m_watchdogTimer.stop();
    m_retryTimer.stop();
    m_roundRestartTimer.stop();
    m_runner.cancel();
    m_picker.finishScan();
    emit scanChanged();
    cancelCandidateProbe();
}

void EdgeManagerCore::setEdges(const QList<Edge> &edges) {
    // An equal list changes nothing, so a running scan and the set of tried candidates survive.
    if (edges == m_selector.edges())
        return;
    ++m_generation;
    m_runner.cancel();
    m_optimizing = false;
    resetCandidate();
    cancelCandidateProbe();
    m_selector.setEdges(edges);
    m_picker.setEdges(edges);
    emit scanChanged();
    // The keys refer to the old list. Recorded failures and moves are kept, so a new list does not
    // renew the move budget.
    m_triedCandidates.clear();
    refreshCurrent();
    emit rankingChanged();
    if (m_running) {
        beginAdoption();
        probeNow();
    }
}

// Unlike setEdges, this also forgets failures, moves and the block, because they belong to the
// previous endpoint. It may be called while stopped: beginAdoption and probeNow then return at
// once.
void EdgeManagerCore::onAccountChanged() {
    ++m_generation;
    m_runner.cancel();
    m_picker.finishScan();
    emit scanChanged();
    m_selector.setResults({});
    m_optimizing = false;
    m_blocked = false;
    emit rankingChanged();
    resetCandidate();
    cancelCandidateProbe();
    m_watchdogTimer.stop();
    m_retryTimer.stop();
    m_roundRestartTimer.stop();
    m_roundRestartPending = false;
    m_failurePending = false;
    m_adoptionPending = false;
    m_triedCandidates.clear();
    m_transportFailures.clear();
    m_moves.clear();
    refreshCurrent();
    beginAdoption();
    probeNow();
}

// An applied endpoint that matches no listed edge gives an empty name but still reports its TLS
// state. The signal is emitted only when one of the two changed.
void EdgeManagerCore::refreshCurrent() {
    QString name;
    bool tls = false;
    if (const auto endpoint = m_applier ? m_applier->applied() : std::nullopt) {
        if (const auto edge = m_selector.findByEndpoint(endpoint->host, endpoint->port))
            name = edge->name;
        tls = endpoint->tls;
    }
    if (name != m_currentEdgeName || tls != m_encrypted) {
        m_currentEdgeName = name;
        m_encrypted = tls;
        emit currentEdgeChanged();
    }
}

void EdgeManagerCore::probeNow() {
    if (!m_running)
        return;
    // During a call or a candidate probe the request is remembered. During a running scan it is
    // simply dropped, since that scan already serves it.
    if (m_callActive || m_pendingCandidate) {
        m_probeDeferred = true;
        return;
    }
    if (m_runner.running())
        return;
    m_probeDeferred = false;
    m_runner.start(m_selector.edges());
}

// Skips the waiting rules of probeNow, but a later setCallActive(true) still cancels the scan.
void EdgeManagerCore::testServers() {
    if (m_running && !m_runner.running())
        m_runner.start(m_selector.edges());
}

void EdgeManagerCore::onScanCompleted(const QHash<QString, int> &results) {
    // The selector needs the new results before optimizeCurrent asks it for a better edge.
    m_selector.setResults(results);
    m_picker.finishScan();
    emit scanChanged();
    emit rankingChanged();
    optimizeCurrent();
    emit scanCompleted();
}

int EdgeManagerCore::currentLatencyMs() const {
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return -1;
    const auto edge = m_selector.findByEndpoint(endpoint->host, endpoint->port);
    if (!edge)
        return -1;
    // A latency counts only for the port that answered. If the scan was answered on 5061 while 443
    // is applied, the result is -1, as it is when nothing answered.
    if (m_runner.answeredPorts().value(edge->code, 0) != endpoint->port)
        return -1;
    return m_selector.results().value(edge->code, -1);
}

QString EdgeManagerCore::suggestedEdgeName() const {
    const auto fastest = m_selector.fastest();
    return fastest ? fastest->edge.name : QString();
}

int EdgeManagerCore::suggestedLatencyMs() const {
    const auto fastest = m_selector.fastest();
    return fastest ? fastest->latencyMs : -1;
}

QVariantList EdgeManagerCore::ranking() const {
    QVariantList list;
    for (const RankedEdge &ranked : m_selector.rank())
        list << QVariantMap{{u"name"_s, ranked.edge.name},
                            {u"latencyMs"_s, ranked.latencyMs},
                            {u"reachable"_s, ranked.latencyMs >= 0}};
    return list;
}

void EdgeManagerCore::setAutoFailover(bool enabled) {
    if (enabled == m_autoFailover)
        return;
    m_autoFailover = enabled;
    // Stops failover timers and forgets failures waiting for the end of a call. Optimisation does
    // not look at this flag; setAutomaticSelection governs it.
    if (!enabled) {
        m_watchdogTimer.stop();
        m_retryTimer.stop();
        m_roundRestartTimer.stop();
        m_failurePending = false;
        m_roundRestartPending = false;
    }
    emit autoFailoverChanged();
}

void EdgeManagerCore::setAutomaticSelection(bool automatic) {
    m_automaticSelection = automatic;
    // Only an optimisation probe is dropped. A failover probe goes on, because the current edge
    // may not be working.
    if (!automatic && m_optimizing) {
        resetCandidate();
        m_optimizing = false;
        cancelCandidateProbe();
    }
}

bool EdgeManagerCore::switchTo(const QString &name) {
    if (m_callActive)
        return false;
    auto edge = m_selector.findByName(name);
    if (!edge || edge->validPins().isEmpty())
        return false;
    // Uses what the last scan learned: with port 5061, fallback 443 and an answer on 443, the
    // switch goes to 443.
    const auto answered = m_runner.answeredPorts().constFind(edge->code);
    if (answered != m_runner.answeredPorts().constEnd() && edge->fallbackPort != 0 && *answered == edge->fallbackPort)
        edge->port = edge->fallbackPort;
    refreshCurrent();
    // Already there: the choice is fixed against optimisation, but nothing is applied and no
    // watchdog starts.
    if (name == m_currentEdgeName) {
        setAutomaticSelection(false);
        return true;
    }
    ++m_generation;
    resetCandidate();
    m_optimizing = false;
    cancelCandidateProbe();
    // Taken after this method's own increment, so a difference after the signal means that a
    // receiver stopped the manager, replaced the edges, changed the account or switched again.
    const quint64 generation = m_generation;
    emit edgeAdopting(*edge);
    if (m_callActive || generation != m_generation) {
        emit adoptionAbandoned();
        return false;
    }
    const bool applied = m_applier && m_applier->applyExplicit(*edge);
    // Runs before the result is checked, so the name follows what the applier now reports even
    // after a failure.
    refreshCurrent();
    if (!applied) {
        emit adoptionAbandoned();
        return false;
    }
    // The user's choice holds against optimisation, while failover can still leave it. The move is
    // not recorded, so it costs nothing from the automatic budget.
    setAutomaticSelection(false);
    m_selector.markSuccess();
    m_triedCandidates.clear();
    m_transportFailures.clear();
    m_retryTimer.stop();
    m_watchdogTimer.start();
    emit registerRefreshRequested();
    return true;
}

// A success ends the whole failover episode. Clearing m_moves restores the full budget, so it
// limits moves made since the last successful registration.
void EdgeManagerCore::onRegistrationOk() {
    m_blocked = false;
    m_watchdogTimer.stop();
    m_retryTimer.stop();
    m_roundRestartTimer.stop();
    m_roundRestartPending = false;
    m_failurePending = false;
    m_triedCandidates.clear();
    m_transportFailures.clear();
    m_moves.clear();
    refreshCurrent();
}

void EdgeManagerCore::onRegistrationFailed(RegistrationFailure kind, bool pinRejected, bool localCause) {
    handleRegistrationFailure(kind, pinRejected, localCause, true);
}

// countFailure is false when a failure held back by a call is replayed, because it was recorded on
// arrival.
void EdgeManagerCore::handleRegistrationFailure(RegistrationFailure kind, bool pinRejected, bool localCause,
                                                bool countFailure) {
    refreshCurrent();
    m_watchdogTimer.stop();
    m_roundRestartTimer.stop();
    // Refusals and local causes do not lead to another edge. m_blocked also holds back
    // optimisation until a registration succeeds or the account changes; periodic scans continue.
    if (kind == Refused || localCause) {
        m_retryTimer.stop();
        m_blocked = true;
        m_optimizing = false;
        m_failurePending = false;
        m_adoptionPending = false;
        m_roundRestartPending = false;
        resetCandidate();
        cancelCandidateProbe();
        return;
    }
    if (pinRejected && !m_currentEdgeName.isEmpty())
        emit secureConnectionFailed(m_currentEdgeName);
    if (!m_running || !m_autoFailover)
        return;
    // Recorded before the call check, so failures during a call count towards the threshold
    // although the move itself waits.
    if (countFailure)
        recordTransportFailure();
    const bool reached = failureThresholdReached();
    if (m_callActive) {
        m_failurePending = true;
        return;
    }
    if (reached) {
        // Without this mark beginAdoption would find the current edge valid and stay on it.
        markCurrentCandidateTried();
        if (moveBudgetAvailable()) {
            m_retryTimer.stop();
            beginAdoption();
            return;
        }
    }
    // Reached below the threshold or with the move budget spent: the endpoint stays and
    // registration is tried again after retryMs.
    m_retryTimer.start();
}

QString EdgeManagerCore::appliedFailureKey() const {
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return QString();
    // Lower case makes spellings of one host share a count: "EU.host" on port 443 gives
    // "eu.host:443".
    return endpoint->host.toLower() + u':' + QString::number(endpoint->port);
}

// Lets the two ports of an edge be tried separately. An edge "fra" listed on 5061 has the key
// "fra" there and "fra#443" on its fallback.
QString EdgeManagerCore::candidateKey(const Edge &edge) const {
    const auto listed = m_selector.findByCode(edge.code);
    if (listed && listed->port != edge.port)
        return edge.code + u'#' + QString::number(edge.port);
    return edge.code;
}

void EdgeManagerCore::recordTransportFailure() {
    const QString key = appliedFailureKey();
    if (!key.isEmpty())
        m_transportFailures[key] << m_clock->now();
}

bool EdgeManagerCore::failureThresholdReached() {
    const QString key = appliedFailureKey();
    if (key.isEmpty())
        return false;
    const qint64 now = m_clock->now();
    QList<qint64> &times = m_transportFailures[key];
    // Failures older than the window stop counting. With a window of 60000 ms and failures at 0,
    // 30000 and 70000, the check at 70000 drops the first, finds two and reports false. One
    // exactly as old as the window is kept.
    times.removeIf([&](qint64 t) { return now - t > m_windowMs; });
    return times.size() >= 3;
}

bool EdgeManagerCore::moveBudgetAvailable() {
    const qint64 now = m_clock->now();
    m_moves.removeIf([&](qint64 t) { return now - t > m_windowMs; });
    // Two recorded moves leave room for a third. After three, the answer is false until the oldest
    // leaves the window or the history is cleared.
    return m_moves.size() <= 2;
}

void EdgeManagerCore::recordMove() {
    m_moves << m_clock->now();
}

void EdgeManagerCore::markCurrentCandidateTried() {
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return;
    auto edge = m_selector.findByEndpoint(endpoint->host, endpoint->port);
    if (!edge)
        return;
    // The key must name the port in use, so that a failure on the fallback port does not mark the
    // listed port as tried.
    edge->port = endpoint->port;
    const QString key = candidateKey(*edge);
    if (!key.isEmpty())
        m_triedCandidates.insert(key);
}

// Prefers the fallback port of the current edge, the smallest change, and then walks the ranking
// with the listed port of an edge before its fallback. Tried candidates are skipped, and the
// ranking pass also skips the applied endpoint. A fallback port of 0 means there is none.
std::optional<Edge> EdgeManagerCore::nextCandidate() const {
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (endpoint) {
        const auto edge = m_selector.findByEndpoint(endpoint->host, endpoint->port);
        if (edge && edge->fallbackPort != 0) {
            Edge candidate = *edge;
            candidate.port = edge->fallbackPort;
            if (!m_triedCandidates.contains(candidateKey(candidate)))
                return candidate;
        }
    }
    for (const RankedEdge &ranked : m_selector.rank()) {
        for (const quint16 port : {ranked.edge.port, ranked.edge.fallbackPort}) {
            if (port == 0)
                continue;
            Edge candidate = ranked.edge;
            candidate.port = port;
            if (m_triedCandidates.contains(candidateKey(candidate)))
                continue;
            if (endpoint && endpoint->host.compare(candidate.host, Qt::CaseInsensitive) == 0 &&
                endpoint->port == candidate.port)
                continue;
            return candidate;
        }
    }
    return std::nullopt;
}

void EdgeManagerCore::beginAdoption() {
    if (!m_running)
        return;
    // A needed move takes the probe slot from an optimisation.
    if (m_optimizing) {
        resetCandidate();
        m_optimizing = false;
        cancelCandidateProbe();
    }
    if (m_callActive) {
        m_adoptionPending = true;
        return;
    }
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return;
    auto edge = m_selector.findByEndpoint(endpoint->host, endpoint->port);
    bool onValidEdge = false;
    if (edge && !edge->validPins().isEmpty()) {
        edge->port = endpoint->port;
        // The current edge is kept when it has valid pins and is not marked as tried, so a normal
        // start causes no move.
        onValidEdge = !m_triedCandidates.contains(candidateKey(*edge));
    }
    if (!onValidEdge)
        continueAdoption();
}

// Runs again after a failed probe or a failed apply, until a candidate is applied or none is left.
void EdgeManagerCore::continueAdoption() {
    const auto candidate = nextCandidate();
    if (!candidate) {
        resetCandidate();
        // Armed before the signal, so that a receiver calling stop() also stops this timer.
        armRoundRestart();
        emit failoverExhausted();
        return;
    }
    // Marked before the probe, which keeps the round from offering the same endpoint twice and so
    // lets it end.
    m_triedCandidates.insert(candidateKey(*candidate));
    if (m_adoptionProber) {
        probeCandidate(*candidate);
        return;
    }
    applyCandidate(*candidate, false);
}

void EdgeManagerCore::probeCandidate(const Edge &candidate) {
    // Candidate and id are stored before the call, so even a verdict delivered inside probe() is
    // recognised.
    m_pendingCandidate = candidate;
    m_pendingRequestId = m_nextRequestId++;
    m_adoptionProber->probe(candidate, CandidateProbeMs, m_pendingRequestId);
}

void EdgeManagerCore::onCandidateVerdict(const QString &code, int latencyMs, qulonglong requestId) {
    // The code alone is not enough: an edge may be probed again after a cancelled probe, and only
    // the id tells the late verdict from the current one.
    if (!m_pendingCandidate || quint64(requestId) != m_pendingRequestId || code != m_pendingCandidate->code)
        return;
    // Copied before the reset, because the steps below may store a new pending candidate.
    const Edge candidate = *m_pendingCandidate;
    const bool optimization = m_optimizing;
    resetCandidate();
    m_optimizing = false;
    if (!optimization) {
        if (latencyMs < 0)
            continueAdoption();
        else
            applyCandidate(candidate, false);
        return;
    }
    // A failed optimisation probe ends here without trying another edge, since the current one is
    // still in use.
    if (latencyMs >= 0 && optimizationStillValid(candidate))
        applyCandidate(candidate, true);
}

void EdgeManagerCore::armRoundRestart() {
    if (!m_running || !m_autoFailover)
        return;
    if (m_callActive) {
        m_roundRestartPending = true;
        m_roundRestartTimer.stop();
        return;
    }
    m_roundRestartPending = false;
    m_roundRestartTimer.start();
}

void EdgeManagerCore::roundRestart() {
    if (m_callActive) {
        m_roundRestartPending = true;
        return;
    }
    m_triedCandidates.clear();
    beginAdoption();
}

void EdgeManagerCore::applyCandidate(const Edge &candidate, bool optimization) {
    if (!m_running)
        return;
    if (optimization && !optimizationStillValid(candidate))
        return;
    if (m_callActive) {
        // The candidate was never applied, so its mark is removed; otherwise the adoption resumed
        // after the call would pass it over.
        m_triedCandidates.remove(candidateKey(candidate));
        m_adoptionPending = true;
        return;
    }
    const quint64 generation = m_generation;
    emit edgeAdopting(candidate);
    // A receiver of edgeAdopting may have started a call, stopped the manager or begun another
    // move. Applying now would override that.
    if (m_callActive || !m_running || generation != m_generation) {
        emit adoptionAbandoned();
        m_probeDeferred = true;
        return;
    }
    // Checked again because a receiver can turn automatic selection off, which does not change the
    // generation.
    if (optimization && !optimizationStillValid(candidate)) {
        emit adoptionAbandoned();
        m_probeDeferred = true;
        return;
    }
    const bool applied = m_applier && m_applier->apply(candidate);
    refreshCurrent();
    if (!applied) {
        emit adoptionAbandoned();
        // Failover goes on to the next candidate, while a failed optimisation leaves things as
        // they are.
        if (!optimization)
            continueAdoption();
        return;
    }
    // Only applied moves use up the budget, not probes or abandoned attempts.
    recordMove();
    m_retryTimer.stop();
    m_watchdogTimer.start();
    emit edgeAdopted(candidate);
    if (m_probeDeferred)
        QTimer::singleShot(0, this, &EdgeManagerCore::probeNow);
}

void EdgeManagerCore::optimizeCurrent() {
    if (!m_running || !m_automaticSelection || m_blocked || m_pendingCandidate)
        return;
    if (m_callActive) {
        m_probeDeferred = true;
        return;
    }
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return;
    const auto edge = m_selector.findByHostPort(endpoint->host, endpoint->port);
    // An unlisted edge or one without valid pins is not a base for comparison, so it is replaced
    // through adoption.
    if (!edge || edge->validPins().isEmpty()) {
        beginAdoption();
        return;
    }
    const auto candidate = m_selector.automaticCandidate(edge->code);
    if (!candidate)
        return;
    if (!moveBudgetAvailable())
        return;
    // Remembers which endpoint the comparison was made for. If another is applied before the
    // verdict arrives, optimizationStillValid rejects the move.
    m_optimizationBaseKey = appliedFailureKey();
    if (m_adoptionProber) {
        // Set before the probe, so that an immediate verdict takes the optimisation branch.
        m_optimizing = true;
        probeCandidate(candidate->edge);
        return;
    }
    applyCandidate(candidate->edge, true);
}

bool EdgeManagerCore::optimizationStillValid(const Edge &candidate) const {
    if (!m_running || !m_automaticSelection || m_callActive || m_blocked)
        return false;
    if (appliedFailureKey() != m_optimizationBaseKey)
        return false;
    const auto endpoint = m_applier ? m_applier->applied() : std::nullopt;
    if (!endpoint)
        return false;
    const auto edge = m_selector.findByHostPort(endpoint->host, endpoint->port);
    if (!edge)
        return false;
    // The candidate must still be the selector's choice and equal in full, as a scan may have
    // changed the ranking meanwhile.
    const auto best = m_selector.automaticCandidate(edge->code);
    return best && best->edge == candidate;
}

void EdgeManagerCore::setCallActive(bool active) {
    // Only a repeated false is ignored. A repeated true runs the block below again and cancels a
    // scan or optimisation begun since.
    if (active == m_callActive && !active)
        return;
    m_callActive = active;
    if (active) {
        if (m_runner.running()) {
            m_runner.cancel();
            m_picker.finishScan();
            emit scanChanged();
            m_probeDeferred = true;
        }
        // A failover probe is left running: if its verdict arrives during the call, applyCandidate
        // postpones the move.
        if (m_optimizing) {
            resetCandidate();
            m_optimizing = false;
            cancelCandidateProbe();
            m_probeDeferred = true;
        }
        return;
    }
    if (m_roundRestartPending) {
        m_roundRestartPending = false;
        if (m_running && m_autoFailover)
            m_roundRestartTimer.start();
    }
    if (m_failurePending) {
        m_failurePending = false;
        m_adoptionPending = false;
        handleRegistrationFailure(Transport, false, false, false);
    } else if (m_adoptionPending) {
        m_adoptionPending = false;
        beginAdoption();
    }
    // Comes last, so a candidate probe started just above can hold the scan back once more.
    if (m_probeDeferred)
        probeNow();
}
