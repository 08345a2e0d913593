// Finds which provisioned edge the configured SIP account points to when the program starts; reentrant, SDK thread.
#pragma once

#include "Edge.h"
#include "EdgeSelector.h"
#include "EdgeUri.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class StartupPinState {
public:
    struct Peer {
        QString host;              // empty when no endpoint was found
        quint16 port = 0;
        std::optional<Edge> edge;  // the edge at that endpoint, when it has a valid pin
    };

    // The default account, else the first one; its first route, else its server address. A
    // template over the core so that the logic runs against a test double.
    template <typename CoreT>
    static Peer resolve(const std::shared_ptr<CoreT> &core, const QList<Edge> &edges) {
        Peer peer;
        if (!core)
            return peer;
        auto account = core->getDefaultAccount();
        if (!account) {
            const auto accounts = core->getAccountList();
            if (accounts.empty())
                return peer;
            account = accounts.front();
        }
        if (!account)
            return peer;
        const auto params = account->getParams();
        if (!params)
            return peer;
        const auto routes = params->getRoutesAddresses();
        const auto address = routes.empty() ? params->getServerAddress() : routes.front();
        if (!address)
            return peer;
        const auto endpoint = EdgeUri::parse(QString::fromStdString(address->asStringUriOnly()));
        if (!endpoint)
            return peer;
        peer.host = endpoint->host;
        peer.port = endpoint->port;
        EdgeSelector selector;
        selector.setEdges(edges);
        const auto edge = selector.findByEndpoint(endpoint->host, endpoint->port);
        if (edge && !edge->validPins().isEmpty())
            peer.edge = edge;
        return peer;
    }
};
