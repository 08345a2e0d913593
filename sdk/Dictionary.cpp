/*
 * Stores texts by key in a vector of pairs searched from the front, which keeps insertion order at
 * the cost of a linear scan per lookup. setString looks for the key before appending, so keys stay
 * unique.
 */
#include "sdk/Dictionary.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<Dictionary> Dictionary::create() {
    return std::shared_ptr<Dictionary>(new Dictionary());
}

std::list<std::string> Dictionary::getKeys() const {
    std::list<std::string> keys;
    for (const auto &entry : m_entries)
        keys.push_back(entry.first);
    return keys;
}

bool Dictionary::hasKey(const std::string &key) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto &entry) { return entry.first == key; });
}

std::string Dictionary::getString(const std::string &key) const {
    for (const auto &entry : m_entries)
        if (entry.first == key)
            return entry.second;
    // A stored empty text looks the same; hasKey tells them apart.
    return {};
}

void Dictionary::setString(const std::string &key, const std::string &value) {
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

} // namespace tavrel
