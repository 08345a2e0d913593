/*
 * Writes a role and its features as compact JSON to the client's own cache file, has the client
 * load it, then removes the file and compares the role shown.
 */
#include "TestRole.h"

#include "platform/PhoneRoleClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

bool TestRole::show(QObject *client, const QString &role, const QVariantMap &features) {
    auto *roleClient = qobject_cast<quillet::platform::PhoneRoleClient *>(client);
    if (!roleClient)
        return false;
    QFile file(roleClient->cacheFilePath());
    if (file.fileName().isEmpty() || !QDir().mkpath(QFileInfo(file.fileName()).absolutePath()))
        return false;
    const QJsonObject cache{{QStringLiteral("role"), role},
                            {QStringLiteral("features"), QJsonObject::fromVariantMap(features)}};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact)) <= 0)
        return false;
    // Closing flushes the buffered JSON, so a reader of the path finds the whole text.
    file.close();
    roleClient->loadCachedRole();
    file.remove();
    return roleClient->role() == role;
}
