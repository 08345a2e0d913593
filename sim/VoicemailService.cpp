/*
 * Answers the voicemail, greeting and text-to-speech requests of the simulated platform. handle()
 * picks a method by path, and that method checks the HTTP method first and the session second,
 * before it looks at ids or the body. The state lives in the simulator's world, so a change made
 * by one request is seen by the next. Greetings and synthesis share one check of text, voice and
 * language, and differ in what they do with the result.
 */
#include "sim/VoicemailService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"
#include "sim/SimWav.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace sim {

std::optional<SimAnswer> VoicemailService::handle(const SimRequest &r) {
    const QStringList base{u"api"_s, u"phone"_s, u"v1"_s, u"voicemail"_s};
    if (r.matches(base)) return list(r);
    // The greeting paths are tried before the wildcard below, which would otherwise take
    // "greeting" for a message id.
    if (r.matches(base + QStringList{u"greeting"_s})) return greeting(r, {});
    if (r.matches(base + QStringList{u"greeting"_s, u"revert"_s})) return greeting(r, u"revert"_s);
    if (r.matches(base + QStringList{u"greeting"_s, u"remove"_s})) return greeting(r, u"remove"_s);
    // The base path has four segments, so index 4 is the id.
    if (r.matches(base + QStringList{u"*"_s})) return item(r, r.segments[4]);
    if (r.matches(base + QStringList{u"*"_s, u"heard"_s})) return heard(r, r.segments[4]);
    if (r.matches(base + QStringList{u"*"_s, u"audio"_s})) return audio(r, r.segments[4]);
    const QStringList tts{u"api"_s, u"phone"_s, u"v1"_s, u"tts"_s};
    if (r.matches(tts + QStringList{u"voices"_s})) return voices(r);
    if (r.matches(tts + QStringList{u"preview"_s})) return synthesise(r, kPreviewMaxChars);
    if (r.matches(tts + QStringList{u"drop-message"_s})) return synthesise(r, kMessageMaxChars);
    // Not a path of this service; nullopt tells the caller so, whereas a known path with an
    // unknown id is answered with a refusal.
    return std::nullopt;
}

SimAnswer VoicemailService::list(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    QJsonArray items;
    int unread = 0;
    for (const PlatformWorld::Voicemail &v : user->voicemails) {
        QJsonObject o{{u"id"_s, v.id}, {u"callerNumber"_s, v.caller}, {u"durationSeconds"_s, v.durationSeconds},
                      {u"heard"_s, v.heard}};
        // A message without a valid time has no receivedAt key at all, rather than an empty
        // string.
        if (v.receivedAt.isValid()) o.insert(u"receivedAt"_s, v.receivedAt.toUTC().toString(Qt::ISODate));
        // The transcript is shown only while the user's transcription is on; switching it off
        // hides the stored text without deleting it.
        if (user->transcription && !v.transcript.isEmpty()) o.insert(u"transcript"_s, v.transcript);
        items.append(o);
        if (!v.heard) ++unread;
    }
    return SimAnswer::json(200, {{u"items"_s, items}, {u"unreadCount"_s, unread},
                                 {u"transcriptionEnabled"_s, user->transcription}});
}

SimAnswer VoicemailService::item(const SimRequest &r, const QString &id) {
    if (auto refused = SimGuard::methods(r, {"DELETE"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    // The search covers this user's messages only, so another user's id is simply not found.
    // Deleting the same id twice gives the answer for a missing message the second time.
    const qsizetype removed = user->voicemails.removeIf([&](const PlatformWorld::Voicemail &v) { return v.id == id; });
    if (removed == 0) return SimGuard::notFound();
    return SimAnswer::json(200, {{u"id"_s, id}, {u"deleted"_s, true}});
}

SimAnswer VoicemailService::heard(const SimRequest &r, const QString &id) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    PlatformWorld::Voicemail *message = m_sim.world().findVoicemail(*user, id);
    if (!message) return SimGuard::notFound();
    // Marking a message that was already heard changes nothing and is answered in the same way.
    message->heard = true;
    return SimAnswer::json(200, {{u"id"_s, id}, {u"heard"_s, true}});
}

SimAnswer VoicemailService::audio(const SimRequest &r, const QString &id) {
    if (auto refused = SimGuard::methods(r, {"GET", "HEAD"})) return *refused;
    PlatformWorld::User *user = m_sim.sessionUser(r);
    if (!user) return SimGuard::unauthorized();
    const PlatformWorld::Voicemail *message = m_sim.world().findVoicemail(*user, id);
    if (!message) return SimGuard::notFound();
    return SimAnswer::bytes(200, message->mime, message->audio);
}

std::optional<SimAnswer> VoicemailService::checkSpeech(const QJsonObject &body, int maxChars) const {
    SimAnswer refusal;
    // A missing text, or one of blanks only, ends in the same 422 here, whatever refusal the
    // helper filled in.
    const auto text = SimGuard::text(body, u"text"_s, &refusal);
    if (!text || text->trimmed().isEmpty())
        return SimAnswer::error(422, u"invalid_field"_s, u"text must not be empty"_s);
    // The limit counts UTF-16 units of the untrimmed text: surrounding blanks count, and a
    // character outside the basic plane, such as an emoji, counts as two.
    if (text->size() > maxChars)
        return SimAnswer::error(413, u"text_too_long"_s, u"at most %1 characters"_s.arg(maxChars));
    const QString voice = body.value(u"voice"_s).toString();
    const QString language = body.value(u"language"_s).toString();
    for (const QJsonValue &v : m_sim.world().voices) {
        const QJsonObject o = v.toObject();
        // Both must match within one entry. A listed voice together with another voice's language
        // is refused.
        if (o.value(u"id"_s).toString() == voice && o.value(u"language"_s).toString() == language) return std::nullopt;
    }
    return SimAnswer::error(422, u"unknown_voice"_s, u"voice and language must name a listed voice"_s);
}

// An empty action means the greeting itself (GET reads it, PUT replaces it); "revert" and "remove"
// accept POST only. GET takes the type from the query and returns early, while the changing
// requests take it from the JSON body.
SimAnswer VoicemailService::greeting(const SimRequest &r, const QString &action) {
    PlatformWorld::User *user = nullptr;
    if (action.isEmpty()) {
        if (auto refused = SimGuard::methods(r, {"GET", "PUT"})) return *refused;
        user = m_sim.sessionUser(r);
        if (!user) return SimGuard::unauthorized();
        if (r.method == "GET") {
            const QString type = r.query.queryItemValue(u"type"_s, QUrl::FullyDecoded);
            if (!PlatformWorld::isGreetingType(type))
                return SimAnswer::error(422, u"invalid_type"_s, u"type must be unavailable, busy or name"_s);
            return SimAnswer::json(200, m_sim.world().greeting(*user, type).toJson());
        }
    } else {
        if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
        user = m_sim.sessionUser(r);
        if (!user) return SimGuard::unauthorized();
    }
    // Changes go through the idempotency store under the caller's bearer token. The lambda holds
    // the locals by reference, so it is valid only while this call runs.
    return SimGuard::idempotent(m_sim.idempotency(), r.bearer(), r, true, [&]() -> SimAnswer {
        SimAnswer refusal;
        const auto body = SimGuard::json(r, &refusal);
        if (!body) return refusal;
        const QString type = body->value(u"type"_s).toString();
        if (!PlatformWorld::isGreetingType(type))
            return SimAnswer::error(422, u"invalid_type"_s, u"type must be unavailable, busy or name"_s);
        // A reference into the world: assigning to the slot below is the stored change itself.
        PlatformWorld::GreetingSlot &slot = m_sim.world().greeting(*user, type);
        if (action.isEmpty()) {
            if (auto bad = checkSpeech(*body, kMessageMaxChars)) return *bad;
            PlatformWorld::Greeting made;
            made.source = u"custom"_s;
            made.text = body->value(u"text"_s).toString();
            made.voice = body->value(u"voice"_s).toString();
            made.language = body->value(u"language"_s).toString();
            made.updatedAt = m_sim.now().toUTC().toString(Qt::ISODate);
            // The old greeting must be saved before it is overwritten. One step is kept: after
            // greetings A, B and C, previous is B and A is gone.
            slot.previous = slot.active;
            slot.active = made;
        } else if (action == u"revert"_s) {
            if (!slot.previous) return SimAnswer::error(409, u"no_previous_greeting"_s);
            // Swapping keeps both greetings, so a second revert undoes the first.
            std::swap(slot.active, *slot.previous);
        } else {
            // Only a custom greeting is worth keeping. Were the default saved too, a second remove
            // would overwrite the custom greeting that revert can still bring back.
            if (slot.active.source == u"custom"_s) slot.previous = slot.active;
            slot.active = PlatformWorld::Greeting();
            slot.active.updatedAt = m_sim.now().toUTC().toString(Qt::ISODate);
        }
        return SimAnswer::json(200, slot.toJson());
    });
}

SimAnswer VoicemailService::voices(const SimRequest &r) {
    if (auto refused = SimGuard::methods(r, {"GET"})) return *refused;
    if (!m_sim.sessionUser(r)) return SimGuard::unauthorized();
    return SimAnswer::json(200, {{u"voices"_s, m_sim.world().voices}});
}

// The caller's limit is the only difference between a preview (500) and a message (1000).
SimAnswer VoicemailService::synthesise(const SimRequest &r, int maxChars) {
    if (auto refused = SimGuard::methods(r, {"POST"})) return *refused;
    if (!m_sim.sessionUser(r)) return SimGuard::unauthorized();
    SimAnswer refusal;
    const auto body = SimGuard::json(r, &refusal);
    if (!body) return refusal;
    if (auto bad = checkSpeech(*body, maxChars)) return *bad;
    const QByteArray wav = SimWav::speech(body->value(u"text"_s).toString());
    // A client that names audio/wav in Accept, in any letter case and also within a list, gets the
    // raw file; others get it as base64 within JSON.
    if (r.header("Accept").toLower().contains("audio/wav")) return SimAnswer::bytes(200, "audio/wav", wav);
    return SimAnswer::json(200, {{u"wav"_s, QString::fromLatin1(wav.toBase64())}});
}

} // namespace sim
