/*
 * Stores one JSON state file per key through the host's hooks, with all hook reads and writes run
 * one after another on a single worker thread. save encodes on the caller's thread, parks the
 * bytes by path and queues a task only if none is waiting to take them. load reads and decodes on
 * the worker, then posts the answer back to this object's thread.
 */
#include "Cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

QJsonArray idsToJson(const QSet<QString> &ids) {
    // QSet has no fixed order, so sorting makes equal sets encode alike and decides which ids
    // survive the limit: of 2003 ids the 3 lowest are dropped.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end()); // UTF-16 code units, case-sensitive
    if (sorted.size() > Cache::MaxIds)
        sorted = sorted.mid(sorted.size() - Cache::MaxIds);
    return QJsonArray::fromStringList(sorted);
}

QSet<QString> idsFromJson(const QJsonValue &value) {
    QSet<QString> ids;
    if (!value.isArray())
        return ids;
    for (const QJsonValue &element : value.toArray()) {
        // The limit counts the distinct ids kept, so duplicates and skipped elements do not use it
        // up.
        if (ids.size() >= Cache::MaxIds)
            break;
        if (element.isString() && !element.toString().isEmpty())
            ids.insert(element.toString());
    }
    return ids;
}

Cache::Cache(FileLocation directory, CacheIo io, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_ready(std::move(io.ready)), m_read(std::move(io.read)),
      m_write(std::move(io.write)) {
    // With one thread, older bytes cannot overtake newer ones for the same file, and a load called
    // after a save reads what that save wrote.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(30000);
}

// The wait must happen here and not in the pool's own destructor: queued tasks use m_pendingLock
// and m_pendingWrites, which are declared after the pool and so are destroyed before it.
Cache::~Cache() {
    // Every save made before reaches the write hook: no state is lost to our exit.
    m_pool.waitForDone();
}

QString Cache::pathFor(const QString &key) const {
    const QString directory = m_directory.path();
    if (directory.isEmpty())
        return QString();
    // Hashing gives a name of fixed length without path separators, whatever characters the key
    // holds.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(directory).filePath(u"voicemail-inbox-%1.bin"_s.arg(QString::fromLatin1(digest.left(32))));
}

QByteArray Cache::serialize(const CacheState &state) {
    Page page = state.page;
    if (page.entries.size() > MaxEntries)
        page.entries = page.entries.mid(0, MaxEntries);
    // QJsonObject keeps its members sorted by key: the written order is ascending.
    const QJsonObject object{{u"format"_s, Format},
                             {u"page"_s, pageToJson(page)},
                             {u"baseline"_s, state.baseline},
                             {u"known"_s, idsToJson(state.known)},
                             {u"hidden"_s, idsToJson(state.hidden)},
                             {u"pendingHeard"_s, idsToJson(state.pendingHeard)},
                             {u"pendingDelete"_s, idsToJson(state.pendingDelete)},
                             {u"ackedHeard"_s, idsToJson(state.ackedHeard)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CacheState> Cache::deserialize(const QByteArray &bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(u"format"_s);
    // A string "1" or a fraction such as 1.5 is refused, not converted.
    if (!format.isDouble() || format.toDouble() != double(Format))
        return std::nullopt;
    CacheState state;
    state.page = pageFromJson(object.value(u"page"_s).toObject());
    // A valid page is required, while the other members are optional: a missing baseline reads as
    // false and a missing id list as empty.
    if (!state.page.valid)
        return std::nullopt;
    if (state.page.entries.size() > MaxEntries)
        state.page.entries = state.page.entries.mid(0, MaxEntries);
    state.baseline = object.value(u"baseline"_s).toBool(false);
    state.known = idsFromJson(object.value(u"known"_s));
    state.hidden = idsFromJson(object.value(u"hidden"_s));
    state.pendingHeard = idsFromJson(object.value(u"pendingHeard"_s));
    state.pendingDelete = idsFromJson(object.value(u"pendingDelete"_s));
    state.ackedHeard = idsFromJson(object.value(u"ackedHeard"_s));
    return state;
}

void Cache::load(const QString &key, LoadCallback callback) {
    if (!callback)
        return;
    const QPointer<Cache> self = this;
    const auto deliver = [self, callback](const CacheState &state, bool ok) {
        if (!self)
            return;
        // Queued to this object: dropped when it is gone before the call runs.
        QMetaObject::invokeMethod(
            self.data(), [callback, state, ok] { callback(state, ok); }, Qt::QueuedConnection);
    };
    const QString path = key.isEmpty() || !m_read || (m_ready && !m_ready()) ? QString() : pathFor(key);
    if (path.isEmpty()) {
        deliver(CacheState(), false);
        return;
    }
    // The task gets its own copy of the hook and so reads no member from the worker thread.
    const auto read = m_read;
    m_pool.start([path, read, deliver] {
        if (!QFileInfo::exists(path)) {
            deliver(CacheState(), false);
            return;
        }
        // An exception must not leave a pool task, so a hook that throws becomes a failed load.
        try {
            const std::optional<CacheState> state = deserialize(read(path));
            deliver(state.value_or(CacheState()), state.has_value());
        } catch (...) {
            deliver(CacheState(), false);
        }
    });
}

void Cache::save(const QString &key, const CacheState &state) {
    if (key.isEmpty() || !m_write || (m_ready && !m_ready()))
        return;
    const QString path = pathFor(key);
    if (path.isEmpty())
        return;
    // Encoded before locking, so the worker holds finished bytes that later changes to the
    // caller's state cannot reach, and the lock is held only briefly.
    const QByteArray bytes = serialize(state);
    {
        QMutexLocker lock(&m_pendingLock);
        // Three saves of one file before the worker runs give one task and one write, with the
        // third save's bytes; saves of other files join the same task.
        m_pendingWrites.insert(path, bytes);
        if (m_writeScheduled)
            return; // the queued task picks these bytes up
        m_writeScheduled = true;
    }
    scheduleWrite();
}

void Cache::scheduleWrite() {
    const auto write = m_write;
    m_pool.start([this, write] {
        QHash<QString, QByteArray> taken;
        {
            // The map is taken and the flag cleared under one lock, so a concurrent save either
            // joins this batch or queues a new task. Clearing the flag later would leave bytes
            // saved in between with no task to write them.
            QMutexLocker lock(&m_pendingLock);
            taken.swap(m_pendingWrites);
            m_writeScheduled = false;
        }
        // Owner-only: the folder names lines' files, whose contents are encrypted by the hook.
        constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
            const QString directory = QFileInfo(it.key()).absolutePath();
            // Missing parents are made with default permissions; only the last folder is created
            // owner-only.
            if (!QFileInfo::exists(directory) && QDir().mkpath(QFileInfo(directory).absolutePath()))
                QDir().mkdir(directory, ownerOnly);
            // Covers a folder that existed before and may have wider permissions.
            QFile::setPermissions(directory, ownerOnly);
            // Caught per file, so a throw for one does not keep the rest of the batch from being
            // written.
            try {
                if (write)
                    write(it.key(), it.value());
            } catch (...) {
            }
        }
    });
}

void Cache::waitForIdle() {
    // A load's callback may still be waiting in the event queue when this returns.
    m_pool.waitForDone();
}

} // namespace VoicemailInbox
