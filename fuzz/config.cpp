// The configuration file: any text loads, what is written loads back to the same entries, and a
// value set by the program can neither add entries nor sections.
#include "fuzz/FuzzCheck.h"
#include "sdk/Config.h"

#include <algorithm>

using tavrel::Config;

namespace {

using Entries = std::list<std::pair<std::string, std::list<std::pair<std::string, std::string>>>>;

Entries entriesOf(const Config &config) {
    Entries entries;
    for (const auto &section : config.getSectionsNamesList()) {
        std::list<std::pair<std::string, std::string>> keys;
        for (const auto &key : config.getKeysNamesList(section))
            keys.emplace_back(key, config.getString(section, key, "\x01missing"));
        entries.emplace_back(section, std::move(keys));
    }
    return entries;
}

void checkRoundTrip(const Config &config) {
    const std::string written = config.dump();
    const auto again = Config::createFromString(written);
    FUZZ_CHECK(again, "written configuration loads");
    FUZZ_CHECK(entriesOf(*again) == entriesOf(config), "written configuration loads back the same entries");
    FUZZ_CHECK(again->dump() == written, "writing is stable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [text, setting] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
    const auto config = Config::createFromString(text);
    if (!config)
        return 0;
    checkRoundTrip(*config);

    // The second part is "section\nkey\nvalue": what the program stores must come back as it
    // was, or be refused, and never change anything else.
    const size_t first = setting.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : setting.find('\n', first + 1);
    if (second == std::string::npos)
        return 0;
    const std::string section = setting.substr(0, first);
    const std::string key = setting.substr(first + 1, second - first - 1);
    const std::string value = setting.substr(second + 1);
    const auto before = entriesOf(*config);
    config->setString(section, key, value);
    auto after = entriesOf(*config);
    if (config->hasEntry(section, key)) {
        // A value stays on its line: line breaks are stored as spaces.
        std::string stored = value;
        std::replace_if(stored.begin(), stored.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        FUZZ_CHECK(config->getString(section, key, {}) == stored, "a stored value reads back");
        const auto reloaded = Config::createFromString(config->dump());
        FUZZ_CHECK(reloaded && reloaded->getString(section, key, "\x01missing") == stored,
                   "a stored value loads back from the written file");
        // Apart from the one entry, everything stays as it was.
        for (auto &[name, keys] : after)
            if (name == section)
                keys.remove_if([&](const auto &entry) { return entry.first == key; });
        after.remove_if([&](const auto &s) { return s.first == section && s.second.empty(); });
        auto expected = before;
        for (auto &[name, keys] : expected)
            if (name == section)
                keys.remove_if([&](const auto &entry) { return entry.first == key; });
        expected.remove_if([&](const auto &s) { return s.first == section && s.second.empty(); });
        FUZZ_CHECK(after == expected, "storing one value changes no other entry");
    } else {
        FUZZ_CHECK(after == before, "a refused value changes nothing");
    }
    checkRoundTrip(*config);
    return 0;
}
