// The SecretStore over the OS secret service: every job runs on the shared keychain thread and
// its result is posted back to the thread that asked.
#pragma once

#include "SecretStore.h"

#include <QString>

namespace QKeychain {
class Job;
}

namespace quillet::platform {

// Secrets are raw bytes under one service name; no plain-text fallback is ever used when no
// secret service answers. A service that never answers leaves the callback uncalled; the
// keychain thread's clean-up then releases it with what the operation held.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString &serviceName);

    void read(const QString &key, Callback callback) override;
    void write(const QString &key, const QByteArray &data, Callback callback) override;
    void remove(const QString &key, Callback callback) override;

    // The result of a finished job: the fixed texts by QtKeychain error (data left empty).
    static SecretResult toResult(const QKeychain::Job &job);
    // The same from the error code alone.
    static SecretResult toResult(int errorCode);

private:
    QString m_service;
};

} // namespace quillet::platform
