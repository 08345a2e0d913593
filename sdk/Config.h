// The SDK configuration: the tavrelrc INI store over a read-only factory layer; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrel {

class TestControl;

// Reads look in the file's own entries first, then in the factory file's. Writes go to the
// file's own entries only and reach the disk with sync(). Sections and keys keep the order in
// which they were read or added. A lock such as "key/readonly" is an ordinary entry: the
// callers decide what it means. A value is kept as given, blanks included (a line break
// becomes a space); a key or section name that would not read back the same from the file
// is refused (see isValidName), by the setters and by the reader alike, so that every entry
// read can be changed by the program. Parsing and look-ups take time linear in the text and
// constant per entry.
class Config : public Object {
public:
    // A configuration over the file (may be empty: in memory only) and the factory file (may
    // be empty). Null when either file exists but cannot be read or holds a broken section
    // header.
    static std::shared_ptr<Config> create(const std::string &path, const std::string &factoryPath);
    // A read-only configuration parsed from INI text; null when a section header is broken.
    static std::shared_ptr<Config> createFromString(const std::string &text);

    std::string getString(const std::string &section, const std::string &key, const std::string &defaultValue) const;
    // A value that is no number (decimal or 0x hexadecimal) gives the default.
    int getInt(const std::string &section, const std::string &key, int defaultValue) const;
    int64_t getInt64(const std::string &section, const std::string &key, int64_t defaultValue) const;
    float getFloat(const std::string &section, const std::string &key, float defaultValue) const;
    // A number (non-zero is true) or "true"/"false"/"yes"/"no"; anything else gives the default.
    bool getBool(const std::string &section, const std::string &key, bool defaultValue) const;
    // Comma-separated values.
    std::list<std::string> getStringList(const std::string &section, const std::string &key,
                                         const std::list<std::string> &defaultValue) const;

    // Whether the text can name a key or a section: not empty, no blank at either end, no
    // '=', '[', ']' or line break, and no leading '#' or ';' (a comment in the file).
    static bool isValidName(const std::string &name);

    // The setters refuse (and log) a section or key that is no valid name.
    void setString(const std::string &section, const std::string &key, const std::string &value);
    void setInt(const std::string &section, const std::string &key, int value);
    void setInt64(const std::string &section, const std::string &key, int64_t value);
    void setFloat(const std::string &section, const std::string &key, float value);
    void setBool(const std::string &section, const std::string &key, bool value);
    void setStringList(const std::string &section, const std::string &key, const std::list<std::string> &value);

    bool hasEntry(const std::string &section, const std::string &key) const;
    bool hasSection(const std::string &section) const;
    // Removes the file's own entry or section; factory values stay visible as defaults.
    void cleanEntry(const std::string &section, const std::string &key);
    void cleanSection(const std::string &section);
    // The file's sections in file order, then the factory-only ones in factory order.
    std::list<std::string> getSectionsNamesList() const;
    std::list<std::string> getKeysNamesList(const std::string &section) const;

    // Writes the file's own entries atomically through the file layer. 0 on success; -1 when
    // the configuration is read-only, has no file, or the write fails.
    int sync();
    // True for a configuration made from a string, or whose file (or folder, for a file not
    // yet written) this process cannot write.
    bool isReadonly() const;
    std::string getFilename() const;
    std::string getFactoryFilename() const;
    // The file's own entries as INI text, as sync() writes them.
    std::string dump() const;

    // Loads entries from the XML form (<config><section name><entry name overwrite>value).
    // An entry with overwrite="true" replaces what is there, any other is added only when
    // absent. Empty result on success, else the error text (nothing is written then).
    std::string loadFromXmlFile(const std::string &path);
    std::string loadFromXmlString(const std::string &xml);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::unordered_map<std::string, size_t> index; // key -> position in entries
        void set(const std::string &key, const std::string &value);
        const std::string *find(const std::string &key) const;
        void erase(const std::string &key);
    };
    struct Layer {
        std::vector<Section> sections;
        std::unordered_map<std::string, size_t> index; // name -> position in sections
        Section &obtain(const std::string &name);
        Section *find(const std::string &name);
        const Section *find(const std::string &name) const;
        void erase(const std::string &name);
    };

    Config() = default;
    // false on a broken section header; the layer is then incomplete.
    static bool parse(const std::string &text, Layer &layer);
    std::optional<std::string> lookup(const std::string &section, const std::string &key) const;

    Layer m_own;
    Layer m_factory;
    std::string m_path;
    std::string m_factoryPath;
    bool m_fromString = false;
};

} // namespace tavrel
