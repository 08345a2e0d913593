#include "KeychainSecretStore.h"

#include "model/auth/KeychainThread.h"

#include <QObject>
#include <QPointer>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {

template <typename JobType>
void runKeychainJob(const QString &service, const QString &key, const QByteArray *data,
                    SecretStore::Callback callback) {
    // Made on the calling thread without a parent, so the result is delivered there.
    auto *context = new QObject();
    const QPointer<QObject> guarded = context;
    const bool withData = data != nullptr;
    const QByteArray bytes = data ? *data : QByteArray();
    KeychainThread::post([service, key, withData, bytes, guarded, callback = std::move(callback)]() mutable {
        auto *job = new JobType(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        if constexpr (std::is_same_v<JobType, QKeychain::WritePasswordJob>) {
            if (withData)
                job->setBinaryData(bytes);
        }
        QObject::connect(job, &QKeychain::Job::finished, job, [guarded, callback](QKeychain::Job *finished) {
            SecretResult result = KeychainSecretStore::toResult(*finished);
            if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
                if (result.ok)
                    result.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
            }
            if (!guarded)
                return;
            QMetaObject::invokeMethod(guarded.data(), [guarded, callback, result] {
                if (guarded)
                    guarded->deleteLater();
                callback(result);
            }, Qt::QueuedConnection);
        });
        job->start();
    });
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &serviceName) : m_service(serviceName) {
}

void KeychainSecretStore::read(const QString &key, Callback callback) {
    runKeychainJob<QKeychain::ReadPasswordJob>(m_service, key, nullptr, std::move(callback));
}

void KeychainSecretStore::write(const QString &key, const QByteArray &data, Callback callback) {
    runKeychainJob<QKeychain::WritePasswordJob>(m_service, key, &data, std::move(callback));
}

void KeychainSecretStore::remove(const QString &key, Callback callback) {
    runKeychainJob<QKeychain::DeletePasswordJob>(m_service, key, nullptr, std::move(callback));
}

SecretResult KeychainSecretStore::toResult(const QKeychain::Job &job) {
    return toResult(int(job.error()));
}

SecretResult KeychainSecretStore::toResult(int errorCode) {
    SecretResult result;
    switch (errorCode) {
    case QKeychain::NoError:
        result.ok = true;
        break;
    case QKeychain::EntryNotFound:
        result.notFound = true;
        result.errorText = u"secret not found"_s;
        break;
    case QKeychain::NoBackendAvailable:
        result.errorText = u"no OS secret service available"_s;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        result.errorText = u"access to the OS secret service denied"_s;
        break;
    default:
        result.errorText = u"OS secret service error"_s;
        break;
    }
    return result;
}

} // namespace quillet::platform
