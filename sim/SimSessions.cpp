/*
 * Mints random credentials and remembers whom or what they stand for. Nonces are kept by user,
 * every other credential is itself the key of its hash, so a lookup needs no search by value. The
 * take methods remove what they return, which makes those credentials good for one use, while
 * session, portal access and challenge lookups leave the entry in place. Expiry is judged against
 * the time the caller passes in, not against a clock read here.
 */
#include "sim/SimSessions.h"

#include <QRandomGenerator>

namespace sim {

QByteArray SimSessions::randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    // bounded(256) gives 0 to 255, one whole byte a turn. Hex doubles the length: randomHex(16)
    // returns 32 characters.
    for (int i = 0; i < bytes; ++i) raw[i] = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

QByteArray SimSessions::randomToken() {
    QByteArray raw(32, Qt::Uninitialized);
    for (int i = 0; i < raw.size(); ++i) raw[i] = char(QRandomGenerator::system()->bounded(256));
    // 32 bytes become 43 URL-safe characters, as the one padding sign is left out.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray SimSessions::issueNonce(const QString &user) {
    QByteArray nonce = m_nextNonce.isEmpty() ? randomHex(16) : m_nextNonce;
    m_nextNonce.clear();
    // insert() replaces the user's earlier nonce, so only the latest one issued can be taken.
    m_nonces.insert(user, nonce);
    return nonce;
}

QByteArray SimSessions::takeNonce(const QString &user) { return m_nonces.take(user); }

QByteArray SimSessions::issueSession(const QString &user) {
    const QByteArray token = randomToken();
    m_sessions.insert(token, user);
    return token;
}

QString SimSessions::sessionUser(const QByteArray &token) const {
    return token.isEmpty() ? QString() : m_sessions.value(token);
}

void SimSessions::revokeSessions(const QString &user) {
    if (user.isEmpty()) {
        m_sessions.clear();
        return;
    }
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it.value() == user ? m_sessions.erase(it) : std::next(it);
}

SimSessions::PortalTokens SimSessions::issuePortal(const QString &user, const QDateTime &expires) {
    PortalTokens t{randomToken(), randomToken()};
    m_portalAccess.insert(t.access, {user, expires});
    m_portalRefresh.insert(t.refresh, user);
    return t;
}

QString SimSessions::portalAccessUser(const QByteArray &token, const QDateTime &now) const {
    const auto it = m_portalAccess.constFind(token);
    // The end of the lifetime is exclusive: a token expiring at 12:00:00 is refused at exactly
    // 12:00:00.
    if (token.isEmpty() || it == m_portalAccess.cend() || it->second <= now) return {};
    return it->first;
}

QString SimSessions::takePortalRefresh(const QByteArray &token) { return m_portalRefresh.take(token); }

void SimSessions::revokePortalAccess(const QByteArray &token) { m_portalAccess.remove(token); }

void SimSessions::expirePortalAccess() {
    // The entries stay but lie in the past, so lookups refuse them; refresh tokens are untouched
    // and can still be taken.
    for (auto &entry : m_portalAccess) entry.second = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

QByteArray SimSessions::issueChallenge(const QString &user, const QDateTime &expires) {
    const QByteArray challenge = randomToken();
    m_challenges.insert(challenge, {user, expires});
    return challenge;
}

QString SimSessions::challengeUser(const QByteArray &challenge, const QDateTime &now) const {
    const auto it = m_challenges.constFind(challenge);
    if (it == m_challenges.cend() || it->second <= now) return {};
    return it->first;
}

void SimSessions::dropChallenge(const QByteArray &challenge) { m_challenges.remove(challenge); }

void SimSessions::expireChallenges() {
    for (auto &entry : m_challenges) entry.second = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

QByteArray SimSessions::issueOidcCode(const OidcCode &code) {
    const QByteArray value = randomToken();
    m_oidcCodes.insert(value, code);
    return value;
}

std::optional<SimSessions::OidcCode> SimSessions::takeOidcCode(const QByteArray &code) {
    const auto it = m_oidcCodes.find(code);
    if (it == m_oidcCodes.end()) return std::nullopt;
    // Copied before erase(), which destroys the entry the iterator points to.
    const OidcCode taken = it.value();
    m_oidcCodes.erase(it);
    return taken;
}

QByteArray SimSessions::issueOidcRefresh(const QString &clientId) {
    const QByteArray token = randomToken();
    m_oidcRefresh.insert(token, clientId);
    return token;
}

QString SimSessions::takeOidcRefresh(const QByteArray &token) { return m_oidcRefresh.take(token); }

// Assigning a fresh object also drops a nonce set for the next issue.
void SimSessions::clear() { *this = SimSessions(); }

} // namespace sim
