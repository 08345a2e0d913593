// Measures without blocking how fast one edge answers; SDK thread.
#pragma once

#include "Edge.h"

#include <QObject>
#include <QString>

class IEdgeProber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Exactly one finished with this request id follows, unless cancel comes first. Several
    // probes may run at once; the request id tells them apart.
    virtual void probe(const Edge &edge, int timeoutMs, quint64 requestId) = 0;
    // Ends every probe in flight without a finished signal.
    virtual void cancel() = 0;

protected:
    // For probers that keep each probe's socket as a direct child (its time-out timer a child
    // of the socket): stops and drops them all without a report.
    void abortSocketProbes();

signals:
    // edgeName carries the edge's code; latencyMs is -1 for every kind of failure.
    void finished(const QString &edgeName, int latencyMs, qulonglong requestId);
};
