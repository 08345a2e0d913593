// Port of the outcome queue onto the platform: posts one call outcome; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class IOutcomeSender {
public:
    // The HTTP status of the reply; 0 when nothing was sent or no reply came.
    using Completion = std::function<void(int status)>;

    virtual ~IOutcomeSender() = default;
    // Posts the body unchanged under the idempotency key, which makes a repeat harmless. done
    // runs once, later from the event loop, never inside send; not at all when the sender goes
    // first.
    virtual void send(const QString &callId, const QByteArray &body, const QByteArray &idempotencyKey,
                      Completion done) = 0;
};
