// Whole-file reads and atomic writes of the pending outcomes, plain or through the profile's
// encrypted file operations; GUI thread.
#pragma once

#include "tool/paths/FileLocation.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The file is the queue's record of what was acknowledged: a write either replaces it whole or
// leaves it as it was, and a temporary a killed write left behind is never read as the queue.
// A write holds the folder's lock (flock on the folder itself, let go by the kernel however the
// writer's process ends) from before its temporary exists until the temporary is gone, so that
// a start beside it, in this process or another, never takes a live write's temporary for a
// killed one's.
class OutcomeStorage {
public:
    // Empty hooks mean a plain file. With hooks, read returns the whole plain content of an
    // encrypted file and may throw when the file is not one; write replaces the file whole
    // (owner-only) and answers false on failure. ready says the hooks may be used now.
    struct Hooks {
        std::function<bool()> ready;
        std::function<QByteArray(const QString &path)> read;
        std::function<bool(const QString &path, const QByteArray &bytes)> write;
    };
    enum class ReadKind { Missing, Plain, Encrypted, Unreadable };
    struct ReadResult {
        ReadKind kind = ReadKind::Missing;
        QByteArray content;
    };
    // Called at the named moments of a plain write ("temporary-written": the new content is
    // whole and synced beside the file, not yet in its place); lets a test stop there.
    using Checkpoint = std::function<void(const char *label)>;

    OutcomeStorage(FileLocation location, Hooks hooks, Checkpoint checkpoint = {});

    // The file's path: the one settle() fixed, before that the location's answer now. Empty
    // for a fixed empty location: no file, the queue lives in memory.
    QString path() const { return m_settled ? m_path : m_location.path(); }
    bool encrypted() const { return bool(m_hooks.write); }
    // The hooks may be used now, and a location asked for at use has an answer.
    bool ready() const;
    // Fixes the path to the location's answer now: every later read and write goes there, as
    // the file must not move under a queue that read it. Called when the queue loads.
    void settle();

    // The file as it is: missing, plain text, decrypted content, or a file that could be
    // opened neither way.
    ReadResult read() const;
    // Makes the folder (owner-only) and replaces the file whole: through the encrypted write
    // when there are hooks, else a synced temporary renamed over it.
    bool write(const QByteArray &content) const;
    // Removes what a killed write left in the folder: exactly the temporaries of this file's
    // writers, never another file, and none while a live write holds the folder's lock. False
    // when they were left for that writer.
    bool removeLeftoverTemporaries() const;
    // Makes the file and its folder owner-only, whoever made them.
    void restrictToOwner() const;
    // Moves a file that cannot be read aside, owner-only and unchanged, so that it is neither
    // read as the queue nor overwritten; the new name is returned, empty on failure.
    QString moveAside() const;

private:
    bool writePlain(const QString &file, const QByteArray &content) const;

    FileLocation m_location;
    bool m_settled = false;
    QString m_path; // once settled
    Hooks m_hooks;
    Checkpoint m_checkpoint;
};
