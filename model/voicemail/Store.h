// The drop messages of every campaign scope on disk: five slots, a manifest, pins and recovery; SDK thread.
#pragma once

#include "Policy.h"
#include "Scope.h"
#include "StorageIo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Voicemail {

struct Recording {
    int32_t slot = 0;       // 1..5
    QString id;             // canonical lower-case UUID without braces
    int32_t durationMs = 0; // 1..60000
    bool operator==(const Recording &) const = default;
};

class Store {
public:
    struct Manifest {
        QList<Recording> entries; // at most 5, distinct slots and ids
        QString selected;         // empty or the id of one entry
    };
    // An absolute file path that recovery keeps on disk while any copy of the handle exists.
    using Pin = std::shared_ptr<const QString>;

    // Stores the root (made absolute and cleaned) and the hooks; touches no file.
    Store(const QString &root, StorageIo io);
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    QList<Recording> list(const Scope &scope);
    QString selected(const Scope &scope);
    bool select(const Scope &scope, const Policy &policy, const QString &id);
    bool remove(const Scope &scope, const Policy &policy, const QString &id);
    Pin pin(const Scope &scope, const Policy &policy, const QString &id);
    bool import(const Scope &scope, const Policy &policy, const QByteArray &wav, int slot);
    // Path for a new recording's staging file, pinned for the handle's lifetime so that the recovery
    // of a finished drop's scope cannot delete a recording that runs meanwhile. Creates no file.
    Pin stagingPath(const Scope &scope);
    bool recover(const Scope &scope);
    bool recoverAll();

    QString error() const;
    QString root() const { return m_root; }

    // Drop-message duration in ms with the 60-second limit; 0 when refused.
    static int32_t wavDuration(const QByteArray &wav);
    // A finished microphone recording as an accepted drop message; empty when impossible.
    static QByteArray recordingWav(const QByteArray &wav);
    // A recording id: a non-nil UUID written in canonical lower-case form without braces.
    static bool isRecordingId(const QString &id);

private:
    QString directory(const QString &key) const;
    QString directory(const Scope &scope) const;
    bool safe(const QString &path) const;
    void requireSafe(const QString &path) const;
    void requireReady() const;
    Manifest loadKey(const QString &key) const;
    Manifest load(const Scope &scope) const;
    void save(const Scope &scope, const Manifest &manifest);
    void writeVerified(const QString &path, const QByteArray &bytes);
    QByteArray readFile(const QString &path) const;
    void makeDirectory(const QString &path) const;
    bool pinned(const QString &path) const;
    Pin pinPath(const QString &path);
    void recoverKey(const QString &key);
    void fail();

    const QString m_root;
    StorageIo m_io;
    mutable std::mutex m_mutex;
    QString m_error;
    QHash<QString, std::weak_ptr<const QString>> m_pins;
};

} // namespace Voicemail
