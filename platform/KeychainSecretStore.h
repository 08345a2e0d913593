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
// secret service answers. An operation the service has not answered within the time-out ends
// with an error ("OS secret service did not answer"); its job keeps what it needs to report until
// it really ends (a late answer then changes nothing), or until the keychain thread's clean-up.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr int DefaultTimeoutMs = 30000;

    explicit KeychainSecretStore(const QString &serviceName, int timeoutMs = DefaultTimeoutMs);

    void read(const QString &key, Callback callback) override;
    void write(const QString &key, const QByteArray &data, Callback callback) override;
    void remove(const QString &key, Callback callback) override;

    // The result of a finished job: the fixed texts by QtKeychain error (data left empty).
    static SecretResult toResult(const QKeychain::Job &job);
    // The same from the error code alone.
    static SecretResult toResult(int errorCode);

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace quillet::platform
