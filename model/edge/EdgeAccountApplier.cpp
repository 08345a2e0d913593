/*
 * Moves all accounts to one edge and reads them back to confirm it. Both public ways of applying
 * share one path: check the edge, commit the target state, then compare every account with it. A
 * false result can come after the commit, so it does not mean that the accounts are unchanged.
 */
#include "EdgeAccountApplier.h"

#include "IAccountPort.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool EdgeAccountApplier::apply(const Edge &edge) {
    return move(edge);
}

bool EdgeAccountApplier::applyExplicit(const Edge &edge) {
    return move(edge);
}

bool EdgeAccountApplier::move(const Edge &edge) {
    if (!m_port || !edge.enabled || edge.port == 0)
        return false;
    static const QRegularExpression hostRule(u"^[A-Za-z0-9.-]+$"_s);
    if (!hostRule.match(edge.host).hasMatch())
        return false;
    const QList<AccountEdgeState> before = m_port->readAll();
    if (before.isEmpty())
        return false;
    const AccountEdgeState target = signInState(edge);
    if (!m_port->commitAll(target))
        return false;
    const QList<AccountEdgeState> after = m_port->readAll();
    // The number of accounts must match the one before the commit, or the comparison would cover a
    // different set.
    if (after.size() != before.size())
        return false;
    for (const AccountEdgeState &state : after) {
        // The route counts are compared first, which keeps the index into target.routes below in
        // range.
        if (!sameEndpoint(state.serverAddress, target.serverAddress) || state.routes.size() != target.routes.size() ||
            state.outboundProxyEnabled != target.outboundProxyEnabled)
            return false;
        for (qsizetype i = 0; i < state.routes.size(); ++i)
            if (!sameEndpoint(state.routes[i], target.routes[i]))
                return false;
    }
    return true;
}

std::optional<EdgeEndpoint> EdgeAccountApplier::applied() const {
    if (!m_port)
        return std::nullopt;
    const AccountEdgeState state = m_port->read();
    // The first route takes precedence; the server address counts only for an account without
    // routes.
    return EdgeUri::parse(state.routes.isEmpty() ? state.serverAddress : state.routes.first());
}
