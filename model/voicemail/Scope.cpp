/*
 * Tells whether the three names of a scope are well formed and hashes them into one key. Their
 * order in the array is part of the key, so swapping two would change it.
 */
#include "Scope.h"

#include "Policy.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace Voicemail {

bool Scope::valid() const {
    return Policy::identifier(accountKey) && Policy::identifier(organizationId) && Policy::identifier(campaignId);
}

QString Scope::key() const {
    if (!valid())
        return {};
    const QByteArray text =
        QJsonDocument(QJsonArray{accountKey, organizationId, campaignId}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace Voicemail
