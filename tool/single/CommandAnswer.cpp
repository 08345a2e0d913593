/*
 * Sends one D-Bus reply for each forwarded command. refuse and accept both go through State::send,
 * and when the last copy releases the shared State with neither called, its destructor sends the
 * accepting reply.
 */
#include "CommandAnswer.h"

#include <atomic>

using namespace Qt::StringLiterals;

const QString CommandAnswer::RefusedError = u"org.rururarezov.SingleApplication.Refused"_s;

struct CommandAnswer::State {
    State(const QDBusConnection &bus, const QDBusMessage &call) : bus(bus), call(call) {}
    // The command ran to its end, or was dropped, without a refusal: the sender learns it was taken.
    ~State() { send(call.createReply()); }

    void send(const QDBusMessage &reply) {
        // The exchange returns false to a single caller, so after a refusal the destructor's reply
        // ends here.
        if (!answered.exchange(true))
            bus.send(reply);
    }

    QDBusConnection bus;
    const QDBusMessage call;
    std::atomic<bool> answered = false;
};

CommandAnswer::CommandAnswer(const QDBusConnection &bus, const QDBusMessage &call)
    : m_state(std::make_shared<State>(bus, call)) {}

void CommandAnswer::refuse(const QString &reason) const {
    if (m_state)
        m_state->send(m_state->call.createErrorReply(RefusedError, reason));
}

void CommandAnswer::accept() const {
    if (m_state)
        m_state->send(m_state->call.createReply());
}
