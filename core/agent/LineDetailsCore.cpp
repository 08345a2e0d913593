#include "LineDetailsCore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

LineDetailsCore::LineDetailsCore(HttpLineDetailsSource *source, const Options &options, QObject *parent)
    : QObject(parent), m_source(source), m_options(options) {
}

QString LineDetailsCore::cacheKey(const QString &identity) {
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void LineDetailsCore::setDetails(const QVariantMap &details) {
    if (details == m_details)
        return;
    m_details = details;
    emit detailsChanged();
}

void LineDetailsCore::setIdentity(const QString &identity) {
    if (identity == m_identity)
        return;
    m_identity = identity;
    ++m_generation;
    setDetails({});
    loadCache();
    emit identityChanged();
}

void LineDetailsCore::refresh() {
    if (m_identity.isEmpty() || !m_source)
        return;
    const quint64 generation = m_generation;
    const QPointer<LineDetailsCore> self = this;
    m_source->fetch([self, generation](bool ok, const QJsonObject &details) {
        // What is shown stays when a fetch fails; an answer for an earlier line is dropped.
        if (!ok || !self || generation != self->m_generation)
            return;
        self->setDetails(details.toVariantMap());
        self->saveCache();
    });
}

void LineDetailsCore::loadCache() {
    if (m_options.cachePath.isEmpty() || m_identity.isEmpty())
        return;
    QFile file(m_options.cachePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject cache = QJsonDocument::fromJson(file.readAll()).object();
    if (cache.value(u"identity"_s).toString() == cacheKey(m_identity))
        setDetails(cache.value(u"details"_s).toObject().toVariantMap());
}

void LineDetailsCore::saveCache() {
    if (m_options.cachePath.isEmpty() || m_identity.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_options.cachePath).path());
    QSaveFile file(m_options.cachePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << u"[LineDetailsCore]: cache not saved: %1"_s.arg(file.errorString());
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QJsonObject cache{{u"details"_s, QJsonObject::fromVariantMap(m_details)},
                            {u"identity"_s, cacheKey(m_identity)}};
    file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning().noquote() << u"[LineDetailsCore]: cache not saved: %1"_s.arg(file.errorString());
}
