// Rules of hiding the caller's own number on an outgoing call (hide my number); pure static functions, any thread.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class OutgoingPrivacy {
public:
    OutgoingPrivacy() = delete;

    // The SDK's privacy flags (RFC 3323 privacy types, RFC 3325 "id").
    static constexpr quint32 kUserPrivacy = 1;
    static constexpr quint32 kIdentityPrivacy = 8;

    // Identity privacy, plus user privacy when asked.
    static quint32 hideMask(bool addUserPrivacy);

    // Whether a caller-supplied header with this name would carry or govern the caller's
    // identity and so must never be added to a call. Any case, surrounding white space
    // ignored, compact forms included.
    static bool isIdentityHeader(const QString &name);

    // The bool under "hideMyNumber" when the options hold one; defaultValue otherwise (a text
    // "true" or a number 1 does not count).
    static bool hideRequested(const QMap<QString, QVariant> &options, bool defaultValue);
};
