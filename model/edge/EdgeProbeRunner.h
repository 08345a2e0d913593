// Runs one scan of a list of edges through a prober: three samples each, fallback port, overall deadline; SDK thread.
#pragma once

#include "Edge.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class IEdgeProber;

// An edge's result is the median of its three samples, or -1 when any failed. A failed
// attempt on an edge's port is retried on its fallback port within the same attempt.
class EdgeProbeRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int SamplesPerEdge = 3;
    static constexpr int AttemptMs = 1000;

    // The prober is not owned. maxParallel 0 or less: every edge of the run at once.
    EdgeProbeRunner(IEdgeProber *prober, int maxParallel, int deadlineMs, QObject *parent = nullptr);

    // Cancels a run in progress first.
    void start(const QList<Edge> &edges);
    // Ends a run without any signal and forgets everything of it.
    void cancel();
    // Ends a run and reports what is known; unfinished edges get -1.
    void finish();

    bool running() const { return m_running; }
    // Kept after finish until the next start or cancel.
    const QHash<QString, int> &results() const { return m_results; }
    // Edge code to the port of its last successful sample.
    const QHash<QString, quint16> &answeredPorts() const { return m_answeredPorts; }

signals:
    void started();
    void edgeCompleted(const QString &code, int latencyMs);
    void completed(const QHash<QString, int> &latenciesMs);

private slots:
    void onFinished(const QString &code, int latencyMs, qulonglong requestId);

private:
    void pump();
    void launch(const Edge &edge, int timeoutMs);
    qint64 now() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

    IEdgeProber *m_prober;
    int m_maxParallel;
    int m_deadlineMs;
    bool m_running = false;
    QTimer m_deadlineTimer;
    QElapsedTimer m_clock;
    QList<Edge> m_edges;
    QHash<QString, QList<int>> m_samples;
    QList<Edge> m_queue;
    QHash<quint64, QString> m_inflight;
    QHash<quint64, Edge> m_probing;
    QHash<QString, qint64> m_attemptDeadlines;
    QHash<QString, quint16> m_answeredPorts;
    quint64 m_lastRequestId = 0;
    quint64 m_generation = 0;
    QHash<QString, int> m_results;
};
