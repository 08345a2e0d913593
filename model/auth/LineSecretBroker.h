// Decides, per SDK authentication request of a line, whether its stored secret may be served,
// the user must be asked, or nothing must happen; in memory only, SDK thread.
//
// A line is named by its key (lineSecretKeyId); a realm key is the line key, a line feed and
// the challenge's realm. The broker keeps a stored secret that the server keeps rejecting from
// being served again and again: at most twice per realm while it stays the same, and a supplied
// secret challenged again with the very same nonce is wiped from the store. During a call it
// never asks the user and serves at most twice per line, never twice for one challenge.
// Generations let a delayed wipe see that the line's credentials changed meanwhile.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>

class SecureKeyStore;

class LineSecretBroker {
public:
    // Never renumber: also the kind handed to the authentication port.
    enum class Kind { Password = 0, Ha1 = 1, AskUser = 2, Stop = 3 };

    struct Answer {
        Kind kind = Kind::AskUser;
        QString secret; // empty for AskUser and Stop
    };

    struct RefusalRound {
        QString nonce;
        int rounds = 0;
    };

    struct ServeBudget {
        Kind kind = Kind::AskUser;
        QString secret; // the exact secret last served for the realm
        int served = 0;
    };

    // A stored record: "pw:<password>" or "ha1:<digest>" (prefixes case-sensitive); anything
    // else, and a bare prefix, asks the user. Never answers Stop.
    static Answer parse(const QByteArray &record);

    // hasSecret: the SDK's data for the request already holds a password or digest. nonce: the
    // challenge's nonce(s), may be empty.
    Answer onAuthenticationRequested(const QString &lineKey, bool hasSecret, const QString &nonce, bool callActive,
                                     SecureKeyStore &store, const QString &realm);
    // The stored secret as an answer; AskUser when it cannot be read or parsed.
    Answer serveStored(const QString &lineKey, SecureKeyStore &store);
    // The stored secret within the realm's budget of two serves while it stays the same.
    Answer serveWithinCap(const QString &lineKey, SecureKeyStore &store, const QString &realm);

    // Whether the line may re-register with its stored secret now.
    bool canRefreshLine(const QString &lineKey) const;

    void onLineRegistered(const QString &lineKey);
    void onSecretRotated(const QString &lineKey);
    // Stores "pw:" + password (as typed) and clears the line's refusals; returns the store's
    // write status as an int, 1 (and no change) for an empty password.
    int onPasswordEntered(const QString &lineKey, const QString &password, SecureKeyStore &store);
    // Wipes the stored secret and refuses the line.
    void onRegistrationForbidden(const QString &lineKey, SecureKeyStore &store);

    quint64 credentialGeneration(const QString &lineKey) const;
    bool forbiddenWipeStillCurrent(const QString &lineKey, quint64 generation) const;

    void forgetServeBudgets(const QString &lineKey);
    void bumpGeneration(const QString &lineKey);

private:
    static QString realmKey(const QString &lineKey, const QString &realm);
    bool refused(const QString &lineKey, const QString &realm) const;
    // Forgets the line's rounds and budgets and refuses it until new credentials come.
    void refuseLine(const QString &lineKey);

    QSet<QString> m_suppliedLines;
    QSet<QString> m_refusals; // line keys and realm keys
    QHash<QString, RefusalRound> m_refusalRounds;
    QHash<QString, ServeBudget> m_serveBudgets; // by realm key
    QHash<QString, quint64> m_generations;
    QHash<QString, int> m_callServes;
    QHash<QString, QSet<QString>> m_callNonces;
};
