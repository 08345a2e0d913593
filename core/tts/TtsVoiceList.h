// Reads the platform's list of text-to-speech voices; any thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// The list is taken whole or refused whole, so that a voice chosen by its place in the list is
// the voice the platform named there.
class TtsVoiceList {
public:
    // The "voices" array of a reply ({"voices": [{"id": "en-us-ava", "name": "Ava", ...}, ...]}),
    // entries as they came. std::nullopt when the field is missing or not an array, or any entry
    // is not an object with a non-empty string "id" that no earlier entry has, and a "name" that
    // is a string when present.
    static std::optional<QJsonArray> read(const QJsonObject &reply);
};
