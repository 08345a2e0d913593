#include "sim/SimGuard.h"

#include "sim/IdempotencyStore.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace sim {

std::optional<SimAnswer> SimGuard::methods(const SimRequest &request, std::initializer_list<const char *> allowed) {
    QByteArray allow;
    for (const char *m : allowed) {
        if (request.method == m) return std::nullopt;
        allow += (allow.isEmpty() ? "" : ", ") + QByteArray(m);
    }
    SimAnswer a = SimAnswer::error(405, u"method_not_allowed"_s);
    a.withHeader("Allow", allow);
    return a;
}

std::optional<QJsonObject> SimGuard::json(const SimRequest &request, SimAnswer *refusal) {
    const QByteArray type = request.header("Content-Type").toLower();
    if (!type.startsWith("application/json")) {
        *refusal = SimAnswer::error(415, u"unsupported_media_type"_s, u"the body must be application/json"_s);
        return std::nullopt;
    }
    const auto object = request.jsonObject();
    if (!object) {
        *refusal = SimAnswer::error(400, u"invalid_json"_s, u"the body must be a JSON object"_s);
        return std::nullopt;
    }
    return object;
}

std::optional<QString> SimGuard::text(const QJsonObject &body, const QString &key, SimAnswer *refusal) {
    const QJsonValue v = body.value(key);
    if (!v.isString() || v.toString().isEmpty()) {
        *refusal = SimAnswer::error(422, u"invalid_field"_s, u"%1 must be a non-empty string"_s.arg(key));
        return std::nullopt;
    }
    return v.toString();
}

SimAnswer SimGuard::unauthorized(const QByteArray &scheme) {
    SimAnswer a = SimAnswer::error(401, u"unauthorized"_s);
    a.withHeader("WWW-Authenticate", scheme + " realm=\"platform-sim\"");
    return a;
}

SimAnswer SimGuard::forbidden() { return SimAnswer::error(403, u"forbidden"_s); }

SimAnswer SimGuard::notFound() { return SimAnswer::error(404, u"not_found"_s); }

SimAnswer SimGuard::idempotent(IdempotencyStore &store, const QByteArray &scope, const SimRequest &request,
                               bool keyRequired, const std::function<SimAnswer()> &work) {
    const QByteArray key = request.header("Idempotency-Key");
    if (key.isEmpty()) {
        if (keyRequired)
            return SimAnswer::error(400, u"idempotency_key_required"_s, u"send an Idempotency-Key header"_s);
        return work();
    }
    const IdempotencyStore::Lookup found = store.find(scope, request);
    if (found.outcome == IdempotencyStore::Outcome::Conflict)
        return SimAnswer::error(422, u"idempotency_key_reused"_s,
                                u"this key was used for a different request"_s);
    if (found.outcome == IdempotencyStore::Outcome::Replay) {
        SimAnswer replay = found.answer;
        replay.withHeader("Idempotent-Replayed", "true");
        return replay;
    }
    const SimAnswer answer = work();
    if (answer.status < 500) store.remember(scope, request, answer);
    return answer;
}

} // namespace sim
