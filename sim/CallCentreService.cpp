/*
 * Serves the data an agent's phone shows before and after a call, and records how the call ended.
 * handle() routes by path; the handlers check the method, then the session, then work on the world
 * behind PlatformSim. callContext() lists the outcomes of a call, and outcome() accepts an id from
 * that same list, once per call. preDial() lets a client keep its copy of a context by comparing
 * entity tags.
 */
#include "sim/CallCentreService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {
namespace {
// Compares only the last segments, so a path with something in front, such as
// /x/api/phone/v1/me/stats, still matches.
bool endsWith(const SimRequest &r, const QStringList &tail) {
    if (r.segments.size() < tail.size()) return false;
    return r.segments.mid(r.segments.size() - tail.size()) == tail;
}
} // namespace

QByteArray CallCentreService::entityTag(const QByteArray &body) {
    // The tag is the first 20 hex digits of the body's SHA-256 inside double quotes, 22 bytes in
    // all. The quotes are part of the tag and must stay for the comparison in preDial() to work.
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(20) + '"';
}

std::optional<SimAnswer> CallCentreService::handle(const SimRequest &r) {
    if (r.matches({u"api"_s, u"phone"_s, u"v1"_s, u"context"_s})) return preDial(r);
    if (r.matches({u"api"_s, u"agent"_s, u"calls"_s, u"*"_s, u"context"_s})) return callContext(r, r.segments[3]);
    if (r.matches({u"api"_s, u"phone"_s, u"v1"_s, u"calls"_s, u"*"_s, u"outcome"_s})) return outcome(r, r.segments[4]);
    // The statistics and line paths may carry a prefix; the three paths above must match as a
    // whole.
    if (endsWith(r, {u"api"_s, u"phone"_s, u"v1"_s, u"me"_s, u"stats"_s})) return stats(r);
    if (endsWith(r, {u"api"_s, u"phone"_s, u"v1"_s, u"me"_s, u"line"_s})) return line(r);
    return std::nullopt;
}

SimAnswer CallCentreService::preDial(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    if (!r.query.hasQueryItem(u"number"_s))
        return SimAnswer::error(400, u"missing_number"_s, u"the query needs number"_s);
    // Full decoding turns %2B12125550101 into +12125550101, the form in which the contexts are
    // keyed.
    const QString number = r.query.queryItemValue(u"number"_s, QUrl::FullyDecoded);
    static const QRegularExpression digits(u"^\\+?[0-9]{3,15}$"_s);
    if (!digits.match(number).hasMatch())
        return SimAnswer::error(422, u"invalid_number"_s, u"number must be 3 to 15 digits"_s);
    // Stored only after the number has passed the check, so a malformed one does not replace the
    // last lookup.
    user->lastLookedUp = number;
    // A number without a context is no error: it gets 200 with lineType unknown. The lookup is by
    // exact text, so 12125550101 without its plus sign does not find +12125550101.
    const QJsonObject context = m_sim.world().contexts.value(number, QJsonObject{{u"lineType"_s, u"unknown"_s}});
    const QByteArray body = QJsonDocument(context).toJson(QJsonDocument::Compact);
    const QByteArray tag = entityTag(body);
    // The header may list several tags. Splitting at commas is enough because a tag made by
    // entityTag() holds only hex digits and quotes.
    const QList<QByteArray> known = r.header("If-None-Match").split(',');
    for (const QByteArray &candidate : known) {
        const QByteArray t = candidate.trimmed();
        // A weak tag (W/ in front) counts as equal, and * matches whatever the context is. The 304
        // has no body but repeats the tag.
        if (t == tag || t == "W/" + tag || t == "*") return SimAnswer::empty(304).withHeader("ETag", tag);
    }
    return SimAnswer::bytes(200, "application/json", body).withHeader("ETag", tag);
}

SimAnswer CallCentreService::callContext(const SimRequest &r, const QString &callId) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    PlatformWorld::Call &call = m_sim.world().call(callId);
    // The phone asks for a call's context once it has ended: the platform knows it from now.
    m_sim.world().learnCall(call, *user, m_sim.now());
    QJsonObject o{{u"callId"_s, call.id}, {u"outcomes"_s, call.outcomes}};
    if (!call.timeZone.isEmpty()) o.insert(u"destinationTimeZone"_s, call.timeZone);
    return SimAnswer::json(200, o);
}

SimAnswer CallCentreService::outcome(const SimRequest &r, const QString &callId) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    // The checks run before the first write, so a refused request records nothing. A bad body for
    // a call that already has an outcome therefore gets its 422, not the 409.
    return SimGuard::idempotent(m_sim.idempotency(), r.bearer(), r, true, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const auto outcomeId = SimGuard::text(*body, u"outcomeId"_s, &refusal);
        if (!outcomeId) return refusal;
        PlatformWorld::Call &call = m_sim.world().call(callId);
        bool offered = false;
        // A call with an empty list of outcomes accepts no id at all.
        for (const QJsonValue &o : call.outcomes) offered = offered || o.toObject().value(u"id"_s).toString() == *outcomeId;
        if (!offered) return SimAnswer::error(422, u"unknown_outcome"_s, u"outcomeId is not offered for this call"_s);
        // notes is optional. The size counts UTF-16 units: 4000 pass, 4001 do not, and a character
        // outside the basic plane counts as two.
        if (body->contains(u"notes"_s) && (!body->value(u"notes"_s).isString() || body->value(u"notes"_s).toString().size() > 4000))
            return SimAnswer::error(422, u"invalid_field"_s, u"notes must be a string of at most 4000 characters"_s);
        if (body->contains(u"callback"_s)) {
            const QJsonObject callback = body->value(u"callback"_s).toObject();
            static const QRegularExpression utc(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"_s);
            const QString at = callback.value(u"at"_s).toString();
            // The pattern fixes the form and fromString() the calendar: 2026-02-30T10:00:00Z has
            // the right form but is no date. The time zone only has to be non-empty text.
            if (!body->value(u"callback"_s).isObject() || !utc.match(at).hasMatch() ||
                !QDateTime::fromString(at, Qt::ISODate).isValid() ||
                callback.value(u"timeZone"_s).toString().isEmpty())
                return SimAnswer::error(422, u"invalid_callback"_s, u"callback needs at (UTC, seconds, Z) and timeZone"_s);
        }
        if (call.outcome) return SimAnswer::error(409, u"outcome_already_recorded"_s);
        m_sim.world().learnCall(call, *user, m_sim.now());
        // The whole body is kept, with notes and callback, and from here on the call answers 409.
        call.outcome = *body;
        m_sim.world().recordOutcome(call, *body);
        // Emitted after the outcome is stored, so a slot that looks at the call finds it there.
        emit m_sim.outcomeRecorded(call.id, *outcomeId);
        return SimAnswer::json(201, {{u"callId"_s, call.id}, {u"recorded"_s, true}});
    });
}

SimAnswer CallCentreService::stats(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    return SimAnswer::json(200, user->stats);
}

SimAnswer CallCentreService::line(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    return SimAnswer::json(200, user->line);
}

} // namespace sim
