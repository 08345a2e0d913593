#include "sdk/Config.h"

#include "sdk/FileLayer.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tavrel {

namespace {
std::string trim(const std::string &s) {
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

std::optional<long long> toNumber(const std::string &text) {
    const std::string t = trim(text);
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

std::shared_ptr<Config> Config::create(const std::string &path, const std::string &factoryPath) {
    std::shared_ptr<Config> config(new Config());
    auto files = FileLayer::instance();
    config->m_path = path;
    config->m_factoryPath = factoryPath;
    if (!path.empty() && files->exists(path)) {
        auto text = files->read(path);
        if (!text)
            return nullptr;
        parse(*text, config->m_own);
    }
    if (!factoryPath.empty() && files->exists(factoryPath)) {
        auto text = files->read(factoryPath);
        if (!text)
            return nullptr;
        parse(*text, config->m_factory);
    }
    return config;
}

std::shared_ptr<Config> Config::createFromString(const std::string &text) {
    std::shared_ptr<Config> config(new Config());
    config->m_fromString = true;
    parse(text, config->m_own);
    return config;
}

void Config::parse(const std::string &text, Layer &layer) {
    std::istringstream in(text);
    std::string line;
    Section *current = nullptr;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            if (close == std::string::npos)
                continue; // a broken section line: its entries go to the previous section
            const std::string name = trim(t.substr(1, close - 1));
            current = findSection(layer, name);
            if (!current) {
                layer.push_back({name, {}});
                current = &layer.back();
            }
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos || !current)
            continue;
        const std::string key = trim(t.substr(0, eq));
        const std::string value = trim(t.substr(eq + 1));
        if (key.empty())
            continue;
        bool replaced = false;
        for (auto &entry : current->entries) {
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            current->entries.emplace_back(key, value);
    }
}

Config::Section *Config::findSection(Layer &layer, const std::string &name) {
    for (auto &section : layer)
        if (section.name == name)
            return &section;
    return nullptr;
}

const Config::Section *Config::findSection(const Layer &layer, const std::string &name) {
    for (const auto &section : layer)
        if (section.name == name)
            return &section;
    return nullptr;
}

std::optional<std::string> Config::lookup(const std::string &section, const std::string &key) const {
    for (const Layer *layer : {&m_own, &m_factory}) {
        if (const Section *s = findSection(*layer, section))
            for (const auto &entry : s->entries)
                if (entry.first == key)
                    return entry.second;
    }
    return std::nullopt;
}

std::string Config::getString(const std::string &section, const std::string &key,
                              const std::string &defaultValue) const {
    return lookup(section, key).value_or(defaultValue);
}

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
    const std::string t = trim(*value);
    char *end = nullptr;
    const float f = std::strtof(t.c_str(), &end);
    return (t.empty() || *end != '\0') ? defaultValue : f;
}

bool Config::getBool(const std::string &section, const std::string &key, bool defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    if (const auto number = toNumber(*value))
        return *number != 0;
    const std::string t = trim(*value);
    if (t == "true" || t == "yes")
        return true;
    if (t == "false" || t == "no")
        return false;
    return defaultValue;
}

std::list<std::string> Config::getStringList(const std::string &section, const std::string &key,
                                             const std::list<std::string> &defaultValue) const {
    const auto value = lookup(section, key);
    if (!value)
        return defaultValue;
    std::list<std::string> result;
    std::istringstream in(*value);
    std::string item;
    while (std::getline(in, item, ','))
        if (!trim(item).empty())
            result.push_back(trim(item));
    return result;
}

void Config::setString(const std::string &section, const std::string &key, const std::string &value) {
    Section *s = findSection(m_own, section);
    if (!s) {
        m_own.push_back({section, {}});
        s = &m_own.back();
    }
    // A line break would end the entry in the file; keep the value on one line.
    std::string oneLine = value;
    for (char &c : oneLine)
        if (c == '\n' || c == '\r')
            c = ' ';
    for (auto &entry : s->entries) {
        if (entry.first == key) {
            entry.second = oneLine;
            return;
        }
    }
    s->entries.emplace_back(key, oneLine);
}

void Config::setInt(const std::string &section, const std::string &key, int value) {
    setString(section, key, std::to_string(value));
}

void Config::setInt64(const std::string &section, const std::string &key, int64_t value) {
    setString(section, key, std::to_string(value));
}

void Config::setFloat(const std::string &section, const std::string &key, float value) {
    std::ostringstream out;
    out << value;
    setString(section, key, out.str());
}

void Config::setBool(const std::string &section, const std::string &key, bool value) {
    setString(section, key, value ? "1" : "0");
}

void Config::setStringList(const std::string &section, const std::string &key, const std::list<std::string> &value) {
    std::string joined;
    for (const auto &item : value) {
        if (!joined.empty())
            joined += ',';
        joined += item;
    }
    setString(section, key, joined);
}

bool Config::hasEntry(const std::string &section, const std::string &key) const {
    return lookup(section, key).has_value();
}

bool Config::hasSection(const std::string &section) const {
    return findSection(m_own, section) || findSection(m_factory, section);
}

void Config::cleanEntry(const std::string &section, const std::string &key) {
    if (Section *s = findSection(m_own, section))
        std::erase_if(s->entries, [&](const auto &entry) { return entry.first == key; });
}

void Config::cleanSection(const std::string &section) {
    std::erase_if(m_own, [&](const Section &s) { return s.name == section; });
}

std::list<std::string> Config::getSectionsNamesList() const {
    std::list<std::string> names;
    for (const auto &s : m_own)
        names.push_back(s.name);
    for (const auto &s : m_factory)
        if (!findSection(m_own, s.name))
            names.push_back(s.name);
    return names;
}

std::list<std::string> Config::getKeysNamesList(const std::string &section) const {
    std::list<std::string> keys;
    if (const Section *s = findSection(m_own, section))
        for (const auto &entry : s->entries)
            keys.push_back(entry.first);
    if (const Section *s = findSection(m_factory, section))
        for (const auto &entry : s->entries)
            if (std::find(keys.begin(), keys.end(), entry.first) == keys.end())
                keys.push_back(entry.first);
    return keys;
}

std::string Config::dump() const {
    std::string out;
    for (const auto &s : m_own) {
        out += '[' + s.name + "]\n";
        for (const auto &entry : s.entries)
            out += entry.first + '=' + entry.second + '\n';
        out += '\n';
    }
    return out;
}

int Config::sync() {
    if (m_fromString || m_forceSyncFailure || m_path.empty())
        return -1;
    return FileLayer::instance()->write(m_path, dump()) ? 0 : -1;
}

bool Config::isReadonly() const {
    if (m_fromString || m_forceReadonly)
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
            section = reader.attributes().value(QStringLiteral("name")).toString().toStdString();
        } else if (name == u"entry") {
            const auto attributes = reader.attributes();
            const std::string key = attributes.value(QStringLiteral("name")).toString().toStdString();
            const bool overwrite = attributes.value(QStringLiteral("overwrite")).toString().compare(u"true", Qt::CaseInsensitive) == 0;
            const std::string value = reader.readElementText().toStdString();
            if (section.empty() || key.empty())
                return "entry without section or name";
            entries.push_back({section, key, value, overwrite});
        }
    }
    if (reader.hasError())
        return reader.errorString().toStdString();
    if (!sawConfig)
        return "no config element";
    for (const auto &e : entries)
        if (e.overwrite || !hasEntry(e.section, e.key))
            setString(e.section, e.key, e.value);
    return {};
}

} // namespace tavrel
