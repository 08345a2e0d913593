// A D-Bus session bus of the test's own, with a gnome-keyring on it when asked, for tests that
// need a keyring or a keychain outage (stopped or killed daemon) other tests must not see;
// test thread.
//
// Usable before the application object exists (it waits on its processes directly, without an
// event loop), so a test's main() can point the process at it before anything touches the
// session bus. The bus has no service folders: nothing is activated behind the test's back.
// Every process it started is stopped by its pid in stop() or the destructor.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    // False (with a warning) when the daemon did not start or gave no address.
    bool start();
    // Points this process's DBUS_SESSION_BUS_ADDRESS at the bus.
    void exportAddress() const;
    // An unlocked keyring serving the secrets name on the bus, with its own home folder.
    bool startKeyring();
    // start(), exportAddress() and startKeyring() in one: for tests whose keychain calls must
    // reach a keyring of their own.
    bool startWithKeyring();
    // SIGSTOP / SIGCONT of the keyring daemon: calls to it then wait without an answer.
    bool pauseKeyring();
    bool resumeKeyring();
    // Kills the keyring daemon; the bus stays, so calls are answered with an error.
    bool killKeyring();
    // Locks the keyring's default collection: reading or writing a secret then needs an unlock
    // prompt, which nothing on this bus can show.
    bool lockKeyring();
    // Unlocks the default collection again with the keyring's password, without a prompt, over
    // a connection of its own (the password is sent in a plain session on the private bus).
    bool unlockKeyring();
    void stop();

    QString address() const { return m_address; }
    // The test's environment with the bus address in place of the shared one.
    QProcessEnvironment environment() const;
    // The environment for a program the test starts: this bus, a home and XDG folders of its
    // own under home, and no test-instance id inherited from the test run.
    QProcessEnvironment programEnvironment(const QString &home) const;
    // The same for a program that opens the X display: the X keyboard library reads a reply
    // with strndup past its end by design of the reply layout, so ASan's strict string checks,
    // which would stop the program in the display connection, are off; so is the leak check
    // at its exit (see the definition).
    QProcessEnvironment displayProgramEnvironment(const QString &home) const;
    // dbus-send on the bus; its standard output, empty on failure.
    QByteArray send(const QStringList &arguments) const;

private:
    // The object path the keyring's "default" alias names, empty (with a warning) when none.
    QString defaultCollection() const;

    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_keyring;
    QString m_address;
};
