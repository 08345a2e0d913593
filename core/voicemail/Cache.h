// The per-line file of the voicemail inbox, read and written through the host's hooks on a
// one-thread pool of its own; used from the GUI thread.
// PLACEHOLDER of the voicemail inbox: the file carries the bytes the inbox hands over, as they
// are; the inbox's state encoding (page, baseline, marks) comes with the inbox and replaces the
// byte payload behind the same hooks, paths and threads.
#pragma once

#include "CacheIo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

namespace VoicemailInbox {

class Cache : public QObject {
    Q_OBJECT

public:
    // ok is false when nothing was read: no key, no read hook, storage not ready, no file, or a
    // read that threw.
    using LoadCallback = std::function<void(const QByteArray &bytes, bool ok)>;

    Cache(QString directory, CacheIo io, QObject *parent = nullptr);
    ~Cache() override;

    // The key's file: the directory joined with "voicemail-inbox-<first 32 hex digits of the
    // SHA-256 of the key>.bin".
    QString pathFor(const QString &key) const;
    // Reads the key's file; the callback runs later on this object's thread, never inside load,
    // and not at all once this object is gone.
    void load(const QString &key, LoadCallback callback);
    // Writes the key's file on the worker; nothing without a key, a write hook or ready storage.
    void save(const QString &key, const QByteArray &bytes);
    // Blocks until the worker has no queued or running task.
    void waitForIdle();

private:
    QString m_directory;
    CacheIo m_io;
    QThreadPool m_pool;
};

} // namespace VoicemailInbox
