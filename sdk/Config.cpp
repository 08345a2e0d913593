/*
 * Keeps settings as named sections of key=value entries in two layers and converts them to and
 * from typed values. parse() fills the layers from text; lookup() serves the getters, trying m_own
 * first and m_factory second. The typed setters and the XML import go through setString(), which
 * checks names and keeps a value on one line so that dump() writes text parse() can read back.
 * Setting, cleaning and dumping work on m_own alone, so factory values act as defaults beneath it.
 * Changes stay in memory until sync() writes the file.
 */
#include "sdk/Config.h"

#include "sdk/SdkHooks.h"
#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <sstream>

namespace tavrel {

namespace {
// Strips blanks and line ends from both ends; text of nothing else gives an empty string. Used
// when a value is interpreted, while the stored value keeps its blanks.
std::string trimConfigText(const std::string &s) {
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// The whole trimmed text has to be a number: "12px" gives nothing. "0x1F" gives 31, while "010" is
// decimal 10, since base 16 is chosen only by the prefix and octal is not read. Numbers too large
// for long long come back as its nearest limit.
std::optional<long long> toNumber(const std::string &text) {
    const std::string t = trimConfigText(text);
    if (t.empty())
        return std::nullopt;
    const char *begin = t.c_str();
    char *end = nullptr;
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const long long value = std::strtoll(begin, &end, hex ? 16 : 10);
    if (end == begin || *end != '\0')
        return std::nullopt;
    return value;
}
} // namespace

// Accepts the names that survive a dump() and parse() round trip. A leading '#' or ';' would turn
// the entry into a comment, a '=' would split the key early, and outer blanks would be lost.
// Blanks inside a name are allowed.
bool Config::isValidName(const std::string &name) {
    if (name.empty() || name.front() == '#' || name.front() == ';')
        return false;
    // The casts matter for UTF-8 names: std::isspace is undefined for a negative char.
    if (std::isspace(static_cast<unsigned char>(name.front())) || std::isspace(static_cast<unsigned char>(name.back())))
        return false;
    return name.find_first_of("=[]\r\n") == std::string::npos;
}

// entries keeps the file order and index maps each key to its position. A repeated key keeps its
// first place and takes the last value: a=1, b=2, a=3 leaves a=3, b=2.
void Config::Section::set(const std::string &key, const std::string &value) {
    const auto [it, added] = index.try_emplace(key, entries.size());
    if (added)
        entries.emplace_back(key, value);
    else
        entries[it->second].second = value;
}

// The pointer leads into entries, so use or copy it before the section is changed again.
const std::string *Config::Section::find(const std::string &key) const {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
}

void Config::Section::erase(const std::string &key) {
    const auto it = index.find(key);
    if (it == index.end())
        return;
    entries.erase(entries.begin() + std::ptrdiff_t(it->second));
    // Entries behind the erased one move up, so their positions are stale: erasing b from a, b, c
    // moves c from 2 to 1. The index is rebuilt from scratch.
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        index.emplace(entries[i].first, i);
}

// Finds the section or appends an empty one. Do not hold the reference across another obtain() or
// erase(), which can move the sections.
Config::Section &Config::Layer::obtain(const std::string &name) {
    const auto [it, added] = index.try_emplace(name, sections.size());
    if (added)
        sections.push_back({name, {}, {}});
    return sections[it->second];
}

Config::Section *Config::Layer::find(const std::string &name) {
    const auto it = index.find(name);
    return it == index.end() ? nullptr : &sections[it->second];
}

const Config::Section *Config::Layer::find(const std::string &name) const {
    const auto it = index.find(name);
    return it == index.end() ? nullptr : &sections[it->second];
}

void Config::Layer::erase(const std::string &name) {
    const auto it = index.find(name);
    if (it == index.end())
        return;
    sections.erase(sections.begin() + std::ptrdiff_t(it->second));
    // Later sections have moved up by one, so the name index is rebuilt as in Section::erase.
    index.clear();
    for (size_t i = 0; i < sections.size(); ++i)
        index.emplace(sections[i].name, i);
}

// Returns null if either file exists but cannot be read or parsed, so callers must check the
// result.
std::shared_ptr<Config> Config::create(const std::string &path, const std::string &factoryPath) {
    std::shared_ptr<Config> config(new Config());
    auto files = FileLayer::instance();
    config->m_path = path;
    config->m_factoryPath = factoryPath;
    // A write the last run was killed in left its temporary: the file itself is whole.
    FileLayer::removeLeftoverTemporary(path);
    // The pairs hold pointers, so the loop fills the config's own two layers.
    for (const auto &[file, layer] : {std::pair{&path, &config->m_own}, std::pair{&factoryPath, &config->m_factory}}) {
        // A missing file is no error: its layer stays empty and the getters fall back to the other
        // layer or the caller's default.
        if (file->empty() || !files->exists(*file))
            continue;
        const auto text = files->read(*file);
        if (!text) {
            LoggingService::get()->write("tavrel", LogLevel::Error, "Cannot read the configuration " + *file);
            // An unreadable file must not pass for an empty one, or the next sync() would replace
            // its contents.
            return nullptr;
        }
        if (!parse(*text, *layer)) {
            // Never rewritten from a partial read: the caller keeps the file as it is.
            LoggingService::get()->write("tavrel", LogLevel::Error, "Broken section header in the configuration " + *file);
            return nullptr;
        }
    }
    return config;
}

std::shared_ptr<Config> Config::createFromString(const std::string &text) {
    std::shared_ptr<Config> config(new Config());
    // Makes sync() return -1 and isReadonly() true, as there is no file behind this text.
    config->m_fromString = true;
    if (!parse(text, config->m_own))
        return nullptr;
    return config;
}

// Adds the text's entries to the layer, line by line. Only a broken section header fails; other
// lines that do not fit are skipped. On false the layer holds what came before the bad header, and
// both callers then discard the whole config.
bool Config::parse(const std::string &text, Layer &layer) {
    Section *current = nullptr;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        // The last line may lack its line break; lineStart then passes the end and the loop stops.
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // '#' and ';' start a comment only as the first non-blank character; in key=a;b they
        // belong to the value.
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#' || line[first] == ';')
            continue;
        line.remove_prefix(first);
        if (line.front() == '[') {
            // Blanks after the bracket are allowed: in "[net]  " last is 4 and the name is the 3
            // characters from 1. Other text after it, as in "[net] ; x", makes the header broken,
            // as does the empty name in "[]".
            const auto last = line.find_last_not_of(" \t");
            const std::string name(line.substr(1, last - 1));
            if (line[last] != ']' || last < 1 || !isValidName(name))
                return false;
            // A header that occurs again continues the earlier section, so its entries are merged.
            current = &layer.obtain(name);
            continue;
        }
        const auto eq = line.find('=');
        // A line without '=' or ahead of the first section header has no place in the layer and is
        // passed over.
        if (eq == std::string_view::npos || !current)
            continue;
        // The first '=' splits the line, so values may contain more of them: "a = b=c" gives key
        // "a" and value " b=c".
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        if (key.empty())
            continue;
        // A name the setters refuse would stand in the file for good, beyond the program's
        // reach: it is left out, and the value (perhaps a secret) is not logged.
        if (!isValidName(std::string(key))) {
            LoggingService::get()->write("tavrel", LogLevel::Warning,
                                         "Configuration entry left out: invalid key name in section " + current->name);
            continue;
        }
        // The value is everything after '=': blanks at either end belong to it.
        current->set(std::string(key), std::string(line.substr(eq + 1)));
    }
    return true;
}

// An own entry wins even when its value is empty, so "key=" in the own file hides a factory value.
std::optional<std::string> Config::lookup(const std::string &section, const std::string &key) const {
    for (const Layer *layer : {&m_own, &m_factory}) {
        if (const Section *s = layer->find(section))
            if (const std::string *value = s->find(key))
                return *value;
    }
    return std::nullopt;
}

std::string Config::getString(const std::string &section, const std::string &key,
                              const std::string &defaultValue) const {
    return lookup(section, key).value_or(defaultValue);
}

// An own value that is not a number gives the default, not the factory's value: own "abc", factory
// "5" and default 1 give 1.
int Config::getInt(const std::string &section, const std::string &key, int defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    const auto number = toNumber(*value);
    return number ? int(*number) : defaultValue;
}

int64_t Config::getInt64(const std::string &section, const std::string &key, int64_t defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    const auto number = toNumber(*value);
    return number ? int64_t(*number) : defaultValue;
}

float Config::getFloat(const std::string &section, const std::string &key, float defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    const std::string t = trimConfigText(*value);
    char *end = nullptr;
    const float f = std::strtof(t.c_str(), &end);
    // Empty text needs its own test: strtof would stop at the terminator and it would pass for 0.
    return (t.empty() || *end != '\0') ? defaultValue : f;
}

// Any number but 0 is true, so "2" is true. The words are matched in lower case only; "True" gives
// the default.
bool Config::getBool(const std::string &section, const std::string &key, bool defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    if (const auto number = toNumber(*value))
        return *number != 0;
    const std::string t = trimConfigText(*value);
    if (t == "true" || t == "yes")
        return true;
    if (t == "false" || t == "no")
        return false;
    return defaultValue;
}

// Splits at commas, trims the items and drops blank ones: "a, ,b" gives a and b. An entry that
// exists but is empty gives an empty list, not the default.
std::list<std::string> Config::getStringList(const std::string &section, const std::string &key,
                                             const std::list<std::string> &defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    std::list<std::string> result;
    std::istringstream in(*value);
    std::string item;
    while (std::getline(in, item, ','))
        if (!trimConfigText(item).empty())
            result.push_back(trimConfigText(item));
    return result;
}

// The setters' common path into m_own. A refused name is only logged, and the caller gets no
// result to check.
void Config::setString(const std::string &section, const std::string &key, const std::string &value) {
    if (!isValidName(section) || !isValidName(key)) {
        LoggingService::get()->write("tavrel", LogLevel::Warning, "Configuration entry refused: invalid section or key name");
        return;
    }
    // A line break would end the entry in the file; keep the value on one line.
    std::string oneLine = value;
    // Each break character becomes one blank, so "a\r\nb" is stored with two blanks between a and
    // b.
    for (char &c : oneLine)
        if (c == '\n' || c == '\r')
            c = ' ';
    m_own.obtain(section).set(key, oneLine);
}

void Config::setInt(const std::string &section, const std::string &key, int value) {
    setString(section, key, std::to_string(value));
}

void Config::setInt64(const std::string &section, const std::string &key, int64_t value) {
    setString(section, key, std::to_string(value));
}

void Config::setFloat(const std::string &section, const std::string &key, float value) {
    std::ostringstream out;
    // The stream's default precision keeps six significant digits: 0.1234567 is stored as
    // 0.123457.
    out << value;
    setString(section, key, out.str());
}

void Config::setBool(const std::string &section, const std::string &key, bool value) {
    setString(section, key, value ? "1" : "0");
}

// Items are joined as they are, so they must not contain commas: getStringList() would split them
// there.
void Config::setStringList(const std::string &section, const std::string &key, const std::list<std::string> &value) {
    std::string joined;
    for (const auto &item : value) {
        if (!joined.empty())
            joined += ',';
        joined += item;
    }
    setString(section, key, joined);
}

// Counts factory entries too, so it can still be true after cleanEntry().
bool Config::hasEntry(const std::string &section, const std::string &key) const {
    return lookup(section, key).has_value();
}

bool Config::hasSection(const std::string &section) const {
    return m_own.find(section) || m_factory.find(section);
}

// Removes the own entry only; a factory value under the same key shows through again.
void Config::cleanEntry(const std::string &section, const std::string &key) {
    if (Section *s = m_own.find(section))
        s->erase(key);
}

void Config::cleanSection(const std::string &section) {
    m_own.erase(section);
}

// Own sections come first in their order, then the factory's that m_own lacks, so a name in both
// appears once.
std::list<std::string> Config::getSectionsNamesList() const {
    std::list<std::string> names;
    for (const auto &s : m_own.sections)
        names.push_back(s.name);
    for (const auto &s : m_factory.sections)
        if (!m_own.find(s.name))
            names.push_back(s.name);
    return names;
}

std::list<std::string> Config::getKeysNamesList(const std::string &section) const {
    std::list<std::string> keys;
    const Section *own = m_own.find(section);
    if (own)
        for (const auto &entry : own->entries)
            keys.push_back(entry.first);
    // Adds only keys the own section lacks; with no own section, all the factory's are added.
    if (const Section *s = m_factory.find(section))
        for (const auto &entry : s->entries)
            if (!own || !own->find(entry.first))
                keys.push_back(entry.first);
    return keys;
}

// Writes the own layer only. Comments and lines parse() skipped were not kept, so they disappear
// from the file at the next sync().
std::string Config::dump() const {
    std::string out;
    for (const auto &s : m_own.sections) {
        out += '[' + s.name + "]\n";
        for (const auto &entry : s.entries)
            out += entry.first + '=' + entry.second + '\n';
        out += '\n';
    }
    return out;
}

// Returns 0 once the whole own layer is written, otherwise -1. An installed hook can refuse before
// the file is touched.
int Config::sync() {
    if (m_fromString || m_path.empty())
        return -1;
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->failConfigSync(*this))
        return -1;
    return FileLayer::instance()->write(m_path, dump()) ? 0 : -1;
}

// Only informs: the setters do not consult it and go on changing the values in memory.
bool Config::isReadonly() const {
    if (m_fromString)
        return true;
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->configReadonly(*this))
        return true;
    if (m_path.empty())
        return false;
    return !FileLayer::instance()->isWritable(m_path);
}

std::string Config::getFilename() const {
    return m_path;
}

std::string Config::getFactoryFilename() const {
    return m_factoryPath;
}

// Returns an empty string on success, otherwise the error text, as loadFromXmlString() does.
std::string Config::loadFromXmlFile(const std::string &path) {
    const auto text = FileLayer::instance()->read(path);
    if (!text)
        return "cannot read " + path;
    return loadFromXmlString(*text);
}

std::string Config::loadFromXmlString(const std::string &xml) {
    struct Entry {
        std::string section, key, value;
        bool overwrite;
    };
    // Entries are collected first and applied after the whole document has been read, so an error
    // anywhere leaves the configuration unchanged.
    std::vector<Entry> entries;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::string section;
    bool sawConfig = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto name = reader.name();
        if (name == u"config") {
            sawConfig = true;
        } else if (name == u"section") {
            // The name holds until the next section element; closing tags are not looked at.
            section = reader.attributes().value(QStringLiteral("name")).toString().toStdString();
        } else if (name == u"entry") {
            const auto attributes = reader.attributes();
            const std::string key = attributes.value(QStringLiteral("name")).toString().toStdString();
            // A missing overwrite attribute counts as false; "TRUE" counts as true.
            const bool overwrite = attributes.value(QStringLiteral("overwrite")).toString().compare(u"true", Qt::CaseInsensitive) == 0;
            // Read after the attributes, as it moves the reader on to the closing tag. A child
            // element inside the entry sets the reader's error, which is returned after the loop.
            const std::string value = reader.readElementText().toStdString();
            if (section.empty() || key.empty())
                return "entry without section or name";
            if (!isValidName(section) || !isValidName(key))
                return "invalid section or entry name";
            entries.push_back({section, key, value, overwrite});
        }
    }
    // atEnd() is also true after an error, so leaving the loop does not yet mean a complete
    // document.
    if (reader.hasError())
        return reader.errorString().toStdString();
    if (!sawConfig)
        return "no config element";
    // Without overwrite a value present in either layer stays, the factory's included. Entries are
    // applied in order, so for a key given twice the first wins without overwrite and the last
    // wins with it.
    for (const auto &e : entries)
        if (e.overwrite || !hasEntry(e.section, e.key))
            setString(e.section, e.key, e.value);
    return {};
}

} // namespace tavrel
