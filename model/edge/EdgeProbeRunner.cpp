/*
 * Measures the latency of a list of edges by probing them in parallel, several samples each, under
 * one deadline for the whole scan. start fills the queue, pump launches probes while there is
 * room, and onFinished stores a sample, tries the fallback port or queues the edge again. finish
 * reports edges without a result as -1 and emits completed, whereas cancel ends a scan silently.
 */
#include "EdgeProbeRunner.h"

#include "IEdgeProber.h"

#include <algorithm>

EdgeProbeRunner::EdgeProbeRunner(IEdgeProber *prober, int maxParallel, int deadlineMs, QObject *parent)
    : QObject(parent), m_prober(prober), m_maxParallel(maxParallel), m_deadlineMs(qMax(1, deadlineMs)) {
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &EdgeProbeRunner::finish);
    if (m_prober)
        connect(m_prober, &IEdgeProber::finished, this, &EdgeProbeRunner::onFinished);
}

void EdgeProbeRunner::start(const QList<Edge> &edges) {
    // Clears the previous scan and raises the generation, so code still emitting for that scan
    // stops.
    cancel();
    m_running = true;
    m_edges = edges;
    m_queue = edges;
    m_clock.start();
    m_deadlineTimer.start(m_deadlineMs);
    const quint64 generation = m_generation;
    emit started();
    // A receiver of started may have cancelled or restarted the scan.
    if (generation != m_generation)
        return;
    if (m_edges.isEmpty())
        finish();
    else
        pump();
}

void EdgeProbeRunner::pump() {
    const int limit = m_maxParallel > 0 ? m_maxParallel : int(m_edges.size());
    if (!m_running)
        return;
    while (!m_queue.isEmpty()) {
        if (m_inflight.size() >= limit)
            return;
        const qint64 remaining = m_deadlineMs - now();
        if (remaining <= 0) {
            finish();
            return;
        }
        const Edge edge = m_queue.takeFirst();
        // The slot covers both ports of an edge. With a slot of 1000 ms the first port gets 500
        // when a fallback exists, and the fallback gets what remains. Near the deadline the
        // minimum of 1 keeps halving from giving 0.
        const int slot = int(qMin<qint64>(remaining, AttemptMs));
        m_attemptDeadlines[edge.code] = now() + slot;
        int timeout = slot;
        if (edge.fallbackPort != 0)
            timeout = remaining <= 3 ? 1 : slot / 2;
        launch(edge, timeout);
        if (!m_running)
            return;
    }
}

void EdgeProbeRunner::launch(const Edge &edge, int timeoutMs) {
    const quint64 id = ++m_lastRequestId;
    m_inflight.insert(id, edge.code);
    m_probing.insert(id, edge);
    if (m_prober)
        m_prober->probe(edge, timeoutMs, id);
}

void EdgeProbeRunner::onFinished(const QString &code, int latencyMs, qulonglong requestId) {
    if (!m_running)
        return;
    const auto inflight = m_inflight.constFind(quint64(requestId));
    // Drops answers from earlier scans, whose ids were cleared from the table.
    if (inflight == m_inflight.constEnd() || *inflight != code)
        return;
    if (now() >= m_deadlineMs) {
        finish();
        return;
    }
    const quint64 generation = m_generation;
    const Edge probed = m_probing.take(quint64(requestId));
    m_inflight.remove(quint64(requestId));

    if (latencyMs < 0 && probed.fallbackPort != 0 && probed.fallbackPort != probed.port) {
        const qint64 budget = m_attemptDeadlines.value(code, 0) - now();
        if (budget > 0) {
            Edge fallback = probed;
            fallback.port = probed.fallbackPort;
            // Zeroed so that a failing fallback is recorded as a sample and not retried.
            fallback.fallbackPort = 0;
            launch(fallback, int(budget));
            return;
        }
    }
    if (latencyMs >= 0)
        m_answeredPorts[code] = probed.port;
    QList<int> &samples = m_samples[code];
    samples << (latencyMs >= 0 ? latencyMs : -1);
    if (samples.size() >= SamplesPerEdge) {
        QList<int> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        // Failures sort first as -1, so one failed sample makes the whole edge unreachable.
        // Otherwise the middle value is taken: 50, 30 and 40 give 40.
        const int result = sorted.first() < 0 ? -1 : sorted[sorted.size() / 2];
        m_results[code] = result;
        emit edgeCompleted(code, result);
        if (generation != m_generation)
            return;
    } else {
        for (const Edge &edge : std::as_const(m_edges)) {
            if (edge.code == code) {
                m_queue << edge;
                break;
            }
        }
    }
    if (m_results.size() >= m_edges.size())
        finish();
    else
        pump();
}

void EdgeProbeRunner::finish() {
    if (!m_running)
        return;
    // Cleared before the prober is cancelled, so answers arriving from then on are ignored.
    m_running = false;
    m_deadlineTimer.stop();
    m_inflight.clear();
    m_probing.clear();
    m_queue.clear();
    if (m_prober)
        m_prober->cancel();
    const quint64 generation = m_generation;
    QHash<QString, int> out = m_results;
    for (const Edge &edge : std::as_const(m_edges))
        if (!out.contains(edge.code))
            out.insert(edge.code, -1);
    // Iterates over a copy, because a receiver may start a new scan and replace m_edges. An edge
    // with too few samples at the deadline also reports -1.
    const QList<Edge> edges = m_edges;
    for (const Edge &edge : edges) {
        if (m_results.contains(edge.code))
            continue;
        emit edgeCompleted(edge.code, -1);
        if (generation != m_generation)
            return;
    }
    emit completed(out);
}

void EdgeProbeRunner::cancel() {
    // Tells a loop that is emitting signals that its scan is over.
    ++m_generation;
    m_running = false;
    m_deadlineTimer.stop();
    if (m_prober)
        m_prober->cancel();
    m_queue.clear();
    m_edges.clear();
    m_samples.clear();
    m_inflight.clear();
    m_probing.clear();
    m_attemptDeadlines.clear();
    m_answeredPorts.clear();
    m_results.clear();
}
