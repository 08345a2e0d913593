// Keeps the final SIP code and the connected flag of each outgoing call, one encrypted file per
// call named by a digest only; SDK thread, no lock.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

namespace CallHistory {

class SipStore {
public:
    struct Entry {
        int code = 0; // 0: no code
        bool connected = false;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // Returns the whole plain content of the file, or throws std::runtime_error.
    using ReadFunction = std::function<QByteArray(const QString &path)>;
    // Replaces the whole file atomically; false on failure.
    using WriteFunction = std::function<bool(const QString &path, const QByteArray &bytes)>;

    // Nothing is created on disk until the first save.
    SipStore(const QString &rootDirectory, ReadFunction read, WriteFunction write);

    // Lower-case hexadecimal SHA-256 of "<UTF-8 byte length of the URI>:<URI><call id>";
    // empty when either text is empty.
    static QString key(const QString &localUri, const QString &callId);

    // The stored entry, {0, false} without a file or for a forgotten call. Throws
    // std::runtime_error on a file of a bad form, a symbolic link on the path, or what the read
    // function throws.
    Entry get(const QString &localUri, const QString &callId) const;

    // Writes the entry and reads it back: true only when the same bytes come back.
    bool save(const QString &key, const Entry &entry);

    // Merges a final code (only 300 to 699 replace the stored one) and the connected flag (once
    // true it stays true) and writes only on change. A failed write keeps the merged entry
    // pending for the next put or reconcile. Never throws.
    bool put(const QString &localUri, const QString &callId, int code, bool connected);

    // Saves again the pending entries of live calls, forgets those of calls gone, and deletes the
    // store's files of calls not live; other files stay. Never throws; nothing is deleted
    // through a symbolic link.
    bool reconcile(const QSet<QString> &liveKeys);

    QString rootDirectory() const { return m_root; }

private:
    QString pathOf(const QString &key) const;

    QString m_root;
    ReadFunction m_read;
    WriteFunction m_write;
    // Calls found gone from the history in this run: never recorded again until a restart.
    QSet<QString> m_forgotten;
    QMap<QString, Entry> m_pending;
};

} // namespace CallHistory
