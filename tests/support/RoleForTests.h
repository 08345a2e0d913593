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
#include <QPointer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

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
    // The store always answers, with the secret service's result or with its own time-out's
    // error: the wait is for that answer. What the answer writes is shared with it, so an
    // answer that came after the wait was given up (a test ended by its watchdog) writes into
    // memory that still lives, never into this function's frame.
    struct Answer {
        bool given = false;
        bool written = false;
        QString error;
    };
    const auto answer = std::make_shared<Answer>();
    {
        QEventLoop loop;
        const QPointer<QEventLoop> waiting = &loop;
        quillet::platform::KeychainSecretStore(QStringLiteral("RururarEzov.desktop.storage"))
            .write(key, "pw:" + password, [answer, waiting](const quillet::platform::SecretResult &result) {
                answer->given = true;
                answer->written = result.ok;
                answer->error = result.errorText;
                if (waiting)
                    waiting->quit();
            });
        QTimer::singleShot(quillet::platform::KeychainSecretStore::DefaultTimeoutMs + 10000, &loop, &QEventLoop::quit);
        if (!answer->given)
            loop.exec();
    }
    if (!answer->written) {
        qWarning().noquote() << "The line secret was not stored:" << (answer->given ? answer->error : QStringLiteral("no answer from the store"));
        return false;
    }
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
