// An ordered map of texts handed out by the SDK (per-parameter errors of a request); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

class Dictionary : public Object {
public:
    static std::shared_ptr<Dictionary> create();

    // Keys in the order they were first set.
    std::list<std::string> getKeys() const;
    bool hasKey(const std::string &key) const;
    // Empty when the key is absent.
    std::string getString(const std::string &key) const;
    // Replaces the value of a key already set, keeping its place.
    void setString(const std::string &key, const std::string &value);
    bool isEmpty() const { return m_entries.empty(); }

private:
    Dictionary() = default;
    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace tavrel
