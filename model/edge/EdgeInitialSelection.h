// One-shot choice of an edge from one scan, with a fallback when the scan takes too long; SDK thread.
#pragma once

#include "Edge.h"
#include "EdgeProbeRunner.h"

#include <QObject>
#include <QTimer>

class IEdgeProber;

class EdgeInitialSelection : public QObject {
    Q_OBJECT
public:
    EdgeInitialSelection(IEdgeProber *prober, int timeoutMs, QObject *parent = nullptr);

    // Cancels a selection in progress first (which then reports an empty name).
    void start(const QList<Edge> &edges, const QString &fallbackName);
    void cancel() { finish(QString()); }
    bool active() const { return m_active; }

signals:
    // The chosen edge's display name; empty when none was chosen or the selection was cancelled.
    void selected(const QString &name);

private:
    void finish(const QString &name);

    EdgeProbeRunner m_runner;
    QTimer m_timer;
    QList<Edge> m_edges;
    QString m_fallbackName;
    bool m_active = false;
};
