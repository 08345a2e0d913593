/*
 * Keeps a list of edges beside the latencies of the latest scan and answers which edge to use.
 * Lookups walk the list in order, so the first match wins. rank() joins list and latencies, and
 * fastest(), automaticCandidate() and nextAfterFailure() all draw on its order. Tried codes build
 * up from one failure to the next until a new list or a success clears them. The free functions at
 * the end choose by display name and list order alone, without latencies.
 */
#include "EdgeSelector.h"

#include <algorithm>

// Latencies and tried codes belong to the old list, so both go with it; until setResults is
// called, every edge ranks as not measured.
void EdgeSelector::setEdges(const QList<Edge> &edges) {
    m_edges = edges;
    m_results.clear();
    m_tried.clear();
}

void EdgeSelector::setResults(const QHash<QString, int> &results) {
    m_results = results;
}

std::optional<Edge> EdgeSelector::findByCode(const QString &code) const {
    for (const Edge &edge : m_edges)
        if (edge.code == code)
            return edge;
    return std::nullopt;
}

std::optional<Edge> EdgeSelector::findByName(const QString &name) const {
    for (const Edge &edge : m_edges)
        if (edge.name == name)
            return edge;
    return std::nullopt;
}

std::optional<Edge> EdgeSelector::findByHostPort(const QString &host, quint16 port) const {
    for (const Edge &edge : m_edges)
        if (edge.host.compare(host, Qt::CaseInsensitive) == 0 && edge.port == port)
            return edge;
    return std::nullopt;
}

// Two passes, so a match on a main port anywhere in the list beats a fallback match that stands
// earlier.
std::optional<Edge> EdgeSelector::findByEndpoint(const QString &host, quint16 port) const {
    if (auto edge = findByHostPort(host, port))
        return edge;
    for (const Edge &edge : m_edges)
        if (edge.fallbackPort != 0 && edge.fallbackPort == port && edge.host.compare(host, Qt::CaseInsensitive) == 0)
            return edge;
    return std::nullopt;
}

QList<RankedEdge> EdgeSelector::rank() const {
    QList<RankedEdge> ranked;
    for (const Edge &edge : m_edges) {
        if (edge.validPins().isEmpty() || !edge.enabled || edge.port == 0 || edge.host.isEmpty())
            continue;
        // A code without a result and any negative latency both become -1, the one value for
        // unreachable.
        const int latency = m_results.value(edge.code, -1);
        ranked << RankedEdge{edge, latency >= 0 ? latency : -1};
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedEdge &a, const RankedEdge &b) {
        // Two unreachable edges compare false both ways, so the stable sort leaves them in list
        // order: latencies 40, -1, 20 come out as 20, 40, -1.
        return a.latencyMs >= 0 && (b.latencyMs < 0 || a.latencyMs < b.latencyMs);
    });
    return ranked;
}

std::optional<RankedEdge> EdgeSelector::fastest() const {
    const QList<RankedEdge> ranked = rank();
    if (ranked.isEmpty() || ranked.first().latencyMs < 0)
        return std::nullopt;
    return ranked.first();
}

std::optional<RankedEdge> EdgeSelector::automaticCandidate(const QString &currentCode) const {
    const auto best = fastest();
    if (!best || best->edge.code == currentCode)
        return std::nullopt;
    if (currentCode.isEmpty())
        return best;
    const auto current = m_results.constFind(currentCode);
    // Without a valid latency for the current edge there is nothing to compare, so no move is
    // proposed.
    if (current == m_results.constEnd() || *current < 0)
        return std::nullopt;
    // Integer form of best < 80 % of current: against 100 ms, 79 passes (395 < 400) and 80 does
    // not. The 64-bit products cannot overflow.
    if (qint64(best->latencyMs) * 5 < qint64(*current) * 4)
        return best;
    return std::nullopt;
}

std::optional<Edge> EdgeSelector::nextAfterFailure(const QString &failedCode) {
    if (!failedCode.isEmpty())
        m_tried.insert(failedCode);
    // Unreachable edges stay in the ranking, so they are still offered once the reachable ones are
    // tried.
    for (const RankedEdge &ranked : rank())
        if (!m_tried.contains(ranked.edge.code))
            return ranked.edge;
    return std::nullopt;
}

namespace {
bool usable(const Edge &edge) {
    return edge.enabled && edge.port != 0 && !edge.host.isEmpty() && !edge.name.isEmpty() && !edge.validPins().isEmpty();
}
} // namespace

std::optional<Edge> chooseEdge(const QList<Edge> &edges, const QString &name) {
    if (!name.isEmpty())
        for (const Edge &edge : edges)
            if (usable(edge) && edge.name == name)
                return edge;
    for (const Edge &edge : edges)
        if (usable(edge))
            return edge;
    return std::nullopt;
}

std::optional<Edge> pickSignInEdge(const QList<Edge> &edges, const QString &preferredName, const QString &fallbackName) {
    if (!preferredName.isEmpty())
        for (const Edge &edge : edges)
            if (edge.name == preferredName && edge.enabled && !edge.validPins().isEmpty())
                return edge;
    return chooseEdge(edges, fallbackName);
}

EdgeChoices edgeChoices(const QList<Edge> &edges, const QString &currentName, const QString &fallbackName) {
    EdgeChoices choices;
    for (const Edge &edge : edges)
        choices.names << edge.name;
    // The current name stays selected even when its edge is not usable.
    if (!currentName.isEmpty() && choices.names.contains(currentName)) {
        choices.selected = currentName;
        return choices;
    }
    if (const auto chosen = chooseEdge(edges, fallbackName))
        choices.selected = chosen->name;
    return choices;
}
