// The process-wide expected edge and the per-connection rule on the SIP stack's TLS server certificates; any thread.
#pragma once

#include "sdk/TlsCertificateCheck.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The rule, for one connection: the chain must verify. A connection to the expected edge (same
// host, case-insensitive, and port) is accepted only when its leaf presents one of the edge's
// pins, and then its host name is not required. Any other connection needs its host name. So a
// pin never lowers the check of another server. A refused pin is recorded for the sign-in's
// error text and the edge service.
class EdgeTlsPinning {
public:
    struct Rejection {
        bool rejected = false;
        QString host;          // the expected peer at the time of the refusal
        quint16 port = 0;
        QString presentedPin;  // empty when none could be computed
        QDateTime at;          // UTC
    };
    struct ExpectedPeer {
        QString host;
        quint16 port = 0;
        QStringList pins;
    };

    // Installs the rule as the SIP stack's certificate check; once, before the core is created.
    static void install();
    // The edge the lines' connections are expected to reach and its valid pins (base64 SHA-256
    // of the SubjectPublicKeyInfo; never the placeholder).
    static void setExpectedPeer(const QString &host, quint16 port, const QStringList &pins);
    static void clearExpectedPeer();
    static ExpectedPeer expectedPeer();
    static Rejection lastRejection();
    static void resetRejection();

    // The per-connection decision the stack asks for.
    static bool accept(const tavrel::TlsPeer &peer);
};
