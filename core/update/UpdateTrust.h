// Checks a signed update envelope: signature, manifest rules, channel, freshness and rollback;
// pure apart from the signing key, called in the GUI thread.
#pragma once

#include "UpdateManifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class UpdateTrust {
public:
    static constexpr qsizetype MaxEnvelopeBytes = 131072;
    static constexpr qint64 ExpiryGraceSecs = 7200;

    struct Freshness {
        QDateTime now;                 // invalid: every envelope is refused
        qint64 acceptedSequence = 0;   // highest sequence already accepted on the channel
    };
    struct Verified {
        bool ok = false;
        QString error;                 // empty when ok
        UpdateManifestDoc manifest;    // set only when ok
        QByteArray manifestBytes;      // the bytes the signature covers; set only when ok
    };

    // Nothing of the manifest is read before its signature has been checked.
    static Verified verify(const QByteArray &envelope, const QString &expectedChannel, const Freshness &freshness,
                           bool allowMacOs);

    // Standard alphabet only, "=" only as the last one or two characters of a text whose
    // length is a multiple of four; unpadded text of any length is accepted. Empty on failure.
    static QByteArray strictBase64(const QByteArray &text);
};
