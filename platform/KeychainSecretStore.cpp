#include "KeychainSecretStore.h"

#include "model/auth/KeychainThread.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {

// One operation's way back to the thread that asked: the context object there, and the
// callback. It goes with whatever holds it last, the job function still queued or the job that
// runs it; one that never delivered frees its context then, so an operation the secret service
// never answers holds nothing beyond the keychain thread's clean-up (which deletes the jobs
// still waiting with the thread's worker). The first result wins: the job's, or the time-out's
// on the asking thread; the other then changes nothing.
class Delivery {
public:
    // The context is made on the calling thread without a parent, so the result is delivered there.
    explicit Delivery(SecretStore::Callback callback) : m_context(new QObject()), m_callback(std::move(callback)) {}

    // Ends the operation with an error after timeoutMs on the asking thread, unless its job
    // reported first. The timer lives with the context, so a delivered result cancels it.
    static void armTimeout(const std::shared_ptr<Delivery> &delivery, int timeoutMs) {
        const std::weak_ptr<Delivery> weak = delivery;
        QTimer::singleShot(timeoutMs, delivery->m_context, [weak] {
            if (const auto alive = weak.lock()) {
                SecretResult result;
                result.errorText = u"OS secret service did not answer"_s;
                alive->deliver(result);
            }
        });
    }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;
    ~Delivery() {
        if (m_delivered)
            return;
        if (m_context->thread() == QThread::currentThread())
            delete m_context;
        else
            m_context->deleteLater();
    }

    // Posts the result to the asking thread, once (from the keychain thread or the asking
    // one); the context goes there after the callback, and the callback with what it holds.
    void deliver(const SecretResult &result) {
        if (m_delivered.exchange(true))
            return;
        QMetaObject::invokeMethod(m_context, [context = m_context, callback = std::move(m_callback), result] {
            context->deleteLater();
            callback(result);
        }, Qt::QueuedConnection);
    }

private:
    QObject *m_context; // deleted by the delivered result, else by this
    SecretStore::Callback m_callback;
    std::atomic<bool> m_delivered{false};
};

template <typename JobType>
void runKeychainJob(const QString &service, const QString &key, const QByteArray *data, int timeoutMs,
                    SecretStore::Callback callback) {
    auto delivery = std::make_shared<Delivery>(std::move(callback));
    Delivery::armTimeout(delivery, timeoutMs);
    const std::optional<QByteArray> bytes = data ? std::optional<QByteArray>(*data) : std::nullopt;
    KeychainThread::post([service, key, bytes, delivery]() mutable {
        // A child of the keychain thread's worker: a job still waiting when the thread is
        // cleaned up is deleted with the worker, and its delivery with it.
        auto *job = new JobType(service, KeychainThread::currentWorker());
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        if constexpr (std::is_same_v<JobType, QKeychain::WritePasswordJob>) {
            if (bytes)
                job->setBinaryData(*bytes);
        }
        QObject::connect(job, &QKeychain::Job::finished, job, [delivery](QKeychain::Job *finished) {
            SecretResult result = KeychainSecretStore::toResult(*finished);
            if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
                if (result.ok)
                    result.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
            }
            delivery->deliver(result);
        });
        job->start();
    });
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &serviceName, int timeoutMs)
    : m_service(serviceName), m_timeoutMs(timeoutMs) {
}

void KeychainSecretStore::read(const QString &key, Callback callback) {
    runKeychainJob<QKeychain::ReadPasswordJob>(m_service, key, nullptr, m_timeoutMs, std::move(callback));
}

void KeychainSecretStore::write(const QString &key, const QByteArray &data, Callback callback) {
    runKeychainJob<QKeychain::WritePasswordJob>(m_service, key, &data, m_timeoutMs, std::move(callback));
}

void KeychainSecretStore::remove(const QString &key, Callback callback) {
    runKeychainJob<QKeychain::DeletePasswordJob>(m_service, key, nullptr, m_timeoutMs, std::move(callback));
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
