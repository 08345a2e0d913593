// A D-Bus session bus and an unlocked gnome-keyring of the test's own, for keychain outages
// (stopped or killed daemon) that must not disturb the keyring other tests share; test thread.
//
// start() must run before the process first touches the session bus: it points
// DBUS_SESSION_BUS_ADDRESS at the private bus. The bus has no service folders, so a missing
// keyring is never activated again behind the test's back. Every process it started is stopped
// by its pid in stop() or the destructor.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();

    // False (with a warning naming the step) when the bus or the keyring cannot be started.
    bool start();
    // SIGSTOP / SIGCONT of the keyring daemon: calls to it then wait without an answer.
    bool pauseDaemon();
    bool resumeDaemon();
    // Kills the keyring daemon; the bus stays, so calls are answered with an error.
    bool killDaemon();
    // Stops the keyring, then the bus; from then on SIGTERM is ignored (see the .cpp).
    void stop();

private:
    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    bool m_paused = false;
};
