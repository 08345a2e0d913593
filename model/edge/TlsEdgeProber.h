// Times the TCP connect to an edge that then completes TLS with a pinned key; SDK thread.
#pragma once

#include "IEdgeProber.h"

// Chain and host name are not checked: the leaf's SPKI pin alone decides whether the edge
// counts as reachable. The figure is the connect time after the name lookup; the handshake is
// not part of it.
class TlsEdgeProber : public IEdgeProber {
    Q_OBJECT
public:
    explicit TlsEdgeProber(QObject *parent = nullptr) : IEdgeProber(parent) {}
    void probe(const Edge &edge, int timeoutMs, quint64 requestId) override;
    void cancel() override;
};
