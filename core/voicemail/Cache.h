// The per-line state file of the voicemail inbox (page, baseline, pending marks), encoded as
// compact JSON and stored through the host's hooks on a one-thread pool of its own; used from
// the GUI thread.
#pragma once

#include "CacheIo.h"
#include "VoicemailInboxTypes.h"
#include "tool/paths/FileLocation.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

namespace VoicemailInbox {

// Exactly what is persisted of one line's inbox.
struct CacheState {
    Page page;
    bool baseline = false; // the first server page was taken as already known
    QSet<QString> known;
    QSet<QString> hidden;       // removed here; not shown
    QSet<QString> pendingHeard; // marked heard here, not yet confirmed
    QSet<QString> pendingDelete;
    QSet<QString> ackedHeard; // heard marks the server confirmed
};

// Sorted ascending; over MaxIds only the greatest MaxIds.
QJsonArray idsToJson(const QSet<QString> &ids);
// Non-empty strings, in order, duplicates collapsed, at most MaxIds.
QSet<QString> idsFromJson(const QJsonValue &value);

class Cache : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxEntries = 500;
    static constexpr int MaxIds = 2000;
    static constexpr int Format = 1;
    // ok is false when nothing usable was read: no key, no read hook, storage not ready, no
    // file, a read that threw, or bytes that do not decode.
    using LoadCallback = std::function<void(const CacheState &state, bool ok)>;

    // A directory asked for at use is asked at each load and save.
    Cache(FileLocation directory, CacheIo io, QObject *parent = nullptr);
    // Waits until every queued write reached the hook; load answers still in flight are dropped.
    ~Cache() override;

    // The directory joined with "voicemail-inbox-<first 32 hex digits of SHA-256(key)>.bin";
    // empty while the directory is not known.
    QString pathFor(const QString &key) const;
    // The callback runs later on this object's thread, never inside load, never once it is gone.
    void load(const QString &key, LoadCallback callback);
    // Coalescing: of several saves of one file before the worker takes them, the last is written.
    void save(const QString &key, const CacheState &state);
    void waitForIdle();

    static QByteArray serialize(const CacheState &state);
    static std::optional<CacheState> deserialize(const QByteArray &bytes);

private:
    void scheduleWrite();

    FileLocation m_directory;
    std::function<bool()> m_ready;
    std::function<QByteArray(const QString &)> m_read;
    std::function<bool(const QString &, const QByteArray &)> m_write;
    QThreadPool m_pool;
    QMutex m_pendingLock;
    QHash<QString, QByteArray> m_pendingWrites; // under m_pendingLock
    bool m_writeScheduled = false;              // under m_pendingLock
};

} // namespace VoicemailInbox
