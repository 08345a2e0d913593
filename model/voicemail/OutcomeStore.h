// One encrypted JSON journal per voicemail drop: its steps in order and its outcome, with the
// account and the SIP Call-ID kept only as SHA-256 digests; SDK thread.
#pragma once

#include "DropJournalPort.h"
#include "Scope.h"
#include "StorageIo.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Voicemail {

class OutcomeStore : public DropJournalPort {
public:
    // root: the journal folder; kept absolute and cleaned, no file touched.
    OutcomeStore(const QString &root, StorageIo io);

    // Creates the journal of a new drop, or confirms an existing one with the same values.
    bool bind(const QString &token, const Scope &scope, const QString &recordingId, const QString &callId);
    bool append(const QString &token, DropEvent event) override;
    // Deletes every journal of the call; its later events are accepted and dropped.
    bool removeCall(const QString &callId);
    // Keeps journals of active drops and of calls still in the history (closing open ones as
    // "unknown"), deletes the rest and stale staging copies.
    bool reconcile(const QSet<QString> &callKeysInHistory, const QSet<QString> &activeTokens);
    // The outcome of the drop made into the call ("voicemail_dropped", "failed", "interrupted",
    // "unknown", or empty while the drop is open); nothing when no drop was made into it or its
    // journal cannot be read. The journals are listed once, then followed by bind and removal.
    std::optional<QString> outcomeOfCall(const QString &callId) const;

    // Lower-case hex SHA-256 of the UTF-8 bytes; empty for an empty text.
    static QString callKey(const QString &text);
    // A UUID in canonical lower-case form without braces.
    static bool uuid(const QString &text);
    // Seconds since 1970 written as "created" and "updated"; replaceable for tests.
    void setClock(std::function<qint64()> nowSeconds) { m_now = std::move(nowSeconds); }

private:
    QString path(const QString &token) const;
    bool safe(const QString &path) const;
    void requireReadyAndSafeRoot() const;
    QJsonObject get(const QString &token) const;
    void save(const QString &token, const QJsonObject &journal);
    void removeFile(const QString &path) const;

    const QString m_root;
    StorageIo m_io;
    QSet<QString> m_removedTokens;
    QSet<QString> m_removedCalls;
    // Call key -> journal token, listed on the first look-up; reset when journals go.
    mutable std::optional<QHash<QString, QString>> m_tokensByCall;
    std::function<qint64()> m_now;
};

} // namespace Voicemail
