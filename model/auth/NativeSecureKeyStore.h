// The key store over QtKeychain, every job on the one keychain thread; the caller's thread
// waits in a local event loop (any thread with an event loop; no state of its own).
#pragma once

#include "SecureKeyStore.h"

class NativeSecureKeyStore : public SecureKeyStore {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr const char *kServiceName = "RururarEzov.desktop.storage";

    // timeoutMs: how long one call waits for the keychain before it gives up with Failed.
    explicit NativeSecureKeyStore(int timeoutMs = kDefaultTimeoutMs);

    ReadResult read(const QString &name) override;
    WriteStatus write(const QString &name, const QByteArray &value) override;
    Status remove(const QString &name) override;

private:
    int m_timeoutMs;
};
