// The account port over the SDK accounts, through a static adapter (TavrelAccountApi in the program); SDK thread.
#pragma once

#include "IAccountPort.h"

#include "sdk/AccountParams.h"

#include <list>
#include <vector>

template <typename Api>
class SdkAccountPort : public IAccountPort {
public:
    using AccountPtr = std::shared_ptr<typename Api::Account>;

    static AccountEdgeState stateOf(const AccountPtr &account) {
        AccountEdgeState state;
        const auto params = account ? account->getParams() : nullptr;
        if (!params)
            return state;
        state.outboundProxyEnabled = params->outboundProxyEnabled();
        if (const auto server = params->getServerAddress())
            state.serverAddress = Api::toString(server);
        for (const auto &route : params->getRoutesAddresses())
            state.routes << Api::toString(route);
        return state;
    }

    // Server address and routes only; the outbound-proxy switch is never written here.
    static bool applyTo(const AccountPtr &account, const AccountEdgeState &state) {
        if (!account || !account->getParams())
            return false;
        const auto server = Api::createAddress(state.serverAddress);
        if (!server)
            return false;
        std::list<std::shared_ptr<typename Api::Address>> routes;
        for (const QString &text : state.routes) {
            auto route = Api::createAddress(text);
            if (!route)
                return false;
            routes.push_back(route);
        }
        auto params = account->getParams()->clone();
        params->setServerAddress(server);
        params->setRoutesAddresses(routes);
        return account->setParams(params) == 0;
    }

    AccountEdgeState read() const override {
        const auto account = Api::defaultAccount();
        return account ? stateOf(account) : AccountEdgeState();
    }

    bool commit(const AccountEdgeState &state) override {
        const auto account = Api::defaultAccount();
        return account && applyTo(account, state);
    }

    QList<AccountEdgeState> readAll() const override {
        QList<AccountEdgeState> states;
        for (const auto &account : Api::accounts())
            states << stateOf(account);
        return states;
    }

    bool commitAll(const AccountEdgeState &state) override {
        const auto accounts = Api::accounts();
        if (accounts.empty())
            return false;
        QList<AccountEdgeState> previous;
        for (const auto &account : accounts)
            previous << stateOf(account);
        bool ok = true;
        std::vector<bool> written(accounts.size(), false);
        for (size_t i = 0; i < accounts.size(); ++i) {
            written[i] = applyTo(accounts[i], state);
            ok = ok && written[i];
        }
        if (!ok)
            for (size_t i = 0; i < accounts.size(); ++i)
                if (written[i])
                    applyTo(accounts[i], previous[qsizetype(i)]);
        return ok;
    }
};
