/*
 * Signs a user in by two requests: authorize() sends a code to the phone's loopback address, and
 * token() trades that code, or a refresh token, for signed tokens. Between the two, the code's
 * client, redirect address, challenge and scope wait in the simulator's sessions. issueTokens()
 * builds the claims from the world's, and makeJwt() signs them with the key that keys() publishes.
 */
#include "sim/OidcService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace sim {
namespace {
// JWT parts and S256 challenges use this alphabet without '=' padding: a 32-byte hash gives 43
// characters, not 44.
QByteArray b64url(const QByteArray &data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
SimAnswer oauthError(int status, const QString &code, const QString &description = {}) {
    QJsonObject o{{u"error"_s, code}};
    if (!description.isEmpty()) o.insert(u"error_description"_s, description);
    return SimAnswer::json(status, o).withHeader("Cache-Control", "no-store");
}
bool isLoopbackRedirect(const QUrl &url) {
    const QString host = url.host().toLower();
    return url.isValid() && url.scheme() == u"http"_s &&
           (host == u"127.0.0.1"_s || host == u"localhost"_s || host == u"::1"_s);
}
} // namespace

// An /oidc path that matches no endpoint gives nullopt too, which leaves it to the later services
// and then to the simulator's 404. The isEmpty() test must come before segments[0].
std::optional<SimAnswer> OidcService::handle(const SimRequest &r) {
    if (r.segments.isEmpty() || r.segments[0] != u"oidc"_s) return std::nullopt;
    if (r.matches({u"oidc"_s, u".well-known"_s, u"openid-configuration"_s})) return discovery(r);
    if (r.matches({u"oidc"_s, u"authorize"_s})) return authorize(r);
    if (r.matches({u"oidc"_s, u"token"_s})) return token(r);
    if (r.matches({u"oidc"_s, u"jwks"_s})) return keys(r);
    return std::nullopt;
}

// The signature covers the encoded header and claims with the dot between them, not the JSON, so
// input must go out exactly as signed. The kid has to equal the one in keys(), by which a client
// picks the key.
QByteArray OidcService::makeJwt(const QJsonObject &claims) const {
    const QJsonObject header{{u"alg"_s, u"EdDSA"_s}, {u"typ"_s, u"JWT"_s}, {u"kid"_s, u"sim-1"_s}};
    const QByteArray input = b64url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             b64url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' + b64url(m_sim.signer().sign(input));
}

SimAnswer OidcService::discovery(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    // The same string goes into the iss claim in issueTokens(). Clients compare the two, so both
    // must come from oidcIssuer().
    const QString issuer = m_sim.oidcIssuer().toString();
    return SimAnswer::json(200, {
        {u"issuer"_s, issuer},
        {u"authorization_endpoint"_s, issuer + u"/authorize"_s},
        {u"token_endpoint"_s, issuer + u"/token"_s},
        {u"jwks_uri"_s, issuer + u"/jwks"_s},
        {u"response_types_supported"_s, QJsonArray{u"code"_s}},
        {u"grant_types_supported"_s, QJsonArray{u"authorization_code"_s, u"refresh_token"_s}},
        {u"subject_types_supported"_s, QJsonArray{u"public"_s}},
        {u"id_token_signing_alg_values_supported"_s, QJsonArray{u"EdDSA"_s}},
        {u"token_endpoint_auth_methods_supported"_s,
         QJsonArray{u"client_secret_basic"_s, u"client_secret_post"_s, u"none"_s}},
        {u"code_challenge_methods_supported"_s, QJsonArray{u"S256"_s, u"plain"_s}},
        {u"scopes_supported"_s, QJsonArray{u"openid"_s, u"profile"_s, u"offline_access"_s}}});
}

SimAnswer OidcService::authorize(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    const QUrlQuery &q = r.query;
    const QString clientId = q.queryItemValue(u"client_id"_s, QUrl::FullyDecoded);
    const QUrl redirect(q.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    bool known = false;
    for (const auto &c : m_sim.world().oidcClients) known = known || c.id == clientId;
    // Without a known client and a loopback redirect there is nobody safe to send the code to.
    if (!known) return SimAnswer::bytes(400, "text/plain", "unknown client_id");
    if (!isLoopbackRedirect(redirect)) return SimAnswer::bytes(400, "text/plain", "redirect_uri must be http on loopback");

    // Starts from the redirect address's own query so that its parameters survive: ?x=1 becomes
    // ?x=1&code=...&state=...
    QUrlQuery back(redirect);
    const QString state = q.queryItemValue(u"state"_s, QUrl::FullyDecoded);
    if (q.queryItemValue(u"response_type"_s) != u"code"_s) {
        back.addQueryItem(u"error"_s, u"unsupported_response_type"_s);
    } else {
        SimSessions::OidcCode code;
        code.clientId = clientId;
        // Kept as the text received, not as the parsed QUrl, because token() compares it with its
        // own redirect_uri field character by character.
        code.redirectUri = q.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded);
        code.codeChallenge = q.queryItemValue(u"code_challenge"_s, QUrl::FullyDecoded);
        code.scope = q.queryItemValue(u"scope"_s, QUrl::FullyDecoded);
        // The prefix carries the method along with the challenge: token() hashes the verifier
        // where it finds the prefix, and compares it as plain text where it does not.
        if (!code.codeChallenge.isEmpty() && q.queryItemValue(u"code_challenge_method"_s) == u"S256"_s)
            code.codeChallenge.prepend(u"S256:"_s);
        back.addQueryItem(u"code"_s, QString::fromLatin1(m_sim.sessions().issueOidcCode(code)));
    }
    // Encoded first so that reserved characters do not split the query: the state a+b&c goes out
    // as a%2Bb%26c and reaches the client as it was sent.
    if (!state.isEmpty()) back.addQueryItem(u"state"_s, QString::fromUtf8(QUrl::toPercentEncoding(state)));
    QUrl location = redirect;
    location.setQuery(back);
    return SimAnswer::redirect(location.toEncoded());
}

SimAnswer OidcService::issueTokens(const QString &clientId, const QString &scope) {
    const qint64 now = m_sim.now().toSecsSinceEpoch();
    // A copy, so the world's claims stay as loaded. iss, aud, iat and exp replace values of the
    // same name; sub is only filled in when missing, from preferred_username or else as "user".
    // With iat 1000, exp is 4600.
    QJsonObject claims = m_sim.world().oidcClaims;
    claims.insert(u"iss"_s, m_sim.oidcIssuer().toString());
    claims.insert(u"aud"_s, clientId);
    if (!claims.contains(u"sub"_s)) claims.insert(u"sub"_s, claims.value(u"preferred_username"_s).toString(u"user"_s));
    claims.insert(u"iat"_s, double(now));
    claims.insert(u"exp"_s, double(now + kTokenLifetimeSecs));
    // Both tokens carry the same claims. The refresh token is issued for the client id alone, so a
    // later refresh takes its scope from the request.
    QJsonObject reply{{u"access_token"_s, QString::fromLatin1(makeJwt(claims))},
                      {u"token_type"_s, u"Bearer"_s},
                      {u"expires_in"_s, kTokenLifetimeSecs},
                      {u"refresh_token"_s, QString::fromLatin1(m_sim.sessions().issueOidcRefresh(clientId))},
                      {u"id_token"_s, QString::fromLatin1(makeJwt(claims))}};
    if (!scope.isEmpty()) reply.insert(u"scope"_s, scope);
    return SimAnswer::json(200, reply).withHeader("Cache-Control", "no-store");
}

SimAnswer OidcService::token(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    if (!r.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        return oauthError(400, u"invalid_request"_s, u"the body must be form-encoded"_s);
    // Form encoding writes a space as +, which QUrlQuery leaves alone. The swap comes before
    // decoding, so a real plus sign, sent as %2B, is still a plus afterwards.
    const QUrlQuery form(QString::fromUtf8(r.body).replace(u'+', u' '));
    auto field = [&](const QString &key) { return form.queryItemValue(key, QUrl::FullyDecoded); };

    // Client authentication: HTTP Basic, or the client's fields in the body.
    QString clientId = field(u"client_id"_s), secret = field(u"client_secret"_s);
    const QByteArray authorization = r.header("Authorization");
    // A Basic header overrides the body's fields. The split is at the first colon, so a secret may
    // contain more of them. With nothing before the colon, the body's fields stand.
    if (authorization.startsWith("Basic ")) {
        const QByteArray pair = QByteArray::fromBase64(authorization.mid(6).trimmed());
        const qsizetype colon = pair.indexOf(':');
        if (colon > 0) {
            clientId = QUrl::fromPercentEncoding(pair.left(colon));
            secret = QUrl::fromPercentEncoding(pair.mid(colon + 1));
        }
    }
    const PlatformWorld::OidcClient *client = nullptr;
    for (const auto &c : m_sim.world().oidcClients)
        if (c.id == clientId) client = &c;
    // A client without a secret in the world is a public one, identified by its id alone.
    if (!client || (!client->secret.isEmpty() && client->secret != secret)) {
        SimAnswer a = oauthError(401, u"invalid_client"_s);
        a.withHeader("WWW-Authenticate", "Basic realm=\"oidc\"");
        return a;
    }

    const QString grant = field(u"grant_type"_s);
    if (grant == u"authorization_code"_s) {
        const auto code = m_sim.sessions().takeOidcCode(field(u"code"_s).toUtf8());
        if (!code || code->clientId != client->id || code->redirectUri != field(u"redirect_uri"_s))
            return oauthError(400, u"invalid_grant"_s);
        if (!code->codeChallenge.isEmpty()) {
            const QByteArray verifier = field(u"code_verifier"_s).toUtf8();
            // S256 compares the hash of the verifier, plain the verifier itself; the prefix's five
            // characters are cut off first.
            const QString expected = code->codeChallenge.startsWith(u"S256:"_s)
                ? code->codeChallenge.mid(5) : code->codeChallenge;
            const QString given = code->codeChallenge.startsWith(u"S256:"_s)
                ? QString::fromLatin1(b64url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)))
                : QString::fromUtf8(verifier);
            if (verifier.isEmpty() || given != expected) return oauthError(400, u"invalid_grant"_s, u"PKCE check failed"_s);
        }
        return issueTokens(client->id, code->scope);
    }
    if (grant == u"refresh_token"_s) {
        if (m_sim.sessions().takeOidcRefresh(field(u"refresh_token"_s).toUtf8()) != client->id)
            return oauthError(400, u"invalid_grant"_s);
        return issueTokens(client->id, field(u"scope"_s));
    }
    return oauthError(400, u"unsupported_grant_type"_s);
}

SimAnswer OidcService::keys(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    const QJsonObject key{{u"kty"_s, u"OKP"_s}, {u"crv"_s, u"Ed25519"_s}, {u"kid"_s, u"sim-1"_s},
                          {u"use"_s, u"sig"_s}, {u"alg"_s, u"EdDSA"_s},
                          {u"x"_s, QString::fromLatin1(b64url(m_sim.signingPublicKey()))}};
    return SimAnswer::json(200, {{u"keys"_s, QJsonArray{key}}});
}

} // namespace sim
