// Removal of the platform's keychain entries of one service, on the keychain thread; results
// come back to the caller's thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace quillet::platform {

struct SecretResult {
    bool ok = false;
    bool notFound = false;
};

// PLACEHOLDER of the platform client's secret store: only removal, which sign-out needs; the
// reads and writes come with the platform client.
class KeychainSecretStore {
public:
    explicit KeychainSecretStore(const QString &serviceName);

    // Deletes the entry on the keychain thread; the callback runs later in the thread of the
    // context object (dropped once the context is gone).
    void remove(const QString &key, QObject *context, std::function<void(SecretResult)> callback) const;

private:
    QString m_service;
};

} // namespace quillet::platform
