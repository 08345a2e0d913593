// Moves every account onto an edge and tells where the default account is; SDK thread.
#pragma once

#include "Edge.h"
#include "EdgeUri.h"

#include <optional>

class IEdgeApplier {
public:
    virtual ~IEdgeApplier() = default;
    virtual bool apply(const Edge &edge) = 0;
    // A move the user asked for.
    virtual bool applyExplicit(const Edge &edge) { return apply(edge); }
    // The default account's endpoint: its first route, else its server address.
    virtual std::optional<EdgeEndpoint> applied() const = 0;
};
