// The claims of a JSON Web Token as the identity provider hands it out, read without checking its signature; any thread.
#pragma once

#include <QJsonObject>
#include <QString>

// Only for showing and timing (expiry, names): a token's claims are never trusted for access
// here, the servers check the signature.
namespace JwtPayload {

// The payload (the second dot-separated part, base64url with or without padding, RFC 7515
// section 2) as a JSON object; empty when the token has no such part or it holds no object.
QJsonObject decode(const QString &token);

} // namespace JwtPayload
