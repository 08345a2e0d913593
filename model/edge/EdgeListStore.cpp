/*
 * Keeps the edge list in force and replaces it only with one that has passed its check. Loading
 * takes the built-in list first and then lets the cache replace it; a refresh verifies a download
 * against the current version, stores it and signals the outcome. A rejected list leaves the
 * current one untouched.
 */
#include "EdgeListStore.h"

#include "IEdgeListFetcher.h"
#include "StrictBase64.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

EdgeListStore::EdgeListStore(const QString &builtinPath, const QString &cachePath, IEdgeListFetcher *fetcher,
                             QObject *parent)
    : QObject(parent), m_builtinPath(builtinPath), m_cachePath(cachePath), m_fetcher(fetcher) {
}

bool EdgeListStore::load() {
    QFile builtin(m_builtinPath);
    // The built-in file is only parsed, with no signature check, unlike the cache and the
    // downloads.
    if (builtin.open(QIODevice::ReadOnly)) {
        ParsedEdgeList parsed = parseEdgeListJson(builtin.readAll());
        if (parsed.ok)
            m_current = std::move(parsed);
        else
            qWarning("Edge list: built-in list rejected: %s", qUtf8Printable(parsed.error));
    }
    QFile cache(m_cachePath);
    if (!m_cachePath.isEmpty() && cache.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(cache.readAll()).object();
        // Damaged JSON or Base64 ends up as an empty document and goes through the same
        // verification as any other cache content.
        const QByteArray document =
            StrictBase64::decode(object.value(u"document"_s).toString().toLatin1()).value_or(QByteArray());
        const QByteArray signature = object.value(u"signature"_s).toString().toLatin1();
        // The built-in list must be loaded by now, because its version is what the cache is
        // measured against.
        EdgeListTrust::Verified verified = EdgeListTrust::verify(document, signature, m_current.version);
        if (verified.ok)
            m_current = std::move(verified.list);
        else
            qWarning("Edge list: cached list rejected: %s", qUtf8Printable(verified.error));
    }
    return m_current.ok;
}

void EdgeListStore::refreshNow() {
    if (!m_fetcher || m_refreshing)
        return;
    m_refreshing = true;
    // The answer may come after the store is destroyed; the guarded pointer then turns the
    // callback into nothing.
    QPointer<EdgeListStore> self(this);
    m_fetcher->fetch([self](bool ok, QByteArray document, QByteArray signature) {
        if (!self)
            return;
        // Cleared before any signal, so a handler can ask for the next refresh straight away.
        self->m_refreshing = false;
        if (!ok) {
            emit self->refreshRejected(QString::fromLatin1(FetchFailed));
            return;
        }
        const EdgeListTrust::Verified verified = EdgeListTrust::verify(document, signature, self->m_current.version);
        if (verified.ok) {
            self->applyVerified(verified, signature);
            return;
        }
        qWarning("Edge list: remote list rejected: %s", qUtf8Printable(verified.error));
        emit self->refreshRejected(verified.error);
    });
}

void EdgeListStore::applyVerified(const EdgeListTrust::Verified &verified, const QByteArray &signatureText) {
    // Nothing is verified here, so callers must pass only a result whose ok is true. The list
    // takes effect even if writing the cache fails.
    m_current = verified.list;
    if (!m_cachePath.isEmpty()) {
        // QSaveFile replaces the cache only on commit, so a failed write leaves the previous file
        // in place.
        QSaveFile file(m_cachePath);
        if (file.open(QIODevice::WriteOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The document is kept as Base64 of its exact bytes, since the signature is checked
            // against them again at the next load.
            const QJsonObject object{{u"document"_s, QString::fromLatin1(verified.document.toBase64())},
                                     {u"signature"_s, QString::fromLatin1(signatureText)}};
            file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
            if (!file.commit())
                qWarning("Edge list: could not persist the verified list: %s", qUtf8Printable(file.errorString()));
        }
    }
    emit refreshApplied(m_current.version);
    emit edgeListChanged();
}
