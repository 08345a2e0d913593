// The asynchronous key-value store of secrets the platform clients read and keep tokens in;
// results come back on the thread that asked.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace quillet::platform {

struct SecretResult {
    bool ok = false;
    // The entry does not exist (ok is then false).
    bool notFound = false;
    // The secret read; empty for writes, removals and failures.
    QByteArray data;
    // A short English description of the failure; empty on success.
    QString errorText;
};

// Each call returns at once; its callback runs later, once, on the calling thread's event loop
// (never from inside the call). Callers hold a store through shared ownership.
class SecretStore {
public:
    using Callback = std::function<void(SecretResult)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString &key, Callback callback) = 0;
    virtual void write(const QString &key, const QByteArray &data, Callback callback) = 0;
    virtual void remove(const QString &key, Callback callback) = 0;
};

} // namespace quillet::platform
