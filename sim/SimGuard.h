// The checks every endpoint of the simulator makes the way a real server would: method, JSON
// shape, bearer token and idempotency key. Static helpers on the simulator's thread.
#pragma once

#include "sim/SimAnswer.h"
#include "sim/SimRequest.h"

#include <QJsonObject>

#include <functional>
#include <initializer_list>
#include <optional>

namespace sim {

class IdempotencyStore;

class SimGuard {
public:
    // A 405 with "Allow" when the method is not one of `allowed`.
    static std::optional<SimAnswer> methods(const SimRequest &request, std::initializer_list<const char *> allowed);
    // The body as a JSON object, or the 400 / 415 that refuses it.
    static std::optional<QJsonObject> json(const SimRequest &request, SimAnswer *refusal);
    // A string member that must be present and non-empty; else the 422 that says which.
    static std::optional<QString> text(const QJsonObject &body, const QString &key, SimAnswer *refusal);
    static SimAnswer unauthorized(const QByteArray &scheme = "Bearer");
    static SimAnswer forbidden();
    static SimAnswer notFound();
    // Runs `work` once per idempotency key: a repeat with the same content gets the first
    // answer again (marked "Idempotent-Replayed: true"), a repeat with other content a 422.
    // Server errors are not remembered, so that a retry can still succeed.
    static SimAnswer idempotent(IdempotencyStore &store, const QByteArray &scope, const SimRequest &request,
                                bool keyRequired, const std::function<SimAnswer()> &work);
};

} // namespace sim
