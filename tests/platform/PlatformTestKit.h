// What the platform client tests share: the simulator started on its demo world, its TLS trust
// handed to a client, a line secret stored and waiting for a secret-store call, and the captured
// log every test checks for leaked secrets; test thread.
#pragma once

#include "platform/SecretStore.h"
#include "sim/PlatformSim.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QStringList>
#include <QTimer>

namespace PlatformTestKit {

// The default configuration with the simulator's throw-away CA added: trusted by this client
// only, never put into the process's default.
inline QSslConfiguration trusting(const sim::PlatformSim &platform) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(platform.caCertificates());
    return configuration;
}

// Runs one store call and waits (event loop, at most timeoutMs) for its result.
inline quillet::platform::SecretResult await(
    const std::function<void(quillet::platform::SecretStore::Callback)> &call, int timeoutMs = 20000) {
    quillet::platform::SecretResult outcome;
    outcome.errorText = QStringLiteral("no answer");
    QEventLoop loop;
    bool answered = false;
    call([&](quillet::platform::SecretResult result) {
        outcome = result;
        answered = true;
        loop.quit();
    });
    if (!answered) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return outcome;
}

// Every message of the process from install() on, category and text, so a test can show that
// none of the secrets it used was written anywhere.
class CapturedLog {
public:
    static void install() {
        QMutexLocker lock(&mutex());
        if (!previous())
            previous() = qInstallMessageHandler(&CapturedLog::handle);
    }
    static bool contains(const QByteArray &secret) {
        if (secret.isEmpty())
            return false;
        QMutexLocker lock(&mutex());
        const QString text = QString::fromUtf8(secret);
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }
    static QStringList linesOf(const QString &category) {
        QMutexLocker lock(&mutex());
        QStringList out;
        for (const QString &line : lines())
            if (line.startsWith(category + u' '))
                out << line.mid(category.size() + 1);
        return out;
    }
    static void clear() {
        QMutexLocker lock(&mutex());
        lines().clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        {
            QMutexLocker lock(&mutex());
            lines() << QString::fromLatin1(context.category ? context.category : "default") + u' ' + message;
        }
        if (previous())
            previous()(type, context, message);
    }
    static QMutex &mutex() {
        static QMutex m;
        return m;
    }
    static QStringList &lines() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous() {
        static QtMessageHandler h = nullptr;
        return h;
    }
};

// The captured log in place, then the simulator started on its demo world, as every platform
// test begins. False, with the simulator's reason in *error, when it could not start.
inline bool startDemoPlatform(sim::PlatformSim &platform, QString *error) {
    CapturedLog::install();
    platform.loadDemo();
    if (platform.start())
        return true;
    *error = platform.errorString();
    return false;
}

// Writes a demo user's line secret under the key as sign-in keeps it, and waits for the store.
inline quillet::platform::SecretResult storeLineSecret(quillet::platform::SecretStore &store, const QString &key,
                                                       sim::PlatformSim &platform, const QString &user) {
    return await([&](quillet::platform::SecretStore::Callback done) {
        store.write(key, "pw:" + platform.world().findUser(user)->password, done);
    });
}

} // namespace PlatformTestKit
