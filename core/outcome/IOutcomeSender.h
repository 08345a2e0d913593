// Port of the outcome queue onto the platform: posts one call outcome; GUI thread.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class IOutcomeSender {
public:
    // ok: the platform recorded it. permanent: it refused it for good (retrying cannot help).
    using Done = std::function<void(bool ok, bool permanent)>;

    virtual ~IOutcomeSender() = default;
    // Posts the outcome of the call; the key makes a repeat of the same post harmless. done runs
    // later, once.
    virtual void sendOutcome(const QString &callId, const QJsonObject &outcome, const QString &idempotencyKey,
                             Done done) = 0;
};
