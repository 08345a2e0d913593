/*
 * Runs a dbus-daemon and, on request, a gnome-keyring-daemon as child processes, and drives the
 * keyring over that bus. The address read from the daemon's output is the shared state: send(),
 * environment(), exportAddress() and unlockKeyring() use it, so start() has to succeed before
 * them. startKeyring() comes next, then the calls that pause, lock, unlock or kill the keyring.
 * The socket, the configuration and the keyring's folders lie under one temporary directory.
 * stop() goes the other way, keyring before bus.
 */
#include "PrivateSessionBus.h"

#include "tests/support/ProcessStop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {
// %1 is the directory where the daemon makes a socket under a name it picks itself, which is why
// start() has to read the address back.
const QString BusConfig = uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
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

// Generous: the machine may be loaded; nothing here is a timing check.
constexpr int StartMs = 30000;
// The keyring's password, handed to the daemon on its standard input.
constexpr char KeyringPassword[] = "private-keyring";
const QString SecretsName = u"org.freedesktop.secrets"_s;
const QString SecretsPath = u"/org/freedesktop/secrets"_s;

// Leaves the pointer null, so a second stop() finds nothing to do; the null test covers a process
// that was never started.
void stopProcess(std::unique_ptr<QProcess> &process) {
    if (process)
        stopProcess(*process);
    process.reset();
}
} // namespace

PrivateSessionBus::PrivateSessionBus() = default;

// m_root is the first member and so is destroyed last: the daemons have ended before their folders
// are removed.
PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

bool PrivateSessionBus::start() {
    if (!m_root.isValid())
        return false;
    const QString socketDir = m_root.path() + u"/bus"_s;
    QDir().mkpath(socketDir);
    QFile config(m_root.path() + u"/bus.conf"_s);
    if (!config.open(QIODevice::WriteOnly) || config.write(BusConfig.arg(socketDir).toUtf8()) < 0)
        return false;
    // Closing flushes Qt's buffer to the file, which the daemon reads as soon as it starts.
    config.close();
    m_daemon = std::make_unique<QProcess>();
    // Has to come before start(): it installs a modifier that runs in the child between fork and
    // exec.
    endWithStartingThread(*m_daemon);
    // --nofork keeps the daemon our direct child, so the pid QProcess knows is the one to signal.
    m_daemon->start(u"dbus-daemon"_s, {u"--config-file=%1"_s.arg(config.fileName()), u"--nofork"_s, u"--print-address"_s});
    if (!m_daemon->waitForStarted(StartMs)) {
        qWarning() << "PrivateSessionBus: dbus-daemon did not start";
        return false;
    }
    const QDeadlineTimer deadline(StartMs);
    // Waits for a whole line, since one read may bring only part of the address. Without an event
    // loop, output arrives only inside waitForReadyRead().
    while (!m_daemon->canReadLine() && !deadline.hasExpired())
        m_daemon->waitForReadyRead(100);
    // The trailing newline must go, or it would become part of the address in every environment
    // built from it.
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
    if (m_address.isEmpty())
        qWarning() << "PrivateSessionBus: dbus-daemon gave no address";
    return !m_address.isEmpty();
}

void PrivateSessionBus::exportAddress() const {
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

// Puts the private address in the child's environment, so it works whether or not exportAddress()
// was called. --print-reply makes dbus-send wait for the answer and print it as text, which the
// callers here search. A failed start, a timeout and a non-zero exit all give an empty array.
QByteArray PrivateSessionBus::send(const QStringList &arguments) const {
    QProcess probe;
    probe.setProcessEnvironment(environment());
    probe.start(u"dbus-send"_s, QStringList{u"--session"_s, u"--print-reply"_s} + arguments);
    if (!probe.waitForFinished(StartMs) || probe.exitCode() != 0)
        return QByteArray();
    return probe.readAllStandardOutput();
}

// Starts the daemon in folders of its own, passes the password and polls the bus until the secrets
// name has an owner. Launch, write and poll may each take up to StartMs.
bool PrivateSessionBus::startKeyring() {
    const QString root = m_root.path();
    for (const QString &dir : {u"/home"_s, u"/data"_s, u"/config"_s, u"/runtime"_s})
        QDir().mkpath(root + dir);
    // Mode 0700: the XDG base directory specification wants the runtime folder open to its owner
    // alone.
    QFile::setPermissions(root + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environment();
    env.insert(u"HOME"_s, root + u"/home"_s);
    env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
    // An inherited value would point at the keyring daemon of the user's own session.
    env.remove(u"GNOME_KEYRING_CONTROL"_s);
    m_keyring = std::make_unique<QProcess>();
    m_keyring->setProcessEnvironment(env);
    endWithStartingThread(*m_keyring);
    // --foreground again keeps the daemon a direct child, which pausing and killing by pid rely
    // on; --unlock makes it take the password from standard input.
    m_keyring->start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!m_keyring->waitForStarted(StartMs)) {
        qWarning() << "PrivateSessionBus: gnome-keyring-daemon did not start";
        return false;
    }
    // Without an event loop the password only leaves when waited for.
    m_keyring->write(KeyringPassword);
    m_keyring->waitForBytesWritten(StartMs);
    // Closing the pipe tells the daemon that the password is complete; no newline is sent after
    // it.
    m_keyring->closeWriteChannel();
    const QDeadlineTimer deadline(StartMs);
    while (!deadline.hasExpired()) {
        // The question goes to the bus itself, which can answer before the keyring is ready. Each
        // try is a new dbus-send process.
        if (send({u"--dest=org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.NameHasOwner"_s,
                  u"string:org.freedesktop.secrets"_s})
                .contains("boolean true"))
            return true;
        QThread::msleep(100);
    }
    qWarning() << "PrivateSessionBus: the keyring did not take its bus name";
    return false;
}

// Stops at the first failure. If only the keyring fails, the bus keeps running until stop().
bool PrivateSessionBus::startWithKeyring() {
    if (!start())
        return false;
    exportAddress();
    return startKeyring();
}

bool PrivateSessionBus::pauseKeyring() {
    if (!m_keyring || m_keyring->state() != QProcess::Running)
        return false;
    // A stopped daemon keeps its connection and its bus name, so calls are still delivered to it
    // but get no reply until SIGCONT.
    return ::kill(pid_t(m_keyring->processId()), SIGSTOP) == 0;
}

bool PrivateSessionBus::resumeKeyring() {
    // QProcess still reports a stopped daemon as Running, so this test passes after
    // pauseKeyring().
    if (!m_keyring || m_keyring->state() != QProcess::Running)
        return false;
    return ::kill(pid_t(m_keyring->processId()), SIGCONT) == 0;
}

bool PrivateSessionBus::killKeyring() {
    if (!m_keyring)
        return false;
    ::kill(pid_t(m_keyring->processId()), SIGCONT);
    m_keyring->kill();
    const bool gone = m_keyring->waitForFinished(10000);
    // With the pointer null, pauseKeyring() and resumeKeyring() return false, and startKeyring()
    // can make a new daemon on the same bus.
    m_keyring.reset();
    return gone;
}

// Takes the path out of dbus-send's printed text: from object path "/a/b" it returns /a/b.
QString PrivateSessionBus::defaultCollection() const {
    // The default collection is made on first use; an empty item query makes it exist.
    const QByteArray alias = send({u"--dest=org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                   u"org.freedesktop.Secret.Service.ReadAlias"_s, u"string:default"_s});
    const qsizetype at = alias.indexOf("object path \"");
    if (at < 0) {
        qWarning() << "PrivateSessionBus: no default collection" << alias;
        return QString();
    }
    // The marker is 13 characters long, so a match at 60 puts from at 73, the first character of
    // the path; mid() then takes everything up to the closing quote.
    const qsizetype from = at + int(qstrlen("object path \""));
    const QString path = QString::fromUtf8(alias.mid(from, alias.indexOf('"', from) - from));
    // The Secret Service answers "/" for an alias that is not set: a valid object path, but no
    // collection to lock.
    if (path == u"/"_s) {
        qWarning() << "PrivateSessionBus: the default alias names no collection";
        return QString();
    }
    return path;
}

bool PrivateSessionBus::lockKeyring() {
    const QString path = defaultCollection();
    if (path.isEmpty())
        return false;
    const QByteArray locked = send({u"--dest=org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                    u"org.freedesktop.Secret.Service.Lock"_s, u"array:objpath:"_s + path});
    // The reply lists the objects that were locked at once, so the collection's path in it is the
    // sign of success.
    return locked.contains(path.toUtf8());
}

bool PrivateSessionBus::unlockKeyring() {
    const QString path = defaultCollection();
    if (path.isEmpty())
        return false;
    // dbus-send cannot build the secret structure, and the session it needs lives only as long
    // as the connection that opened it: one connection of this object's own for both calls.
    const QString name = u"private-keyring-unlock"_s;
    bool unlocked = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        QDBusMessage open = QDBusMessage::createMethodCall(SecretsName, SecretsPath,
                                                          u"org.freedesktop.Secret.Service"_s, u"OpenSession"_s);
        // The method's second parameter is a variant: a bare string would give the call the
        // signature ss instead of sv.
        open << u"plain"_s << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage opened = bus.call(open, QDBus::Block, StartMs);
        // The reply carries an output value and the session's path; the size test guards the at(1)
        // below.
        if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2) {
            qWarning() << "PrivateSessionBus: no secret session" << opened.errorMessage();
        } else {
            const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
            // The Secret Service's secret structure, (oayays): session, parameters, value and
            // content type, in this order. The password bytes are the same ones startKeyring()
            // wrote to the daemon.
            QDBusArgument secret;
            secret.beginStructure();
            secret << session << QByteArray() << QByteArray(KeyringPassword) << u"text/plain"_s;
            secret.endStructure();
            QDBusMessage unlock = QDBusMessage::createMethodCall(
                SecretsName, SecretsPath, u"org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"_s,
                u"UnlockWithMasterPassword"_s);
            unlock << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(secret);
            const QDBusMessage answer = bus.call(unlock, QDBus::Block, StartMs);
            unlocked = answer.type() == QDBusMessage::ReplyMessage;
            if (!unlocked)
                qWarning() << "PrivateSessionBus: the keyring stayed locked" << answer.errorMessage();
        }
    }
    // Qt closes a named connection only when no QDBusConnection object refers to it, hence the
    // inner block that ends bus first. The name is then free for the next call.
    QDBusConnection::disconnectFromBus(name);
    return unlocked;
}

// The keyring ends while its bus is still there. SIGTERM has to be ignored before the bus stops,
// since the signal can come at any moment after that, and it stays ignored in this process from
// then on.
void PrivateSessionBus::stop() {
    stopProcess(m_keyring);
    if (m_daemon) {
        // GLib's shared session connection (used by the keychain backend) raises SIGTERM in
        // its own thread when its bus goes away. The test is over once the bus is stopped.
        std::signal(SIGTERM, SIG_IGN);
    }
    stopProcess(m_daemon);
}

QProcessEnvironment PrivateSessionBus::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    return env;
}

// Only names the folders under home; it does not create them.
QProcessEnvironment PrivateSessionBus::programEnvironment(const QString &home) const {
    QProcessEnvironment env = environment();
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
    env.remove(u"TAVREL_TEST_INSTANCE_ID"_s);
    return env;
}

QProcessEnvironment PrivateSessionBus::displayProgramEnvironment(const QString &home) const {
    QProcessEnvironment env = programEnvironment(home);
    QString asan = env.value(u"ASAN_OPTIONS"_s);
    // An inherited strict_string_checks=1:detect_leaks=1 ends as
    // strict_string_checks=0:detect_leaks=1:detect_leaks=0, where the later value of a repeated
    // option counts.
    asan.replace(u"strict_string_checks=1"_s, u"strict_string_checks=0"_s);
    // The OpenGL driver the display connection loads is unloaded again before the leak check
    // runs, which then reports two of its allocations under no module name, where no
    // suppression can reach them, and aborts: the exit status these tests read would be the
    // checker's. Our code's leaks are found by the tests that run it in their own process.
    asan += u":detect_leaks=0"_s;
    env.insert(u"ASAN_OPTIONS"_s, asan);
    return env;
}
