// Decides whether a signed edge-list document may replace the list in force; any thread.
#pragma once

#include "ParsedEdgeList.h"

#include <QByteArray>
#include <QString>

class EdgeListTrust {
public:
    struct Verified {
        bool ok = false;
        QString error;        // empty when ok
        ParsedEdgeList list;  // meaningful only when ok
        QByteArray document;  // the exact bytes verified; set only when ok
        int version = 0;      // set only when ok
    };

    // Ed25519 (RFC 8032) over all bytes of the message; false unless the signature has 64 bytes
    // and the key 32. Also checks the update manifest.
    static bool ed25519Verify(const QByteArray &message, const QByteArray &signature, const QByteArray &key);
    // The document must be signed with the active key (signature as strict base64 text), parse
    // as an edge list, and not be older than currentVersion.
    static Verified verify(const QByteArray &document, const QByteArray &signatureText, int currentVersion);
};
