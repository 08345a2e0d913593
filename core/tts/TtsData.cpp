/*
 * Turns the service's JSON replies into plain structs. A bad voice costs only its own entry,
 * whereas a bad greeting makes the whole state unreadable, so a caller gets either a complete
 * GreetingState or none. parseGreetingState reads both of its greetings through parseGreeting.
 */
#include "TtsData.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace Tts {

std::vector<Voice> parseVoices(const QJsonObject &reply) {
    std::vector<Voice> voices;
    const QJsonArray list = reply.value(u"voices"_s).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        Voice voice;
        voice.id = object.value(u"id"_s).toString().trimmed();
        // The id stands in only when "name" is missing or not a string. A name that is a blank
        // string stays blank after trimming, and the voice is dropped below.
        voice.name = object.value(u"name"_s).toString(voice.id).trimmed();
        voice.language = object.value(u"language"_s).toString().trimmed();
        voice.gender = object.value(u"gender"_s).toString().trimmed();
        if (!voice.id.isEmpty() && !voice.name.isEmpty() && !voice.language.isEmpty())
            voices.push_back(voice);
    }
    return voices;
}

std::optional<Greeting> parseGreeting(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue source = object.value(u"source"_s);
    if (!source.isString() || (source.toString() != u"custom"_s && source.toString() != u"default"_s))
        return std::nullopt;
    Greeting greeting;
    greeting.custom = source.toString() == u"custom"_s;
    // Only "source" is required: the remaining fields become empty strings when absent or of
    // another type.
    greeting.text = object.value(u"text"_s).toString();
    greeting.voice = object.value(u"voice"_s).toString();
    greeting.language = object.value(u"language"_s).toString();
    greeting.updatedAt = object.value(u"updatedAt"_s).toString();
    return greeting;
}

std::optional<GreetingState> parseGreetingState(const QJsonObject &reply) {
    const std::optional<Greeting> active = parseGreeting(reply.value(u"active"_s));
    if (!active)
        return std::nullopt;
    GreetingState state;
    state.active = *active;
    // A null "previous" counts the same as an absent one: the state is valid and hasPrevious stays
    // false.
    if (reply.contains(u"previous"_s) && !reply.value(u"previous"_s).isNull()) {
        const std::optional<Greeting> previous = parseGreeting(reply.value(u"previous"_s));
        if (!previous)
            return std::nullopt;
        state.hasPrevious = true;
        state.previous = *previous;
    }
    return state;
}

} // namespace Tts
