/*
 * Masks a copy of the text in three passes: credential members of JSON, then Bearer or Basic
 * credentials, then the caller's own secrets. Both patterns ignore case.
 */
#include "PlatformRedaction.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Compiled once, thread-safe static initialisation; read-only afterwards.
const QRegularExpression &credentialMember() {
    static const QRegularExpression expression(
        u"\"(password|passwd|code|totp|challenge|access_token|refresh_token|token|authorization)\"\\s*:\\s*\"[^\"]*\""_s,
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}
const QRegularExpression &authorizationCredential() {
    static const QRegularExpression expression(u"(Bearer|Basic)\\s+[A-Za-z0-9._~+/=-]+"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}
} // namespace

namespace PlatformRedaction {
QString redact(const QString &text, const QStringList &extra) {
    QString out = text;
    // Group 1 puts the name back as it was spelled: "Token" : "abc" becomes "Token":"[REDACTED]",
    // without the spaces around the colon.
    out.replace(credentialMember(), u"\"\\1\":\"[REDACTED]\""_s);
    out.replace(authorizationCredential(), u"\\1 [REDACTED]"_s);
    // An empty secret is skipped because replacing an empty string would insert the mark between
    // all characters.
    for (const QString &secret : extra)
        if (!secret.isEmpty())
            out.replace(secret, u"[REDACTED]"_s);
    return out;
}
} // namespace PlatformRedaction
