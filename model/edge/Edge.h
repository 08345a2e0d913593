// One SIP edge server of the edge list: where it is and which TLS keys it may present; a value, any thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

struct Edge {
    QString code;          // unique within one list, compared exactly
    QString name;          // display name
    QString host;          // DNS name, trimmed; never an IP literal
    quint16 port = 5061;   // SIP over TLS
    quint16 fallbackPort = 0; // 0: none
    // Base64 SHA-256 digests of the SubjectPublicKeyInfo, or the placeholder "-".
    QStringList pins;
    bool enabled = true;

    // The pins without the placeholder; an edge without any is never used.
    QStringList validPins() const;

    friend bool operator==(const Edge &, const Edge &) = default;
};

Q_DECLARE_METATYPE(Edge)
