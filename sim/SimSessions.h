// Every credential the simulator has handed out: role-proof nonces, platform session tokens,
// portal tokens and one-time-code challenges, OIDC codes and refresh tokens. Tokens are random
// and bound to the user they were issued to. Lives on the simulator's thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace sim {

class SimSessions {
public:
    static QByteArray randomHex(int bytes);
    static QByteArray randomToken();

    // Role proof: one outstanding nonce per user; `fixed` replaces the random one once.
    QByteArray issueNonce(const QString &user);
    // The user's nonce, consumed; empty when none is outstanding.
    QByteArray takeNonce(const QString &user);
    void setNextNonce(const QByteArray &nonce) { m_nextNonce = nonce; }

    QByteArray issueSession(const QString &user);
    // The user of a session token; empty when the token is unknown or revoked.
    QString sessionUser(const QByteArray &token) const;
    void revokeSessions(const QString &user = {}); // every user's when empty

    struct PortalTokens {
        QByteArray access;
        QByteArray refresh;
    };
    PortalTokens issuePortal(const QString &user, const QDateTime &expires);
    QString portalAccessUser(const QByteArray &token, const QDateTime &now) const;
    // Consumes a refresh token (rotation); empty when unknown.
    QString takePortalRefresh(const QByteArray &token);
    void revokePortalAccess(const QByteArray &token);
    void expirePortalAccess(); // every access token lapses at once
    QByteArray issueChallenge(const QString &user, const QDateTime &expires);
    QString challengeUser(const QByteArray &challenge, const QDateTime &now) const;
    void dropChallenge(const QByteArray &challenge);
    void expireChallenges();

    struct OidcCode {
        QString clientId;
        QString redirectUri;
        QString codeChallenge;
        QString scope;
    };
    QByteArray issueOidcCode(const OidcCode &code);
    std::optional<OidcCode> takeOidcCode(const QByteArray &code);
    QByteArray issueOidcRefresh(const QString &clientId);
    QString takeOidcRefresh(const QByteArray &token);

    void clear();

private:
    QHash<QString, QByteArray> m_nonces;
    QByteArray m_nextNonce;
    QHash<QByteArray, QString> m_sessions;
    QHash<QByteArray, QPair<QString, QDateTime>> m_portalAccess;
    QHash<QByteArray, QString> m_portalRefresh;
    QHash<QByteArray, QPair<QString, QDateTime>> m_challenges;
    QHash<QByteArray, OidcCode> m_oidcCodes;
    QHash<QByteArray, QString> m_oidcRefresh;
};

} // namespace sim
