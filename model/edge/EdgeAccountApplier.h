// Writes an edge into every account through the account port and checks that it took; SDK thread.
#pragma once

#include "IEdgeApplier.h"

class IAccountPort;

class EdgeAccountApplier : public IEdgeApplier {
public:
    // The port is not owned and must outlive the applier.
    explicit EdgeAccountApplier(IAccountPort *port) : m_port(port) {}

    bool apply(const Edge &edge) override;
    bool applyExplicit(const Edge &edge) override;
    std::optional<EdgeEndpoint> applied() const override;

private:
    bool move(const Edge &edge);

    IAccountPort *m_port;
};
