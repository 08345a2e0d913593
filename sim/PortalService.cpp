/*
 * Answers the portal's sign-in and account requests, using the sessions, the world and the clock
 * of the simulator. A login leads straight to a token pair, or for an account with a second step
 * to a challenge that totp exchanges for the pair. The access token then opens the account data
 * and logout, and the refresh token buys a new pair. Each handler checks the HTTP method before it
 * touches any state.
 */
#include "sim/PortalService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {

std::optional<SimAnswer> PortalService::handle(const SimRequest &r) {
    // An empty optional means the path is not one of these, as opposed to an error answer. Only
    // paths of exactly four segments match, such as api, v1, auth, login.
    if (r.segments.size() != 4 || r.segments[0] != u"api"_s || r.segments[1] != u"v1"_s) return std::nullopt;
    const QString area = r.segments[2], name = r.segments[3];
    if (area == u"auth"_s) {
        if (name == u"login"_s) return login(r);
        if (name == u"totp"_s) return totp(r);
        if (name == u"refresh"_s) return refresh(r);
        if (name == u"logout"_s) return logout(r);
    }
    // The names are checked here so that account can treat whatever is neither numbers nor lines
    // as the balance.
    if (area == u"me"_s && (name == u"numbers"_s || name == u"lines"_s || name == u"balance"_s)) return account(r, name);
    return std::nullopt;
}

SimAnswer PortalService::tokens(const QString &user) {
    // The expiry is set from the same constant that expires_in reports, so the client's idea of
    // the lifetime matches the session's.
    const SimSessions::PortalTokens t =
        m_sim.sessions().issuePortal(user, m_sim.now().addSecs(kAccessLifetimeSecs));
    return SimAnswer::json(200, {{u"access_token"_s, QString::fromLatin1(t.access)},
                                 {u"refresh_token"_s, QString::fromLatin1(t.refresh)},
                                 {u"token_type"_s, u"Bearer"_s},
                                 {u"expires_in"_s, kAccessLifetimeSecs}});
}

SimAnswer PortalService::login(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    return SimGuard::idempotent(m_sim.idempotency(), "portal", r, false, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        // Absent or non-text fields are a malformed request, 400, and are kept apart from wrong
        // credentials, 401.
        if (!body->value(u"username"_s).isString() || !body->value(u"password"_s).isString())
            return SimAnswer::error(400, u"invalid_request"_s, u"username and password are required"_s);
        PlatformWorld::PortalUser *user = m_sim.world().findPortalUser(body->value(u"username"_s).toString());
        // An unknown name and a wrong password get the same answer, so the reply does not tell
        // which of them was wrong.
        if (!user || user->password != body->value(u"password"_s).toString())
            return SimAnswer::error(401, u"invalid_credentials"_s);
        // The password alone gives such an account no tokens: the answer is still 200, but carries
        // only a status and the challenge.
        if (!user->totp.isEmpty()) {
            const QByteArray challenge =
                m_sim.sessions().issueChallenge(user->username, m_sim.now().addSecs(kChallengeLifetimeSecs));
            return SimAnswer::json(200, {{u"status"_s, u"totp_required"_s}, {u"challenge"_s, QString::fromLatin1(challenge)}});
        }
        return tokens(user->username);
    });
}

SimAnswer PortalService::totp(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    return SimGuard::idempotent(m_sim.idempotency(), "portal", r, false, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const QByteArray challenge = body->value(u"challenge"_s).toString().toUtf8();
        const QString code = body->value(u"code"_s).toString();
        const QString username = m_sim.sessions().challengeUser(challenge, m_sim.now());
        // An empty name means that no user belongs to the challenge at this time, and the client
        // has to start again from login.
        if (username.isEmpty()) return SimAnswer::error(410, u"challenge_expired"_s);
        PlatformWorld::PortalUser *user = m_sim.world().findPortalUser(username);
        static const QRegularExpression sixDigits(u"^[0-9]{6}$"_s);
        // The six-digit test comes on top of the comparison, so an empty code cannot match an
        // account whose totp is empty. A wrong code leaves the challenge in place, and the client
        // may try again with it.
        if (!user || !sixDigits.match(code).hasMatch() || code != user->totp)
            return SimAnswer::error(422, u"invalid_code"_s);
        // The challenge is dropped only once the code is right, before the tokens are issued, so
        // it cannot buy a second pair.
        m_sim.sessions().dropChallenge(challenge);
        return tokens(username);
    });
}

SimAnswer PortalService::refresh(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    return SimGuard::idempotent(m_sim.idempotency(), "portal", r, false, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const QString user = m_sim.sessions().takePortalRefresh(body->value(u"refresh_token"_s).toString().toUtf8());
        // The account is looked up again because the world may have been replaced since the token
        // was issued.
        if (user.isEmpty() || !m_sim.world().findPortalUser(user)) return SimAnswer::error(401, u"invalid_grant"_s);
        return tokens(user);
    });
}

SimAnswer PortalService::logout(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    const QByteArray token = r.bearer();
    // The token has to belong to a user at this time; otherwise the answer is unauthorized and
    // nothing is revoked.
    if (m_sim.sessions().portalAccessUser(token, m_sim.now()).isEmpty()) return SimGuard::unauthorized();
    m_sim.sessions().revokePortalAccess(token);
    return SimAnswer::json(200, {});
}

SimAnswer PortalService::account(const SimRequest &r, const QString &what) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    const QString name = m_sim.sessions().portalAccessUser(r.bearer(), m_sim.now());
    // A token whose account is no longer in the world is treated like an unknown token.
    PlatformWorld::PortalUser *user = name.isEmpty() ? nullptr : m_sim.world().findPortalUser(name);
    if (!user) return SimGuard::unauthorized();
    if (what == u"numbers"_s) return SimAnswer::json(200, {{u"numbers"_s, user->numbers}});
    if (what == u"lines"_s) return SimAnswer::json(200, {{u"lines"_s, user->lines}});
    // The balance object is itself the whole body, unlike numbers and lines, which sit under a key
    // of their own.
    return SimAnswer::json(200, user->balance);
}

} // namespace sim
