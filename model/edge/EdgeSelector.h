// The edges with the latest scan results: lookups, ranking and the edge worth moving to; plain data, one thread at a time.
#pragma once

#include "Edge.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct RankedEdge {
    Edge edge;
    int latencyMs = -1; // -1: unreachable or not measured
};

struct EdgeChoices {
    QList<QString> names; // display names of every edge, in list order
    QString selected;     // a display name, or empty
};

class EdgeSelector {
public:
    void setEdges(const QList<Edge> &edges);
    void setResults(const QHash<QString, int> &results);

    // Searches every edge, usable or not.
    std::optional<Edge> findByCode(const QString &code) const;
    std::optional<Edge> findByName(const QString &name) const;
    std::optional<Edge> findByHostPort(const QString &host, quint16 port) const;
    // By host and port, else by host and a non-zero fallback port.
    std::optional<Edge> findByEndpoint(const QString &host, quint16 port) const;

    void markSuccess() { m_tried.clear(); }
    // The usable edges: reachable ones first by ascending latency, then the others in list
    // order; equal latencies keep list order.
    QList<RankedEdge> rank() const;
    std::optional<RankedEdge> fastest() const;
    // The fastest edge when it is more than 20 % faster than the current one (or there is no
    // current one).
    std::optional<RankedEdge> automaticCandidate(const QString &currentCode) const;
    // Marks the code tried and names the first untried edge of the ranking.
    std::optional<Edge> nextAfterFailure(const QString &failedCode);

    const QList<Edge> &edges() const { return m_edges; }
    const QHash<QString, int> &results() const { return m_results; }

private:
    QList<Edge> m_edges;
    QHash<QString, int> m_results;
    QSet<QString> m_tried;
};

// The usable edge with that display name, else the first usable edge.
std::optional<Edge> chooseEdge(const QList<Edge> &edges, const QString &name);
// The enabled, pinned edge with the preferred name, else chooseEdge with the fallback name.
std::optional<Edge> pickSignInEdge(const QList<Edge> &edges, const QString &preferredName, const QString &fallbackName);
EdgeChoices edgeChoices(const QList<Edge> &edges, const QString &currentName, const QString &fallbackName);
