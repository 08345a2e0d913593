// Keeps the final SIP code and the connected flag of each outgoing call, one file per call; SDK thread.
// Minimal implementation of the call-history service the core owner relies on; the
// call-history issue owns it and may extend it (reading back, listing).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

namespace CallHistory {

class SipStore {
public:
    using ReadFunction = std::function<QByteArray(const QString &path)>;
    // Writes the whole file atomically; false on failure.
    using WriteFunction = std::function<bool(const QString &path, const QByteArray &bytes)>;

    SipStore(const QString &rootDirectory, ReadFunction read, WriteFunction write);

    // Lower-case hexadecimal SHA-256 of "<UTF-8 byte length of the URI>:<URI><call id>";
    // empty when either text is empty.
    static QString key(const QString &localUri, const QString &callId);

    // Records a final code (only 300 to 699 replace the stored one) and the connected flag
    // (once true it stays true). The file is written only when the entry changed. False when
    // the key is empty or the write fails.
    bool put(const QString &localUri, const QString &callId, int sipCode, bool connected);

    // Deletes every entry file whose key is not live; other files are left alone. False when
    // a deletion fails (the next call tries again).
    bool reconcile(const QSet<QString> &liveKeys);

    QString rootDirectory() const { return m_root; }

private:
    struct Entry {
        int code = 0;
        bool connected = false;
    };
    Entry load(const QString &key);
    QString pathOf(const QString &key) const;

    QString m_root;
    ReadFunction m_read;
    WriteFunction m_write;
    QHash<QString, Entry> m_entries;
};

} // namespace CallHistory
