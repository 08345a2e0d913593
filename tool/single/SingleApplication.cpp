/*
 * Decides the process's role by claiming a fixed bus name, and lets a secondary hand a message to
 * the primary. The constructor sets the private object's modes before asking it for the bus,
 * because getBus chooses the bus from them. Whether the name could be registered then selects
 * startPrimary, startSecondary or the end of the process. sendMessage blocks on a call to the
 * object that startPrimary exports.
 */
#include "SingleApplication.h"

#include "SingleApplicationPrivate.h"
#include "tool/logger/StartupTrace.h"

#include <QDBusInterface>
#include <QDebug>

#include <cstdlib>

namespace {
// Fixed across builds: every instance of the program must find the others under this name.
const QString ServiceName = u"org.rururarezov.SingleApplication"_qs;
const QString ObjectPath = u"/"_qs;

// std::exit does not unwind the stack, so the destructor of the application under construction
// won't run; the constructor therefore deletes d before it calls this.
[[noreturn]] void endProcess(int status) {
    std::exit(status);
}
} // namespace

SingleApplication::SingleApplication(int &argc, char **argv, bool allowSecondary, Modes modes, int timeout,
                                     const QString &userData)
    : QApplication(argc, argv) {
    StartupTrace::mark("Qt application");
    Q_UNUSED(timeout)
    Q_UNUSED(userData)
    d = new SingleApplicationPrivate(this);
    d->modes = modes;

    QDBusConnection bus = d->getBus();
    if (!bus.isConnected()) {
        qWarning().noquote() << "Cannot connect to the D-Bus session bus.";
        delete d;
        d = nullptr;
        endProcess(EXIT_FAILURE);
    }
    if (bus.registerService(ServiceName)) {
        d->startPrimary();
    } else if (allowSecondary) {
        d->startSecondary();
    } else {
        delete d;
        d = nullptr;
        endProcess(EXIT_SUCCESS);
    }
}

SingleApplication::~SingleApplication() {
    delete d;
}

bool SingleApplication::isPrimary() const {
    return d->instanceNumber == 0;
}

bool SingleApplication::isSecondary() const {
    return d->instanceNumber != 0;
}

int SingleApplication::instanceId() const {
    return d->instanceNumber;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout, SendMode sendMode, QString *refusal) {
    Q_UNUSED(sendMode)
    if (isPrimary())
        return false;
    QDBusInterface primary(ServiceName, ObjectPath, QString(), d->getBus());
    if (!primary.isValid())
        return false;
    primary.setTimeout(timeout);
    // The answer carries nothing but, when the command was refused, why.
    const QDBusMessage answer = primary.call(QDBus::Block, u"handleMessageReceived"_qs, uint(instanceId()), message);
    if (answer.type() == QDBusMessage::ErrorMessage && refusal)
        *refusal = answer.errorName() == CommandAnswer::RefusedError
                       ? answer.errorMessage()
                       : u"the running instance gave no answer (%1)"_qs.arg(answer.errorMessage());
    // Also true after a refusal or a time-out: only the text in refusal tells those from an
    // accepted command.
    return true;
}
