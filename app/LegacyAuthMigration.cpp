/*
 * Moves credentials from the profile's numbered sections into the key store. collect reads them
 * with their section index, migrateLegacyCredentials answers with the indexes it moved, and run
 * clears those sections and syncs the config.
 */
#include "LegacyAuthMigration.h"

#include "model/auth/SecureKeyStore.h"
#include "sdk/Config.h"
#include "tool/Utils.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
constexpr int SectionCount = 64;

std::string sectionName(int index) {
    return "auth_info_" + std::to_string(index);
}
} // namespace

QList<LegacyAuthSection> LegacyAuthMigration::collect(const std::shared_ptr<tavrel::Config> &config) {
    QList<LegacyAuthSection> sections;
    if (!config)
        return sections;
    for (int n = 0; n < SectionCount; ++n) {
        const std::string section = sectionName(n);
        // A gap does not end the scan: a partly successful run can leave section 2 without 0 and
        // 1.
        if (!config->hasSection(section))
            continue;
        const auto read = [&](const char *key) {
            return Utils::coreStringToAppString(config->getString(section, key, std::string()));
        };
        sections.append({n, read("username"), read("domain"), read("passwd"), read("ha1")});
    }
    return sections;
}

int LegacyAuthMigration::run(const std::shared_ptr<tavrel::Config> &config, SecureKeyStore &store) {
    const QList<LegacyAuthSection> sections = collect(config);
    if (sections.isEmpty())
        return 0;
    const QList<int> moved = migrateLegacyCredentials(sections, store);
    if (moved.size() < sections.size())
        qWarning().noquote() << u"[App]: some stored line credentials stay in the profile until the OS keychain "
                                u"accepts them"_s;
    // Cleared only after the move: with sections 0, 2 and 5 found and 0 and 5 moved, section 2
    // stays for a later run.
    for (const int index : moved)
        config->cleanSection(sectionName(index));
    if (!moved.isEmpty())
        config->sync();
    return int(moved.size());
}
