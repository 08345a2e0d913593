// Edge URIs and the account settings that put a line on an edge; reentrant, any thread.
#pragma once

#include "Edge.h"

#include <QString>
#include <QStringList>

#include <optional>

struct EdgeEndpoint {
    QString host; // as written in the URI
    quint16 port = 0;
    bool tls = false;
};

// One account's edge settings.
struct AccountEdgeState {
    QString serverAddress;
    QStringList routes;
    bool outboundProxyEnabled = false;
};

class EdgeUri {
public:
    // "sip:<host>:<port>;transport=tls"; the fallback port is never used here.
    static QString build(const Edge &edge);
    // Accepts a bare URI or an address with a display name in angle brackets. Empty for no
    // usable edge URI: a maddr parameter, two transport parameters, port 0 or above 65535.
    static std::optional<EdgeEndpoint> parse(const QString &text);
};

// Both parse, same host ignoring case, same port and same TLS flag.
bool sameEndpoint(const QString &a, const QString &b);
// What an account holds on the edge: its URI as server address and as the only route.
AccountEdgeState signInState(const Edge &edge);
// The state is exactly the sign-in state of an enabled edge.
bool committedMatches(const AccountEdgeState &state, const Edge &edge);
