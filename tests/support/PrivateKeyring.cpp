/*
 * Runs a throwaway dbus-daemon and, on it, a gnome-keyring-daemon whose home, data, config and
 * runtime folders all lie in one temporary directory. start() brings up the bus first, because its
 * printed address goes into both this process's environment and the keyring's. The pause, resume
 * and kill methods then act on the keyring process alone, and stop() takes down whatever is left.
 */
#include "PrivateKeyring.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {
// With unix:dir= the daemon picks its own socket name inside the folder put in for %1, so the
// address is known only once the daemon prints it.
const QString kBusConfig = uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s;

// Ends the process and drops its QProcess; a null pointer counts as already stopped. A process
// that ignores SIGTERM gets SIGKILL after 10 s, so the call can last about 20 s.
bool stopProcess(std::unique_ptr<QProcess> &process) {
    if (!process)
        return true;
    if (process->state() != QProcess::NotRunning) {
        ::kill(pid_t(process->processId()), SIGCONT);
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    process.reset();
    return true;
}
} // namespace

PrivateKeyring::PrivateKeyring() = default;

PrivateKeyring::~PrivateKeyring() {
    stop();
}

bool PrivateKeyring::start() {
    if (!m_root.isValid())
        return false;
    const QString root = m_root.path();
    for (const QString &dir : {u"/home"_s, u"/data"_s, u"/config"_s, u"/runtime"_s, u"/bus"_s})
        QDir().mkpath(root + dir);
    // A runtime directory has to be open to its owner alone (mode 0700).
    QFile::setPermissions(root + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile config(root + u"/bus.conf"_s);
    if (!config.open(QIODevice::WriteOnly) || config.write(kBusConfig.arg(root + u"/bus"_s).toUtf8()) < 0)
        return false;
    // Closing flushes the buffered text to disk before dbus-daemon reads it.
    config.close();

    m_bus = std::make_unique<QProcess>();
    m_bus->start(u"dbus-daemon"_s, {u"--config-file=%1"_s.arg(config.fileName()), u"--nofork"_s, u"--print-address"_s});
    // The printed address line doubles as the sign that the bus is listening.
    if (!m_bus->waitForStarted() || !QTest::qWaitFor([this] { return m_bus->canReadLine(); }, 20000)) {
        qWarning() << "PrivateKeyring: dbus-daemon did not start";
        return false;
    }
    const QString address = QString::fromUtf8(m_bus->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
    env.insert(u"HOME"_s, root + u"/home"_s);
    env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
    // An inherited value would refer to the keyring of the surrounding session.
    env.remove(u"GNOME_KEYRING_CONTROL"_s);
    m_keyring = std::make_unique<QProcess>();
    m_keyring->setProcessEnvironment(env);
    m_keyring->start(u"gnome-keyring-daemon"_s,
                     {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!m_keyring->waitForStarted()) {
        qWarning() << "PrivateKeyring: gnome-keyring-daemon did not start";
        return false;
    }
    m_keyring->write("private-keyring");
    // With --unlock the daemon reads the password from its standard input up to the end of the
    // input, so the channel must be closed.
    m_keyring->closeWriteChannel();
    // Ready once it owns the secrets name on the private bus.
    QProcess probe;
    // Each try runs dbus-send anew and asks the bus itself who owns the name, so the question
    // needs no answer from the keyring.
    const bool owned = QTest::qWaitFor(
        [&] {
            probe.setProcessEnvironment(env);
            probe.start(u"dbus-send"_s, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.DBus"_s,
                                         u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.NameHasOwner"_s,
                                         u"string:org.freedesktop.secrets"_s});
            probe.waitForFinished(5000);
            return probe.readAllStandardOutput().contains("boolean true");
        },
        20000);
    if (!owned)
        qWarning() << "PrivateKeyring: the keyring did not take its bus name";
    return owned;
}

bool PrivateKeyring::pauseDaemon() {
    if (!m_keyring || m_keyring->state() != QProcess::Running)
        return false;
    m_paused = ::kill(pid_t(m_keyring->processId()), SIGSTOP) == 0;
    return m_paused;
}

bool PrivateKeyring::resumeDaemon() {
    if (!m_keyring || m_keyring->state() != QProcess::Running)
        return false;
    m_paused = false;
    return ::kill(pid_t(m_keyring->processId()), SIGCONT) == 0;
}

// Once this has run, m_keyring is null, so pauseDaemon() and resumeDaemon() return false and
// stop() has just the bus left to end.
bool PrivateKeyring::killDaemon() {
    if (!m_keyring)
        return false;
    ::kill(pid_t(m_keyring->processId()), SIGCONT);
    m_keyring->kill();
    const bool gone = m_keyring->waitForFinished(10000);
    m_keyring.reset();
    return gone;
}

// Can run twice, as when a test calls it before the destructor does: both pointers are null by
// then and nothing more is stopped.
void PrivateKeyring::stop() {
    stopProcess(m_keyring);
    if (m_bus) {
        // GLib's shared session connection (used by the keychain backend) raises SIGTERM in
        // its own thread when its bus goes away. The test is over once the bus is stopped.
        std::signal(SIGTERM, SIG_IGN);
    }
    stopProcess(m_bus);
}
