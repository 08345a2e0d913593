// What the models need of the application object above them; the application registers itself
// at start. Any thread (each operation names its own).
#pragma once

#include <QString>
#include <atomic>
#include <memory>

namespace tavrel {
class Account;
}
class Notifier;

// The models depend downwards only: they reach the application object through this port, never
// through its class. Without a registered application (tests of the models alone) every
// answer is the neutral one: no refresh, no notifier, calls not blocked, no window.
class IApplicationPort {
public:
    virtual ~IApplicationPort() = default;

    // The registered application, or null. Any thread.
    static IApplicationPort *instance();
    // Registered by the application object when it is built, cleared when it goes.
    static void setInstance(IApplicationPort *port);

    // SDK thread. Whether the account may register again with its stored secret.
    virtual bool canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const = 0;
    // SDK thread. A secret was just stored in the keychain under the key (a sign-in commit
    // or self-test tells it for every line secret it stored).
    virtual void lineSecretRotated(const QString &key) = 0;
    // SDK thread. The desktop notifier; null until the UI has been built.
    virtual Notifier *getNotifier() const = 0;
    // Any thread. True while new calls are blocked until the application is updated.
    virtual bool newCallsBlocked() const = 0;
    // Any thread. Opens the call window on an auto-answered call, later in the GUI thread.
    virtual void showAutoAnsweredCall(const QString &callId) = 0;

private:
    static std::atomic<IApplicationPort *> s_instance;
};
