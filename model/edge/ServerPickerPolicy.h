// The server picker's logic: selection mode, pinned edge, rows and texts from the latest scan; plain data, SDK thread.
#pragma once

#include "Edge.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

class ServerPickerPolicy {
public:
    // Writes the mode ("manual" or "automatic") and the pinned code; true when saved.
    using Writer = std::function<bool(const QString &mode, const QString &code)>;

    void setEdges(const QList<Edge> &edges);
    void beginScan();
    // Negative latencies are stored as -1; a code no edge has is ignored.
    void record(const QString &code, int latencyMs);
    // Every edge without a result gets -1.
    void finishScan();
    // Mode exactly "manual" pins the code; anything else is automatic.
    void restore(const QString &mode, const QString &code);
    void automatic();
    // Pins the first eligible edge with this code; false, and nothing changes, when none.
    bool pin(const QString &code);
    void persist(const Writer &writer);

    QString fastestCode() const;
    // The edge to use now: the fastest (automatic) or the reachable pinned edge (manual).
    QString selectionCode() const;
    // The fastest edge, offered when a pinned edge is unreachable after a scan.
    QString fallbackCode() const;
    // The edge name as shown: without a trailing " X" letter, or "Server unavailable" when it
    // is no plain place name.
    static QString city(const QString &edgeName);
    QString description(const QString &code) const;
    QString summary() const;
    // One map per edge for the picker list, reachable edges first by latency.
    QVariantList rows() const;

    static bool eligible(const Edge &edge);
    bool scanning() const { return m_scanning; }
    bool manual() const { return m_manual; }
    QString pinnedCode() const { return m_pinnedCode; }
    QString saveError() const { return m_saveError; }
    const QList<Edge> &edges() const { return m_edges; }
    const QHash<QString, int> &results() const { return m_results; }

private:
    int latencyOf(const QString &code) const { return m_results.value(code, -1); }
    const Edge *find(const QString &code) const;

    QList<Edge> m_edges;
    QHash<QString, int> m_results;
    bool m_scanning = false;
    bool m_manual = false;
    QString m_pinnedCode;
    QString m_saveError;
};
