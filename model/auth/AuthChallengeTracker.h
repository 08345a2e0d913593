// Recovers the SIP digest challenges (nonces, and whether a REGISTER was challenged) from the
// SDK's SIP stack log, per user and realm; in memory only, SDK thread.
//
// The SDK's authentication request names the user and realm but not the challenge; the log
// listener hands every SIP stack log text to feed(), which files each WWW-Authenticate or
// Proxy-Authenticate challenge under the From user and the realm. At most eight challenges per
// pair are kept, oldest first.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class AuthChallengeTracker {
public:
    static constexpr int MaxPendingPerPair = 8;

    struct Pending {
        QString nonces; // the distinct non-empty nonces of one realm in one message, line-feed joined
        bool registration = false;
    };

    // Records the challenges of every SIP message in the log text.
    void feed(const QString &text);
    // The text cut at the start line of each SIP message; the first piece is what precedes the
    // first message (may be empty), the last the rest of the text.
    static QStringList splitMessages(const QString &text);
    void feedMessage(const QString &message);

    bool hasPending(const QString &user, const QString &realm) const;
    bool hasPendingRegistration(const QString &user, const QString &realm) const;
    // The oldest pending challenge of the pair, removed; wasRegistration gets its flag (false
    // when nothing is pending).
    QString takeChallenge(const QString &user, const QString &realm, bool *wasRegistration = nullptr);
    // The oldest pending REGISTER challenge of the pair, removed; empty when there is none.
    QString takeRegistrationChallenge(const QString &user, const QString &realm);
    void discardPending(const QString &user, const QString &realm);
    // Drops the user's pending REGISTER challenges of every realm; the other challenges stay.
    void discardPendingRegistrations(const QString &user);
    void reset();

private:
    using Pair = QPair<QString, QString>; // (user, realm), compared exactly
    QHash<Pair, QList<Pending>> m_pending;
};
