// The edge-list document and its parser, the one way edges are built from outside data; any thread.
#pragma once

#include "Edge.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ParsedEdgeList {
    int version = 0;       // 0 when the document has none
    QList<Edge> edges;     // in document order
    bool ok = false;       // the whole document passed every rule
    QString error;         // the first rule that failed; empty when ok
};

// Never throws, no side effects. When ok is false neither version nor edges may be used.
ParsedEdgeList parseEdgeListJson(const QByteArray &document);
// A pin: 44 characters of strict base64 decoding to 32 bytes; or the placeholder "-".
bool isValidSpkiPin(const QString &text);
// A dotted IPv4 address with every part up to 255, or an IPv6 address.
bool isIpLiteralHost(const QString &host);
