// The answer a running instance owes the later start that handed it a command: accepted, or
// refused with a reason the sender prints. Copies share one answer, sent once from any thread.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaType>
#include <QString>

#include <memory>

class CommandAnswer {
public:
    // The D-Bus error name of a refusal; its message is the reason.
    static const QString RefusedError;

    // Answers nothing: a command of the instance's own.
    CommandAnswer() = default;
    // Answers the caller of the message on the bus; accepted when the last copy goes unanswered.
    CommandAnswer(const QDBusConnection &bus, const QDBusMessage &call);

    // The first answer counts; later ones are dropped.
    void refuse(const QString &reason) const;
    void accept() const;
    bool expectsAnswer() const { return m_state != nullptr; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

Q_DECLARE_METATYPE(CommandAnswer)
