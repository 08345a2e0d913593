#include "NativeSecureKeyStore.h"

#include "KeychainThread.h"

#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Shared by the waiting caller and the job: a job that outlives a timed-out caller writes here,
// never into freed memory. A job that never reports leaves OtherError.
struct Outcome {
    int error = QKeychain::OtherError;
    QByteArray data;
};

template <typename Job>
KeychainThread::Job keychainJob(const QString &name, const std::shared_ptr<Outcome> &outcome,
                                std::function<void(Job *)> prepare = {}) {
    return [name, outcome, prepare](const std::function<void()> &done) {
        auto *job = new Job(QString::fromLatin1(NativeSecureKeyStore::kServiceName));
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(name);
        if (prepare)
            prepare(job);
        QObject::connect(job, &QKeychain::Job::finished, job, [outcome, done](QKeychain::Job *finished) {
            outcome->error = finished->error();
            if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                outcome->data = reader->binaryData();
            done();
        });
        job->start();
    };
}

bool refusal(int error) {
    return error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied ||
           error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

} // namespace

NativeSecureKeyStore::NativeSecureKeyStore(int timeoutMs) : m_timeoutMs(timeoutMs) {
}

SecureKeyStore::ReadResult NativeSecureKeyStore::read(const QString &name) {
    auto outcome = std::make_shared<Outcome>();
    if (!KeychainThread::runBlocking(keychainJob<QKeychain::ReadPasswordJob>(name, outcome), m_timeoutMs))
        return {Failed, {}};
    // The job has reported, so it no longer writes the outcome.
    switch (outcome->error) {
    case QKeychain::NoError:
        // Moved, not copied: the caller then holds the only copy and can zero-fill it.
        return {Ok, std::exchange(outcome->data, QByteArray())};
    case QKeychain::EntryNotFound:
        return {NotFound, {}};
    default:
        return {Failed, {}};
    }
}

SecureKeyStore::WriteStatus NativeSecureKeyStore::write(const QString &name, const QByteArray &value) {
    auto outcome = std::make_shared<Outcome>();
    const auto job = keychainJob<QKeychain::WritePasswordJob>(
        name, outcome, [value](QKeychain::WritePasswordJob *writer) { writer->setBinaryData(value); });
    if (!KeychainThread::runBlocking(job, m_timeoutMs))
        return WriteStatus::Failed;
    if (outcome->error == QKeychain::NoError)
        return WriteStatus::Written;
    return refusal(outcome->error) ? WriteStatus::Refused : WriteStatus::Failed;
}

SecureKeyStore::Status NativeSecureKeyStore::remove(const QString &name) {
    auto outcome = std::make_shared<Outcome>();
    if (!KeychainThread::runBlocking(keychainJob<QKeychain::DeletePasswordJob>(name, outcome), m_timeoutMs))
        return Failed;
    switch (outcome->error) {
    case QKeychain::NoError:
        return Ok;
    case QKeychain::EntryNotFound:
        return NotFound;
    default:
        return Failed;
    }
}
