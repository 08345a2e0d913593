// The application class that keeps one instance per user session and forwards later starts' commands over D-Bus; GUI thread.
#pragma once

#include "tool/single/CommandAnswer.h"

#include <QApplication>
#include <QByteArray>
#include <QFlags>
#include <QString>

class SingleApplicationPrivate;

// While it is constructed it tries to own a fixed name on the bus: the first process that gets
// it is the primary, every later one a secondary that forwards its command and ends. Texts a
// primary receives come from other processes of the session and are untrusted: whoever
// connects to receivedMessage must check them like any link before acting on them.
class SingleApplication : public QApplication {
    Q_OBJECT

public:
    // Only the session-bus bit has an effect; other bits are accepted and ignored.
    enum Mode { SessionBus = 0x01 };
    Q_DECLARE_FLAGS(Modes, Mode)
    // Accepted by sendMessage and not used.
    enum SendMode { DefaultSend = 0 };

    // Without a bus the process ends here with status 1; when the name is taken and no
    // secondary is allowed, with status 0. The time-out and the user data are not used.
    SingleApplication(int &argc, char **argv, bool allowSecondary = false, Modes modes = SessionBus,
                      int timeout = 1000, const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    // 0 for the primary, 1 for a secondary.
    int instanceId() const;

    // Secondary only: hands one message to the primary and waits for its answer (timeout in ms,
    // -1 for the bus default). False for a primary or when no primary can be reached. A refusal,
    // or no answer in time, is written to refusal when given.
    bool sendMessage(const QByteArray &message, int timeout, SendMode sendMode = DefaultSend,
                     QString *refusal = nullptr);

signals:
    // One emission per message received; the application also emits it for its own arguments
    // with instance id 0 and no one to answer. Connect directly: the answer goes with the
    // command, and the sender is told it was taken when its last copy goes unrefused.
    void receivedMessage(uint instanceId, QByteArray message, CommandAnswer answer = CommandAnswer());
    // Declared for users of the class; never emitted.
    void instanceStarted();

private:
    SingleApplicationPrivate *d = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Modes)
