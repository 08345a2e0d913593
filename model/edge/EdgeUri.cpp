#include "EdgeUri.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString EdgeUri::build(const Edge &edge) {
    // One arg() call: a "%" in the host is no place marker for the port.
    return u"sip:%1:%2;transport=tls"_s.arg(edge.host, QString::number(edge.port));
}

std::optional<EdgeEndpoint> EdgeUri::parse(const QString &input) {
    QString text = input.trimmed();
    if (!text.isEmpty() && text.endsWith(u'>') && text.contains(u'<')) {
        const qsizetype open = text.indexOf(u'<');
        text = text.mid(open + 1, text.size() - open - 2);
    }
    static const QRegularExpression uri(u"^sips?:([^:;<>\\s]+)(?::([0-9]+))?(?:;(.*))?$"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = uri.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    EdgeEndpoint endpoint;
    endpoint.host = match.captured(1);
    bool transportSeen = false;
    bool transportTls = false;
    if (match.hasCaptured(3)) {
        for (const QString &part : match.captured(3).split(u';')) {
            if (part.startsWith(u"maddr="_s, Qt::CaseInsensitive))
                return std::nullopt;
            if (part.startsWith(u"transport="_s, Qt::CaseInsensitive)) {
                if (transportSeen)
                    return std::nullopt;
                transportSeen = true;
            }
            if (part.compare(u"transport=tls"_s, Qt::CaseInsensitive) == 0)
                transportTls = true;
        }
    }
    endpoint.tls = text.startsWith(u"sips:"_s, Qt::CaseInsensitive) || transportTls;
    if (!match.hasCaptured(2) || match.captured(2).isEmpty()) {
        endpoint.port = endpoint.tls ? 5061 : 5060;
    } else {
        bool ok = false;
        const qulonglong port = match.captured(2).toULongLong(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        endpoint.port = quint16(port);
    }
    return endpoint;
}

bool sameEndpoint(const QString &a, const QString &b) {
    const auto first = EdgeUri::parse(a);
    const auto second = EdgeUri::parse(b);
    return first && second && first->host.compare(second->host, Qt::CaseInsensitive) == 0 &&
           first->port == second->port && first->tls == second->tls;
}

AccountEdgeState signInState(const Edge &edge) {
    const QString uri = EdgeUri::build(edge);
    return {uri, {uri}, true};
}

bool committedMatches(const AccountEdgeState &state, const Edge &edge) {
    const AccountEdgeState expected = signInState(edge);
    return edge.enabled && state.outboundProxyEnabled == expected.outboundProxyEnabled &&
           sameEndpoint(state.serverAddress, expected.serverAddress) && state.routes.size() == expected.routes.size() &&
           sameEndpoint(state.routes.first(), expected.routes.first());
}
