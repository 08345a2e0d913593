// The D-Bus side of SingleApplication: owns the role and receives forwarded messages; GUI thread.
#pragma once

#include "tool/single/SingleApplication.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>

class QSocketNotifier;

// Registered itself (not as an adaptor of the application) at "/" with all slots exported, so
// that other processes of the session call handleMessageReceived and kill on it.
class SingleApplicationPrivate : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.rururarezov.DBus.SingleApplication")

public:
    explicit SingleApplicationPrivate(SingleApplication *application);
    ~SingleApplicationPrivate() override;

    QDBusConnection getBus() const;
    void startPrimary();
    void startSecondary();
    void terminate(int code);

    SingleApplication *q = nullptr;
    SingleApplication::Modes modes;
    int instanceNumber = 0;

public slots:
    // Answered once the command has run, or been refused: see CommandAnswer.
    void handleMessageReceived(uint instanceId, QByteArray message, const QDBusMessage &call);
    void kill();

private:
    // SIGINT only writes to a pipe; the notifier leaves the event loop in the main thread.
    void setupInterruptHandling();
    void onInterrupt();

    QSocketNotifier *m_interruptNotifier = nullptr;
};
