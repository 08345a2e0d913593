// Rules of hiding the caller's own number on an outgoing call.
#include "tool/number/OutgoingPrivacy.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {
// Header names (lower case) that carry or govern the caller's identity on an INVITE. A
// caller-supplied header of one of them could forge who is calling or undo hide my number:
// - "from" and its compact form "f" (RFC 3261 7.3.3): a second From is a forged caller;
// - "p-asserted-identity" and "p-preferred-identity" (RFC 3325): the identity the network
//   asserts or is asked to assert;
// - "privacy" (RFC 3323, "id" of RFC 3325): a caller's "Privacy: none" would override the
//   "Privacy: id" of hide my number, since the SDK adds its own only when none is given;
// - "remote-party-id" and "rpid-privacy": the pre-standard pair (identity and its privacy)
//   that RFC 3325 replaced and that many PBXs still read;
// - "identity" with its compact form "y" and "identity-info" with its compact form "n"
//   (RFC 8224, RFC 4474): signed assertions of the caller's identity.
// Compact forms are single letters that every SIP parser expands, so they count like their
// long names. Other spellings need no entry: header names compare without case but are
// otherwise exact tokens (the SDK refuses names that are not tokens), so a name such as
// "P_Asserted_Identity" is a different header to every SIP element. To and Contact name the
// called party and the route back and stay allowed.
constexpr std::array kIdentityHeaders = {
    QLatin1StringView("from"),
    QLatin1StringView("f"),
    QLatin1StringView("p-asserted-identity"),
    QLatin1StringView("p-preferred-identity"),
    QLatin1StringView("privacy"),
    QLatin1StringView("remote-party-id"),
    QLatin1StringView("rpid-privacy"),
    QLatin1StringView("identity"),
    QLatin1StringView("y"),
    QLatin1StringView("identity-info"),
    QLatin1StringView("n"),
};

const QString kHideMyNumberKey = u"hideMyNumber"_s;
} // namespace

quint32 OutgoingPrivacy::hideMask(bool addUserPrivacy) {
    return addUserPrivacy ? kIdentityPrivacy | kUserPrivacy : kIdentityPrivacy;
}

bool OutgoingPrivacy::isIdentityHeader(const QString &name) {
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return false;
    for (QLatin1StringView identity : kIdentityHeaders) {
        if (key == identity)
            return true;
    }
    return false;
}

bool OutgoingPrivacy::hideRequested(const QMap<QString, QVariant> &options, bool defaultValue) {
    const auto it = options.constFind(kHideMyNumberKey);
    if (it == options.constEnd() || it->typeId() != QMetaType::Bool)
        return defaultValue;
    return it->toBool();
}
