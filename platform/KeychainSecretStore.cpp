#include "KeychainSecretStore.h"

#include "model/auth/KeychainThread.h"

#include <qt6keychain/keychain.h>

namespace quillet::platform {

KeychainSecretStore::KeychainSecretStore(const QString &serviceName) : m_service(serviceName) {
}

void KeychainSecretStore::remove(const QString &key, QObject *context,
                                 std::function<void(SecretResult)> callback) const {
    const QString service = m_service;
    const QPointer<QObject> guarded = context;
    KeychainThread::post([service, key, guarded, callback = std::move(callback)] {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, job, [guarded, callback](QKeychain::Job *finished) {
            SecretResult result;
            result.ok = finished->error() == QKeychain::NoError;
            result.notFound = finished->error() == QKeychain::EntryNotFound;
            if (guarded)
                QMetaObject::invokeMethod(guarded.data(), [callback, result] { callback(result); }, Qt::QueuedConnection);
        });
        job->start();
    });
}

} // namespace quillet::platform
