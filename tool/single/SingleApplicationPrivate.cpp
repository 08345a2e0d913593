/*
 * Exports the primary's slots on the bus and turns SIGINT into an ordinary exit of the event loop.
 * Both roles set up the interrupt handling, but only the primary registers the object. An
 * interrupt travels from the signal handler through the pipe to the notifier, which runs
 * onInterrupt from the event loop.
 */
#include "SingleApplicationPrivate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The self-pipe of SIGINT, made once per process: [0] read in the main thread, [1] written by
// the handler. Both ends are non-blocking, so the handler never waits.
int s_interruptPipe[2] = {-1, -1};

extern "C" void onSigint(int) {
    // The signal can land between a failed call and the code that reads its errno, so write must
    // not leave its own value there.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds an unread interrupt: losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(s_interruptPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *application)
    : QDBusAbstractAdaptor(application), q(application) {
}

SingleApplicationPrivate::~SingleApplicationPrivate() = default;

QDBusConnection SingleApplicationPrivate::getBus() const {
    return modes.testFlag(SingleApplication::SessionBus) ? QDBusConnection::sessionBus()
                                                         : QDBusConnection::systemBus();
}

void SingleApplicationPrivate::startPrimary() {
    setupInterruptHandling();
    if (!getBus().registerObject(u"/"_qs, this, QDBusConnection::ExportAllSlots))
        qWarning().noquote() << "Failed to register single application object on DBus.";
    instanceNumber = 0;
}

void SingleApplicationPrivate::startSecondary() {
    setupInterruptHandling();
    instanceNumber = 1;
}

void SingleApplicationPrivate::terminate(int code) {
    QCoreApplication::exit(code);
}

void SingleApplicationPrivate::handleMessageReceived(uint instanceId, QByteArray message, const QDBusMessage &call) {
    // Without this Qt replies by itself when the slot returns, and a receiver that kept a copy of
    // the answer could no longer refuse.
    call.setDelayedReply(true);
    emit q->receivedMessage(instanceId, message, CommandAnswer(getBus(), call));
}

void SingleApplicationPrivate::kill() {
    terminate(0);
}

void SingleApplicationPrivate::setupInterruptHandling() {
    if (s_interruptPipe[0] < 0 && ::pipe2(s_interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << "Cannot watch for interrupts:" << qt_error_string(errno);
        // Back to -1 so that a later call tries again; SIGINT keeps its previous handling.
        s_interruptPipe[0] = s_interruptPipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls resume after the handler instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);

    delete m_interruptNotifier;
    m_interruptNotifier = new QSocketNotifier(s_interruptPipe[0], QSocketNotifier::Read, this);
    connect(m_interruptNotifier, &QSocketNotifier::activated, this, &SingleApplicationPrivate::onInterrupt);
}

void SingleApplicationPrivate::onInterrupt() {
    char buffer[16];
    // Empties the pipe, since a byte left in it would activate the notifier again; several quick
    // interrupts thus become one exit.
    while (::read(s_interruptPipe[0], buffer, sizeof buffer) > 0) {
    }
    // The exit code is the signal's number.
    terminate(SIGINT);
}
