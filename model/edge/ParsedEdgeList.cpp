#include "ParsedEdgeList.h"

#include "StrictBase64.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

ParsedEdgeList failed(ParsedEdgeList list, const QString &error) {
    list.ok = false;
    list.error = error;
    list.edges.clear();
    return list;
}

// A JSON number that is integral and fits an int; anything else counts as 0.
int wholeNumber(const QJsonValue &value) {
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

bool validPort(const QJsonValue &value) {
    const int port = wholeNumber(value);
    return port >= 1 && port <= 65535;
}

bool validHost(const QString &host) {
    static const QRegularExpression rule(
        u"^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return rule.match(host).hasMatch() && host.contains(u'.') && !isIpLiteralHost(host);
}

} // namespace

ParsedEdgeList parseEdgeListJson(const QByteArray &document) {
    ParsedEdgeList list;
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        return failed(list, u"not a JSON object"_s);
    const QJsonObject root = json.object();

    const QJsonValue version = root.value(u"version"_s);
    if (!version.isDouble())
        return failed(list, u"missing version"_s);
    const double truncated = std::trunc(version.toDouble());
    // Outside the int range the version is refused all the same; it is shown clamped.
    if (truncated < 1)
        return failed(list, u"invalid version %1"_s.arg(
                                truncated < double(std::numeric_limits<int>::min()) ? std::numeric_limits<int>::min()
                                                                                    : int(truncated)));
    list.version = truncated > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : int(truncated);

    const QJsonValue edgesValue = root.value(u"edges"_s);
    if (!edgesValue.isArray())
        return failed(list, u"missing edges array"_s);
    const QJsonArray edges = edgesValue.toArray();
    if (edges.isEmpty())
        return failed(list, u"empty edges array"_s);

    QSet<QString> seen;
    for (const QJsonValue &element : edges) {
        if (!element.isObject())
            return failed(list, u"edge is not an object"_s);
        const QJsonObject object = element.toObject();
        const QString code = object.value(u"code"_s).toString();
        const QString name = object.value(u"name"_s).toString();
        const QString host = object.value(u"host"_s).toString().trimmed();
        if (code.isEmpty() || name.isEmpty() || host.isEmpty() || host.size() > 253 || !validHost(host))
            return failed(list, u"edge %1: bad code/name/host"_s.arg(code));
        if (seen.contains(code))
            return failed(list, u"duplicate code %1"_s.arg(code));
        seen.insert(code);

        Edge edge;
        edge.code = code;
        edge.name = name;
        edge.host = host;
        edge.enabled = true;
        if (!validPort(object.value(u"port"_s)))
            return failed(list, u"edge %1: bad port"_s.arg(code));
        edge.port = quint16(wholeNumber(object.value(u"port"_s)));
        if (object.contains(u"fallback_port"_s)) {
            if (!validPort(object.value(u"fallback_port"_s)))
                return failed(list, u"edge %1: bad fallback_port"_s.arg(code));
            edge.fallbackPort = quint16(wholeNumber(object.value(u"fallback_port"_s)));
        }
        const QJsonValue pinsValue = object.value(u"spki_sha256"_s);
        if (!pinsValue.isArray() || pinsValue.toArray().isEmpty())
            return failed(list, u"edge %1: missing spki_sha256"_s.arg(code));
        for (const QJsonValue &pin : pinsValue.toArray()) {
            const QString text = pin.toString();
            if (!isValidSpkiPin(text))
                return failed(list, u"edge %1: malformed pin"_s.arg(code));
            edge.pins << text;
        }
        list.edges << edge;
    }
    list.ok = true;
    return list;
}

bool isValidSpkiPin(const QString &text) {
    if (text.size() == 1)
        return text == u"-"_s;
    if (text.size() != 44)
        return false;
    const auto decoded = StrictBase64::decode(text.toUtf8());
    return decoded && decoded->size() == 32;
}

bool isIpLiteralHost(const QString &host) {
    static const QRegularExpression dotted(u"^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"_s);
    const auto match = dotted.match(host);
    if (match.hasMatch()) {
        for (int i = 1; i <= 4; ++i)
            if (match.captured(i).toInt() > 255)
                return false;
        return true;
    }
    if (host.count(u':') < 2)
        return false;
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}
