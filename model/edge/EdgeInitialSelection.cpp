/*
 * Picks one edge by racing a probe scan against a timer. A finished scan offers its fastest edge
 * to pickSignInEdge, while a timeout chooses without any measurements. Both ways end in finish,
 * where the first to arrive wins and the other is stopped.
 */
#include "EdgeInitialSelection.h"

#include "EdgeSelector.h"

EdgeInitialSelection::EdgeInitialSelection(IEdgeProber *prober, int timeoutMs, QObject *parent)
    : QObject(parent), m_runner(prober, 0, 3000, this) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_runner, &EdgeProbeRunner::completed, this, [this](const QHash<QString, int> &latencies) {
        EdgeSelector selector;
        selector.setEdges(m_edges);
        selector.setResults(latencies);
        const auto fastest = selector.fastest();
        const auto chosen = pickSignInEdge(m_edges, fastest ? fastest->edge.name : QString(), m_fallbackName);
        finish(chosen ? chosen->name : QString());
    });
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const auto chosen = chooseEdge(m_edges, m_fallbackName);
        finish(chosen ? chosen->name : QString());
    });
}

void EdgeInitialSelection::start(const QList<Edge> &edges, const QString &fallbackName) {
    // Runs before the new edges are stored, so the empty result of the old selection is reported
    // first.
    cancel();
    m_edges = edges;
    m_fallbackName = fallbackName;
    m_active = true;
    // The flag and the timer are set before the scan, so even a scan that completes at once is
    // accepted.
    m_timer.start();
    m_runner.start(edges);
}

void EdgeInitialSelection::finish(const QString &name) {
    if (!m_active)
        return;
    // Cleared before the signal, so a handler may start the next selection.
    m_active = false;
    m_timer.stop();
    m_runner.cancel();
    emit selected(name);
}
