// Line secrets in the keychain: the key of a line, and the bulk moves of secrets into and out
// of the store (legacy migration, sign-in commit, orphan removal); stateless, SDK thread.
//
// A line's secret is stored under lineSecretKeyId(user, domain) as a record of UTF-8 bytes:
// "pw:" followed by the password, or "ha1:" followed by the HA1 digest (legacy migration only).
// The SDK configuration never holds it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class SecureKeyStore;

// One legacy SDK authentication section "auth_info_<index>" to move into the keychain.
struct LegacyAuthSection {
    int index = -1; // n of the section "auth_info_<n>", 0 to 63
    QString username;
    QString domain;
    QString password; // may be empty
    QString ha1;      // may be empty
};

struct LineIdentity {
    QString username;
    QString domain;
};

// One secret to store after a sign-in.
struct CommitLine {
    QString keyId;
    QByteArray record;
    QString username; // named in unstoredUsers when the write fails
};

struct LineSecretCommit {
    QStringList writtenKeys;   // keys whose record the store accepted
    QStringList unstoredUsers; // users whose write was refused or failed
    bool allWritten = false;
};

// "line-secret/<user>@<domain>", filled in one pass (a "%2" inside the user name stays as it
// is); no trimming or case folding. Callers check that both parts are non-empty.
QString lineSecretKeyId(const QString &username, const QString &domain);

// The record of a password: "pw:" + UTF-8 of the password, kept as typed (blanks included).
QByteArray passwordRecord(const QString &password);

// Writes each usable section's record under its line key and returns the indices of the
// sections whose secret is now safely in the store, in input order. A write that answered
// Failed counts only when the entry reads back with exactly the same bytes.
QList<int> migrateLegacyCredentials(const QList<LegacyAuthSection> &sections, SecureKeyStore &store);

// Writes every non-empty record (no read-back). onAllWritten runs, and allWritten is set, only
// when no write was refused or failed, so what it retires survives any failed write.
LineSecretCommit commitLineSecrets(const QList<CommitLine> &lines, SecureKeyStore &store,
                                   const std::function<void()> &onAllWritten);

// Removes the key of every removed identity that no remaining identity shares (exact,
// case-sensitive), each key once; returns the keys it asked the store to remove, in input order,
// whatever the store answered.
QStringList forgetOrphanedLineSecrets(const QList<LineIdentity> &removed, const QList<LineIdentity> &remaining,
                                      SecureKeyStore &store);
