/*
 * Maps a call to a digest-named JSON file and keeps three states in step: the file on disk, the
 * merged entries whose write was not confirmed, and the keys given up for this run. put reads the
 * file through get, merges on top of the pending entry if there is one, and writes through save;
 * reconcile later retries what is pending and removes the files of calls that are gone. Encryption
 * is left to the two functions handed to the constructor.
 */
#include "SipStore.h"

#include "tool/paths/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace CallHistory {

namespace {
constexpr int kFirstFinalCode = 300;
constexpr int kLastFinalCode = 699;
constexpr qsizetype kMaxOutcomeFileBytes = 1024;
constexpr int kOutcomeFormatVersion = 1;

// Refuses a path with a symbolic link on it, up to the root: a link planted in the store's
// place could make the store read or delete files elsewhere.
void safePath(const QString &path) {
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        if (QFileInfo(current).isSymLink())
            throw std::runtime_error("Unsafe history metadata path");
        const QString parent = QFileInfo(current).absolutePath();
        // The root is its own parent, which ends the walk: /a/b, /a, /, done.
        if (parent == current)
            return;
        current = parent;
    }
}

// An entry with code 486 that never connected becomes {"code":486,"connected":false,"version":1}.
QByteArray serialiseOutcome(const SipStore::Entry &entry) {
    // Written by hand to keep the member order fixed: code, connected, version.
    return "{\"code\":" + QByteArray::number(entry.code) +
           ",\"connected\":" + (entry.connected ? "true" : "false") +
           ",\"version\":" + QByteArray::number(kOutcomeFormatVersion) + "}";
}

SipStore::Entry parseOutcome(const QByteArray &bytes) {
    // Tested before parsing, so an oversized file never reaches the JSON parser.
    if (bytes.size() > kMaxOutcomeFileBytes)
        throw std::runtime_error("Invalid history outcome metadata");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("Invalid history outcome metadata");
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(u"version"_s);
    if (!version.isDouble() || version.toDouble() != kOutcomeFormatVersion)
        throw std::runtime_error("Invalid history outcome metadata");
    // Only the version is strict: a missing or mistyped code reads as 0, a missing or mistyped
    // flag as false.
    return {object.value(u"code"_s).toInt(), object.value(u"connected"_s).toBool()};
}

const QRegularExpression &storeFileName() {
    // Accepts the digest with or without the .privacy-new suffix, so reconcile also clears files
    // left under that name.
    static const QRegularExpression kName(u"^[a-f0-9]{64}\\.json(?:\\.privacy-new)?$"_s);
    return kName;
}
} // namespace

SipStore::SipStore(const QString &rootDirectory, ReadFunction read, WriteFunction write)
    : m_root(QDir::cleanPath(QDir(rootDirectory).absolutePath())), m_read(std::move(read)), m_write(std::move(write)) {}

QString SipStore::key(const QString &localUri, const QString &callId) {
    if (localUri.isEmpty() || callId.isEmpty())
        return {};
    const QByteArray uri = localUri.toUtf8();
    // The length in front keeps pairs apart that would join to the same text: "ab" with "c" gives
    // 2:abc, "a" with "bc" gives 1:abc.
    const QByteArray material = QByteArray::number(uri.size()) + ':' + uri + callId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex());
}

QString SipStore::pathOf(const QString &key) const {
    return m_root + u'/' + key + u".json"_s;
}

SipStore::Entry SipStore::get(const QString &localUri, const QString &callId) const {
    const QString k = key(localUri, callId);
    // A forgotten call reads as empty even if its file could not be deleted.
    if (k.isEmpty() || m_forgotten.contains(k))
        return {};
    const QString path = pathOf(k);
    safePath(path);
    if (!QFileInfo::exists(path))
        return {};
    if (!m_read)
        throw std::runtime_error("Secure storage unavailable");
    return parseOutcome(m_read(path));
}

bool SipStore::save(const QString &key, const Entry &entry) {
    const QString path = pathOf(key);
    safePath(path);
    safePath(path + u".privacy-new"_s);
    if (!Paths::makePrivateDirectory(m_root))
        return false;
    const QByteArray bytes = serialiseOutcome(entry);
    if (!m_write || !m_read)
        return false;
    m_write(path, bytes);
    // The write's own answer does not decide: only what can be read back counts.
    return m_read(path) == bytes;
}

bool SipStore::put(const QString &localUri, const QString &callId, int code, bool connected) {
    const QString k = key(localUri, callId);
    if (k.isEmpty() || m_forgotten.contains(k))
        return false;
    try {
        const Entry stored = get(localUri, callId);
        const auto pending = m_pending.constFind(k);
        // A pending entry already contains earlier merges that were not confirmed on disk, so it
        // takes precedence over the file as the base.
        const Entry previous = pending != m_pending.constEnd() ? *pending : stored;
        Entry merged;
        // With {486, false} as the base, code 200 and connected true give {486, true}: 200 is
        // outside the range, so the old code stays.
        merged.code = code >= kFirstFinalCode && code <= kLastFinalCode ? code : previous.code;
        merged.connected = connected || previous.connected;
        // A pending entry forces a write even when nothing changed, because its last save was not
        // confirmed.
        if (merged == stored && pending == m_pending.constEnd())
            return true;
        // Queued before the write, so the entry survives both a false result and an exception from
        // save.
        m_pending.insert(k, merged);
        if (!save(k, merged))
            return false;
        m_pending.remove(k);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool SipStore::reconcile(const QSet<QString> &liveKeys) {
    try {
        // A link on the root's path throws to the outer catch: no pending entry is saved and no
        // file deleted.
        safePath(m_root);
        bool ok = true;
        // A copy of the keys, because the loop removes entries from the map.
        const QStringList pendingKeys = m_pending.keys();
        for (const QString &k : pendingKeys) {
            if (!liveKeys.contains(k)) {
                // From here on put refuses this key, so a late result cannot bring the file back.
                m_forgotten.insert(k);
                m_pending.remove(k);
                continue;
            }
            // Caught for each entry, so one failure stops neither the other retries nor the
            // clean-up below.
            try {
                if (save(k, m_pending.value(k)))
                    m_pending.remove(k);
                else
                    ok = false;
            } catch (const std::exception &) {
                ok = false;
            }
        }
        const QDir root(m_root);
        const QStringList names = root.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Unsorted);
        for (const QString &name : names) {
            if (!storeFileName().match(name).hasMatch())
                continue;
            // The first 64 characters are the digest, the same key for both name forms.
            const QString k = name.left(64);
            if (liveKeys.contains(k))
                continue;
            m_forgotten.insert(k);
            const QString path = root.absoluteFilePath(name);
            // A link here throws and ends the pass with false; files not yet reached wait for the
            // next call.
            safePath(path);
            if (!QFile::remove(path))
                ok = false;
        }
        return ok;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace CallHistory
