// The voice list and greeting states the text-to-speech service answers, and their readers;
// pure, any thread.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace Tts {

inline constexpr char16_t kTypeUnavailable[] = u"unavailable";
inline constexpr char16_t kTypeBusy[] = u"busy";
inline constexpr char16_t kTypeName[] = u"name";

struct Voice {
    QString id;
    QString name;
    QString language;
    QString gender;
};

struct Greeting {
    bool custom = false; // "source" is "custom" (made by the user), not "default"
    QString text;
    QString voice;
    QString language;
    QString updatedAt;
};

struct GreetingState {
    Greeting active;
    bool hasPrevious = false;
    Greeting previous; // empty unless hasPrevious
};

// The "voices" array in order; a voice without id, name (falls back to the id) or language is
// dropped. Anything but an array gives no voice.
std::vector<Voice> parseVoices(const QJsonObject &reply);
// Empty unless an object whose "source" is exactly "custom" or "default".
std::optional<Greeting> parseGreeting(const QJsonValue &value);
// Empty when "active" is not a greeting, or "previous" is present, not null and not a greeting.
std::optional<GreetingState> parseGreetingState(const QJsonObject &reply);

} // namespace Tts
