// Times a plain TCP connect to an edge's port, name lookup included; SDK thread.
#pragma once

#include "IEdgeProber.h"

class TcpEdgeProber : public IEdgeProber {
    Q_OBJECT
public:
    explicit TcpEdgeProber(QObject *parent = nullptr) : IEdgeProber(parent) {}
    void probe(const Edge &edge, int timeoutMs, quint64 requestId) override;
    void cancel() override;
};
