// The role cache of PhoneRoleClient: "phone-role.json", the last proven role and features.
#include "PhoneRoleClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {

PhoneRole roleFromCacheText(const QString &text) {
    const QString role = text.trimmed().toLower();
    if (role == u"team_lead"_s || role == u"team-lead"_s)
        return PhoneRole::TeamLead;
    if (role == u"supervisor"_s)
        return PhoneRole::Supervisor;
    return PhoneRole::Agent;
}

// Creates the folder and its missing parents; those it creates are owner-only.
bool makeOwnerOnlyPath(const QString &path) {
    QStringList missing;
    QString probe = QDir(path).absolutePath();
    while (!QFileInfo::exists(probe)) {
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).absolutePath();
        if (parent == probe)
            break;
        probe = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    for (const QString &created : missing)
        ::chmod(QFile::encodeName(created).constData(), S_IRWXU);
    return true;
}

} // namespace

QString PhoneRoleClient::cacheFilePath() const {
    const QString folder = m_cacheDirectory.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                               : m_cacheDirectory;
    return folder.isEmpty() ? QString() : folder + QLatin1String(kCacheFileName);
}

void PhoneRoleClient::loadCachedRole() {
    QFile file(cacheFilePath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject cache = document.object();
    const PhoneRole role = roleFromCacheText(cache.value(u"role"_s).toString());
    PhoneRoleFeaturesData features;
    const QJsonValue granted = cache.value(u"features"_s);
    if (granted.isObject()) {
        const QJsonObject flags = granted.toObject();
        features = {flags.value(u"listen"_s).toBool(false), flags.value(u"whisper"_s).toBool(false),
                    flags.value(u"barge"_s).toBool(false), flags.value(u"agentPanel"_s).toBool(false)};
    }
    m_roleUser = cache.value(u"user"_s).toString();
    applyRole(role, features);
}

void PhoneRoleClient::writeCache() {
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeOwnerOnlyPath(folder))
        return;
    const RoleFeatures &granted = *m_features;
    const QJsonObject cache{{u"user"_s, m_roleUser},
                            {u"role"_s, role()},
                            {u"features"_s, QJsonObject{{u"listen"_s, granted.listen()},
                                                        {u"whisper"_s, granted.whisper()},
                                                        {u"barge"_s, granted.barge()},
                                                        {u"agentPanel"_s, granted.agentPanel()}}},
                            {u"savedAt"_s, double(QDateTime::currentMSecsSinceEpoch())}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The temporary that replaces the file is owner-only before anything is written into it.
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
    file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace quillet::platform
