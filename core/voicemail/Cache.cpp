#include "Cache.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

Cache::Cache(QString directory, CacheIo io, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)), m_io(std::move(io)) {
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(30000);
}

Cache::~Cache() {
    // A write in progress finishes: a file is never left half-written by our exit.
    m_pool.waitForDone();
}

QString Cache::pathFor(const QString &key) const {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_directory).filePath(u"voicemail-inbox-%1.bin"_s.arg(QString::fromLatin1(digest.left(32))));
}

void Cache::load(const QString &key, LoadCallback callback) {
    if (!callback)
        return;
    const QPointer<Cache> self = this;
    const auto deliver = [self, callback](const QByteArray &bytes, bool ok) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [callback, bytes, ok] { callback(bytes, ok); }, Qt::QueuedConnection);
    };
    if (key.isEmpty() || !m_io.read || (m_io.ready && !m_io.ready())) {
        deliver(QByteArray(), false);
        return;
    }
    const QString path = pathFor(key);
    const auto read = m_io.read;
    m_pool.start([path, read, deliver] {
        if (!QFileInfo::exists(path)) {
            deliver(QByteArray(), false);
            return;
        }
        try {
            deliver(read(path), true);
        } catch (...) {
            deliver(QByteArray(), false);
        }
    });
}

void Cache::save(const QString &key, const QByteArray &bytes) {
    if (key.isEmpty() || !m_io.write || (m_io.ready && !m_io.ready()))
        return;
    const QString path = pathFor(key);
    const QString directory = m_directory;
    const auto write = m_io.write;
    m_pool.start([path, directory, bytes, write] {
        QDir().mkpath(directory);
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        bool written = false;
        try {
            written = write(path, bytes);
        } catch (...) {
        }
        if (!written)
            qWarning().noquote() << u"[VoicemailInbox::Cache] the inbox file could not be written"_s;
    });
}

void Cache::waitForIdle() {
    m_pool.waitForDone();
}

} // namespace VoicemailInbox
