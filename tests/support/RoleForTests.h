// The application's role and platform session as a test reaches them: a session by the real
// role proof against a simulator, or a role alone through the role cache; test thread.
#pragma once

#include "app/App.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTimer>

namespace RoleForTests {

inline quillet::platform::PhoneRoleClient *roleClient() {
    App *app = App::getInstance();
    return app ? app->getRoleClient() : nullptr;
}

// Shows a role ("agent", "team_lead", "supervisor") with its features (the cache's flags:
// "listen", "whisper", "barge", "agentPanel"), as the next start would from the cache; no
// session comes with it.
inline bool showRole(const QString &role, const QJsonObject &features) {
    auto *client = roleClient();
    if (!client)
        return false;
    QFile file(client->cacheFilePath());
    const QJsonObject cache{{QStringLiteral("role"), role}, {QStringLiteral("features"), features}};
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact)) <= 0)
        return false;
    file.close();
    client->loadCachedRole();
    file.remove();
    return client->role() == role;
}
inline bool showRole(const QString &role, bool listen = false) {
    return showRole(role, QJsonObject{{QStringLiteral("listen"), listen}});
}

// Stores the line secret of user@domain where the sign-in keeps it, hands the simulator's CA
// to the role client only, and proves the line; true once the session is open. The platform
// must be the one the role client's base URL names (TestPlatformOrigin for the application's).
inline bool proveSession(quillet::platform::PhoneRoleClient *client, const QList<QSslCertificate> &authority,
                         const QString &user, const QByteArray &password,
                         const QString &domain = QStringLiteral("example.org")) {
    if (!client)
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authority);
    client->setSslConfiguration(tls);
    const QString key = QStringLiteral("line-secret/%1@%2").arg(user, domain);
    bool written = false;
    {
        QEventLoop loop;
        quillet::platform::KeychainSecretStore(QStringLiteral("RururarEzov.desktop.storage"))
            .write(key, "pw:" + password, [&](const quillet::platform::SecretResult &result) {
                written = result.ok;
                loop.quit();
            });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!written)
        return false;
    client->detectRole(user, key);
    QEventLoop loop;
    QObject::connect(client, &quillet::platform::PhoneRoleClient::detectingChanged, &loop, [&] {
        if (!client->detecting())
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (client->detecting())
        loop.exec();
    return !client->sessionToken().isEmpty();
}

// The same for the application's role client.
inline bool proveSession(const QList<QSslCertificate> &authority, const QString &user, const QByteArray &password,
                         const QString &domain = QStringLiteral("example.org")) {
    return proveSession(roleClient(), authority, user, password, domain);
}

} // namespace RoleForTests
