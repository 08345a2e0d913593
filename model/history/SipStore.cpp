#include "SipStore.h"

#include "tool/paths/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace CallHistory {

namespace {
constexpr int kFirstFinalCode = 300;
constexpr int kLastFinalCode = 699;
} // namespace

SipStore::SipStore(const QString &rootDirectory, ReadFunction read, WriteFunction write)
    : m_root(QDir::cleanPath(QDir(rootDirectory).absolutePath())), m_read(std::move(read)), m_write(std::move(write)) {}

QString SipStore::key(const QString &localUri, const QString &callId) {
    if (localUri.isEmpty() || callId.isEmpty())
        return {};
    const QByteArray uri = localUri.toUtf8();
    const QByteArray material = QByteArray::number(uri.size()) + ':' + uri + callId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex());
}

QString SipStore::pathOf(const QString &key) const {
    return m_root + u'/' + key + u".json"_s;
}

SipStore::Entry SipStore::load(const QString &key) {
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return *it;
    Entry entry;
    const QString path = pathOf(key);
    if (m_read && QFileInfo::exists(path)) {
        try {
            const QJsonObject object = QJsonDocument::fromJson(m_read(path)).object();
            entry.code = object.value(u"code"_s).toInt();
            entry.connected = object.value(u"connected"_s).toBool();
        } catch (const std::exception &) {
            // An unreadable file counts as no entry: the next write replaces it.
        }
    }
    m_entries.insert(key, entry);
    return entry;
}

bool SipStore::put(const QString &localUri, const QString &callId, int sipCode, bool connected) {
    const QString k = key(localUri, callId);
    if (k.isEmpty())
        return false;
    const Entry before = load(k);
    Entry after = before;
    if (sipCode >= kFirstFinalCode && sipCode <= kLastFinalCode)
        after.code = sipCode;
    after.connected = before.connected || connected;
    if (after.code == before.code && after.connected == before.connected)
        return true;
    if (!Paths::makePrivateDirectory(m_root) || !m_write)
        return false;
    QJsonObject object{{u"code"_s, after.code}, {u"connected"_s, after.connected}};
    if (!m_write(pathOf(k), QJsonDocument(object).toJson(QJsonDocument::Compact)))
        return false;
    m_entries.insert(k, after);
    return true;
}

bool SipStore::reconcile(const QSet<QString> &liveKeys) {
    static const QRegularExpression kEntryName(u"^([0-9a-f]{64})\\.json(\\.privacy-new)?$"_s);
    bool ok = true;
    const QStringList names = QDir(m_root).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const auto match = kEntryName.match(name);
        if (!match.hasMatch())
            continue;
        const QString k = match.captured(1);
        if (liveKeys.contains(k))
            continue;
        if (QFile::remove(m_root + u'/' + name))
            m_entries.remove(k);
        else
            ok = false;
    }
    return ok;
}

} // namespace CallHistory
