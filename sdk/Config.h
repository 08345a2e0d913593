// The SDK configuration: the tavrelrc INI store over a read-only factory layer; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

class TestControl;

// Reads look in the file's own entries first, then in the factory file's. Writes go to the
// file's own entries only and reach the disk with sync(). Sections and keys keep the order in
// which they were read or added. A lock such as "key/readonly" is an ordinary entry: the
// callers decide what it means.
class Config : public Object {
public:
    // A configuration over the file (may be empty: in memory only) and the factory file (may
    // be empty). Null when either file exists but cannot be read.
    static std::shared_ptr<Config> create(const std::string &path, const std::string &factoryPath);
    // A read-only configuration parsed from INI text.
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
    friend class TestControl;
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    using Layer = std::vector<Section>;

    Config() = default;
    static void parse(const std::string &text, Layer &layer);
    static Section *findSection(Layer &layer, const std::string &name);
    static const Section *findSection(const Layer &layer, const std::string &name);
    std::optional<std::string> lookup(const std::string &section, const std::string &key) const;

    Layer m_own;
    Layer m_factory;
    std::string m_path;
    std::string m_factoryPath;
    bool m_fromString = false;
    bool m_forceSyncFailure = false; // set by the test control face
    bool m_forceReadonly = false;    // set by the test control face
};

} // namespace tavrel
