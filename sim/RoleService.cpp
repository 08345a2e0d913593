/*
 * Proves a user's role by challenge and response, then serves data that depends on that role. A
 * phone posts to challenge for a nonce, hashes it together with its password, and posts the result
 * to session, which returns the role, the feature flags and a token. The agents and supervision
 * handlers find their caller through sessionUser, so they need such a session first. Nonces,
 * sessions, users and idempotency records live in PlatformSim, not here.
 */
#include "sim/RoleService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {
namespace {
QByteArray sha256Hex(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}
// Collects the differences of all byte pairs instead of stopping at the first, so the running time
// does not tell how many leading characters were right. 'a' against 'b' gives 0x61 ^ 0x62 = 0x03,
// and later equal bytes cannot clear those bits again. Only a difference in length returns early.
bool equalConstantTime(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QByteArray RoleService::expectedResponse(const QString &user, const QString &realm, const QByteArray &password,
                                         const QByteArray &nonce, const QByteArray &cnonce) {
    // The inner digest enters the outer hash as 64 hex characters, not as 32 raw bytes; a client
    // that feeds in the raw digest gets a different answer.
    const QByteArray ha1 = sha256Hex(user.toUtf8() + ':' + realm.toUtf8() + ':' + password);
    return sha256Hex(ha1 + ':' + nonce + ':' + cnonce);
}

std::optional<SimAnswer> RoleService::handle(const SimRequest &r) {
    if (r.matches({u"api"_s, u"phone"_s, u"challenge"_s})) return challenge(r);
    if (r.matches({u"api"_s, u"phone"_s, u"session"_s})) return session(r);
    if (r.matches({u"api"_s, u"phone"_s, u"agents"_s})) return agents(r);
    if (r.matches({u"api"_s, u"phone"_s, u"supervision"_s})) return supervision(r);
    return std::nullopt;
}

SimAnswer RoleService::challenge(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    SimAnswer refusal;
    const auto body = SimGuard::json(r, &refusal);
    if (!body) return refusal;
    const auto user = SimGuard::text(*body, u"user"_s, &refusal);
    if (!user) return refusal;
    // A nonce for any name, so that the answer does not tell which users exist.
    return SimAnswer::json(200, {{u"nonce"_s, QString::fromLatin1(m_sim.sessions().issueNonce(*user))}});
}

SimAnswer RoleService::session(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    SimAnswer refusal;
    const auto body = SimGuard::json(r, &refusal);
    if (!body) return refusal;
    const auto user = SimGuard::text(*body, u"user"_s, &refusal);
    if (!user) return refusal;
    const auto cnonce = SimGuard::text(*body, u"cnonce"_s, &refusal);
    if (!cnonce) return refusal;
    const auto response = SimGuard::text(*body, u"response"_s, &refusal);
    if (!response) return refusal;
    // The SHA-256 text expected in response has 64 digits, well inside 16 to 128. Upper-case hex
    // could never match the lower-case output of toHex, so it is refused here with 422 rather than
    // later with 401.
    static const QRegularExpression hex(u"^[0-9a-f]{16,128}$"_s);
    if (!hex.match(*cnonce).hasMatch() || !hex.match(*response).hasMatch())
        return SimAnswer::error(422, u"invalid_field"_s, u"cnonce and response must be lower-case hex"_s);

    const QByteArray nonce = m_sim.sessions().takeNonce(*user);
    PlatformWorld::User *account = m_sim.world().findUser(*user);
    // A missing nonce, an unknown user and a wrong response share one 401, so the answer does not
    // tell them apart. The null check must stay ahead of the comparison, which reads
    // account->password.
    if (nonce.isEmpty() || !account ||
        !equalConstantTime(expectedResponse(*user, m_sim.world().realm, account->password, nonce, cnonce->toLatin1()),
                           response->toLatin1()))
        return SimAnswer::error(401, u"invalid_credentials"_s);

    const QJsonObject features{{u"listen"_s, account->listen}, {u"whisper"_s, account->whisper},
                               {u"barge"_s, account->barge}, {u"agentPanel"_s, account->agentPanel}};
    // Reached only after the proof has succeeded, so a failed sign-in leaves lastSeen as it was.
    account->lastSeen = m_sim.now();
    return SimAnswer::json(200, {{u"role"_s, account->role}, {u"features"_s, features},
                                 {u"token"_s, QString::fromLatin1(m_sim.sessions().issueSession(*user))}});
}

SimAnswer RoleService::agents(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *me = m_sim.sessionUser(r);
    if (!me) return SimGuard::unauthorized();
    // Any signed-in role other than agent may see the list.
    if (me->role == u"agent"_s) return SimGuard::forbidden();
    QJsonArray list;
    for (const PlatformWorld::User &u : m_sim.world().users) {
        if (u.role != u"agent"_s) continue;
        // The state of now: an agent whose phone has not been heard from lately is offline, and
        // has no call to supervise.
        const bool about = m_sim.about(u);
        list.append(QJsonObject{{u"id"_s, u.user}, {u"displayName"_s, u.displayName},
                                {u"state"_s, about ? u.state : u"offline"_s}, {u"eligible"_s, about && u.eligible}});
    }
    return SimAnswer::json(200, {{u"agents"_s, list}});
}

SimAnswer RoleService::supervision(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    PlatformWorld::User *me = m_sim.sessionUser(r);
    if (!me) return SimGuard::unauthorized();
    return SimGuard::idempotent(m_sim.idempotency(), r.bearer(), r, true, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const auto agentId = SimGuard::text(*body, u"agentId"_s, &refusal);
        if (!agentId) return refusal;
        // The caller's rights are checked before the agent is looked up, so a caller without them
        // gets 403 whether or not agentId exists. One of the three supervision features is enough.
        if (me->role == u"agent"_s || !(me->listen || me->whisper || me->barge)) return SimGuard::forbidden();
        PlatformWorld::User *agent = m_sim.world().findUser(*agentId);
        // A user who exists but is not an agent gets the same 404 as an unknown name.
        if (!agent || agent->role != u"agent"_s) return SimGuard::notFound();
        if (!agent->eligible || !m_sim.about(*agent))
            return SimAnswer::error(409, u"not_eligible"_s, u"the agent cannot be supervised now"_s);
        return SimAnswer::json(200, {{u"agentId"_s, agent->user},
                                     {u"spyTarget"_s, u"sip:%1@%2"_s.arg(PlatformWorld::supervisionUser(agent->user), m_sim.world().sipDomain)}});
    });
}

} // namespace sim
