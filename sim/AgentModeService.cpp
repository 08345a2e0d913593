/*
 * Answers the agent-mode requests by reading and changing the simulated world that PlatformSim
 * holds. handle() matches the path and passes the request on, or returns nullopt when no path
 * fits. The handlers check the HTTP method before the session, so a wrong method is refused even
 * without a login. The two POST handlers, presence() and tag(), do their work in a lambda given to
 * SimGuard::idempotent(), and state() reads back the tag that tag() stored.
 */
#include "sim/AgentModeService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace sim {
namespace {
// The wire name of an availability as the platform keeps it; empty when unknown.
QString availabilityName(const QString &text) {
    // Case, outer spaces and the two spellings of wrap-up are folded here: " Wrap_Up " gives
    // wrap-up, so presence() hands the world a single spelling.
    const QString t = text.trimmed().toLower();
    if (t == u"available"_s || t == u"break"_s) return t;
    if (t == u"wrap-up"_s || t == u"wrap_up"_s) return u"wrap-up"_s;
    return {};
}
// Compares exactly, unlike availabilityName(): FTD in capitals, or ftd with a space after it, is
// no tag.
bool isTag(const QString &text) { return text == u"none"_s || text == u"ftd"_s || text == u"redeposit"_s; }
} // namespace

std::optional<SimAnswer> AgentModeService::handle(const SimRequest &r) {
    if (r.matches({u"api"_s, u"me"_s})) return me(r);
    if (r.matches({u"api"_s, u"coaching"_s, u"agent"_s, u"cues"_s})) return cues(r);
    if (r.matches({u"api"_s, u"coaching"_s, u"presence"_s})) return presence(r);
    // Segment 3 is the call id that the * stands for: in /api/agent/calls/42/script it is 42.
    if (r.matches({u"api"_s, u"agent"_s, u"calls"_s, u"*"_s, u"script"_s})) return script(r, r.segments[3]);
    if (r.matches({u"api"_s, u"agent"_s, u"calls"_s, u"*"_s, u"state"_s})) return state(r, r.segments[3]);
    if (r.matches({u"api"_s, u"agent"_s, u"calls"_s, u"*"_s, u"tag"_s})) return tag(r, r.segments[3]);
    return std::nullopt;
}

SimAnswer AgentModeService::me(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    return SimAnswer::json(200, {{u"user"_s, user->user}, {u"displayName"_s, user->displayName}, {u"role"_s, user->role}});
}

SimAnswer AgentModeService::cues(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    QJsonArray list;
    for (const PlatformWorld::Cue &c : user->cues) {
        QJsonObject o{{u"id"_s, c.id}, {u"text"_s, c.text}, {u"urgency"_s, c.urgency}};
        // A cue without a valid time goes out without createdAt; otherwise the time is in UTC with
        // milliseconds, as in 2026-01-05T09:00:00.000Z.
        if (c.createdAt.isValid()) o.insert(u"createdAt"_s, c.createdAt.toUTC().toString(Qt::ISODateWithMs));
        list.append(o);
    }
    return SimAnswer::json(200, {{u"sessionId"_s, double(user->coachingSessionId)}, {u"cues"_s, list}});
}

SimAnswer AgentModeService::presence(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    return SimGuard::idempotent(m_sim.idempotency(), r.bearer(), r, true, [&]() -> SimAnswer {
        // A SimGuard helper that returns nothing has its answer in refusal, so each result must be
        // tested before it is dereferenced.
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const auto status = SimGuard::text(*body, u"status"_s, &refusal);
        if (!status) return refusal;
        const QString name = availabilityName(*status);
        if (name.isEmpty())
            return SimAnswer::error(422, u"invalid_field"_s, u"status must be available, wrap-up or break"_s);
        user->setAvailability(name);
        return SimAnswer::json(200, {{u"status"_s, name}});
    });
}

SimAnswer AgentModeService::script(const SimRequest &r, const QString &callId) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    if (!m_sim.sessionUser(r)) return SimGuard::unauthorized();
    const PlatformWorld::Call &call = m_sim.world().call(callId);
    // The call arrives as a reference, so there is no null to test; an empty script is what leads
    // to the 404.
    if (call.script.isEmpty()) return SimGuard::notFound();
    return SimAnswer::json(200, {{u"callId"_s, call.id}, {u"script"_s, call.script}});
}

SimAnswer AgentModeService::state(const SimRequest &r, const QString &callId) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    const PlatformWorld::Call &call = m_sim.world().call(callId);
    // The availability is that of the user who asks, while tag and whisper belong to the call.
    return SimAnswer::json(200, {{u"callId"_s, call.id}, {u"availability"_s, user->availability},
                                 {u"tag"_s, call.tag}, {u"whisper"_s, call.whisper}});
}

SimAnswer AgentModeService::tag(const SimRequest &r, const QString &callId) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    if (!m_sim.sessionUser(r)) return SimGuard::unauthorized();
    return SimGuard::idempotent(m_sim.idempotency(), r.bearer(), r, true, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const auto value = SimGuard::text(*body, u"tag"_s, &refusal);
        if (!value) return refusal;
        if (!isTag(*value)) return SimAnswer::error(422, u"invalid_field"_s, u"tag must be none, ftd or redeposit"_s);
        // The call is looked up after the tag has passed, so a refused body leaves the call's tag
        // as it was.
        PlatformWorld::Call &call = m_sim.world().call(callId);
        call.tag = *value;
        return SimAnswer::json(200, {{u"callId"_s, call.id}, {u"tag"_s, call.tag}});
    });
}

} // namespace sim
