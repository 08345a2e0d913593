/*
 * Turns a token's second part into a JSON object by mapping base64url to plain base64; text that
 * fails to parse gives an empty object.
 */
#include "tool/text/JwtPayload.h"

#include <QJsonDocument>

namespace JwtPayload {

QJsonObject decode(const QString &token) {
    const QStringList parts = token.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return QJsonObject();
    QString payload = parts.at(1);
    payload.replace(u'-', u'+').replace(u'_', u'/');
    // A payload of 10 characters gets two "=".
    while (payload.size() % 4 != 0)
        payload += u'=';
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromBase64(payload.toLatin1()));
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace JwtPayload
