#include "PrivacyConfig.h"

#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "sdk/c/tavrel_c.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QDebug>
#include <QString>

#include <functional>
#include <optional>

namespace {

const std::string kPrivacySection = "ui";
const std::string kPrivacyMode = "privacy_mode";
const std::string kRetention = "call_history_retention_days";
const std::string kCrashReports = "send_crash_reports";

const QString kLog = QStringLiteral("[PrivacyConfig]: %1");

// A value as the configuration holds it; nullopt stands for an absent entry where absence
// has a meaning of its own (the crash-report consent).
using Value = std::optional<int>;
using Reader = std::function<Value(const std::shared_ptr<tavrel::Config> &)>;
using Writer = std::function<void(const std::shared_ptr<tavrel::Config> &, Value)>;

// The value the file holds, read through a configuration of its own; nullopt when the
// configuration has no file or the file cannot be read.
std::optional<Value> readBack(const std::shared_ptr<tavrel::Config> &config, const Reader &read) {
    const char *name = tavrel_config_get_filename(tavrel::toC(config.get()));
    if (!name || !*name)
        return std::nullopt;
    const auto fileConfig = tavrel::Factory::get()->createConfig(name);
    if (!fileConfig)
        return std::nullopt;
    return read(fileConfig);
}

// Refuses a read-only configuration; writes; syncs; reads back from the file. Any failure
// after the write puts the old value back in memory and, unless the file still holds it,
// syncs again so that the file agrees (the first sync may have written the new value before
// the read-back failed). A file that cannot be brought back is logged: memory and disk then
// disagree until the next successful sync.
bool verifiedSave(const std::shared_ptr<tavrel::Config> &config, Value value, const Reader &read,
                  const Writer &write, const char *what) {
    if (!config || config->isReadonly())
        return false;
    const Value old = read(config);
    write(config, value);
    if (config->sync() == 0 && !config->isReadonly() && readBack(config, read) == std::optional<Value>(value))
        return true;
    write(config, old);
    const auto holdsOld = [&] { return readBack(config, read) == std::optional<Value>(old); };
    if (!holdsOld() && (config->sync() != 0 || !holdsOld()))
        qWarning().noquote() << kLog.arg(QStringLiteral("%1 could not be saved nor restored on disk; the profile "
                                                        "file may hold another value until the next save")
                                             .arg(QLatin1String(what)));
    return false;
}

// The user's own entries, lock left aside: what a save writes and checks.
Value readPrivacyMode(const std::shared_ptr<tavrel::Config> &c) {
    return c->getBool(kPrivacySection, kPrivacyMode, false) ? 1 : 0;
}

Value readRetention(const std::shared_ptr<tavrel::Config> &c) {
    const int days = PrivacyConfig::rawRetentionDays(c);
    return PrivacyPolicy::validRetentionDays(days) ? days : 0;
}

// The value of a lock entry, when the key is locked.
std::optional<int> lockedValue(const std::shared_ptr<tavrel::Config> &config, const std::string &key) {
    const std::string lock = key + "/readonly";
    if (!config || !config->hasEntry(kPrivacySection, lock))
        return std::nullopt;
    return config->getInt(kPrivacySection, lock, 0);
}

Value readConsentEntry(const std::shared_ptr<tavrel::Config> &c) {
    return c->hasEntry(kPrivacySection, kCrashReports) ? Value(c->getInt(kPrivacySection, kCrashReports, 0)) : std::nullopt;
}

} // namespace

bool PrivacyConfig::isLocked(const std::shared_ptr<tavrel::Config> &config, const char *key) {
    return lockedValue(config, key).has_value();
}

bool PrivacyConfig::crashReporterEnabled(const std::shared_ptr<tavrel::Config> &config) {
    if (const auto locked = lockedValue(config, kCrashReports))
        return *locked != 0;
    if (!config || !config->hasEntry(kPrivacySection, kCrashReports))
        return false;
    return config->getInt(kPrivacySection, kCrashReports, 0) != 0;
}

bool PrivacyConfig::setCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config, bool enabled) {
    // The entry's presence is part of the value (absent is off), so the old state is
    // restored by writing the old entry or removing it again.
    return verifiedSave(config, enabled ? 1 : 0, readConsentEntry,
                        [](const std::shared_ptr<tavrel::Config> &c, Value v) {
                            if (v)
                                c->setInt(kPrivacySection, kCrashReports, *v);
                            else
                                c->cleanEntry(kPrivacySection, kCrashReports);
                        },
                        "crash-report consent");
}

bool PrivacyConfig::privacyMode(const std::shared_ptr<tavrel::Config> &config) {
    if (const auto locked = lockedValue(config, kPrivacyMode))
        return *locked != 0;
    return config && config->getBool(kPrivacySection, kPrivacyMode, false);
}

int PrivacyConfig::rawRetentionDays(const std::shared_ptr<tavrel::Config> &config) {
    return config ? config->getInt(kPrivacySection, kRetention, 0) : 0;
}

int PrivacyConfig::retentionDays(const std::shared_ptr<tavrel::Config> &config) {
    const int days = lockedValue(config, kRetention).value_or(rawRetentionDays(config));
    return PrivacyPolicy::validRetentionDays(days) ? days : 0;
}

bool PrivacyConfig::savePrivacyMode(const std::shared_ptr<tavrel::Config> &config, bool enabled) {
    return verifiedSave(config, enabled ? 1 : 0, readPrivacyMode,
                        [](const std::shared_ptr<tavrel::Config> &c, Value v) {
                            c->setBool(kPrivacySection, kPrivacyMode, v.value_or(0) != 0);
                        },
                        "privacy mode");
}

bool PrivacyConfig::saveRetentionDays(const std::shared_ptr<tavrel::Config> &config, int days) {
    if (!PrivacyPolicy::validRetentionDays(days))
        return false;
    return verifiedSave(config, days, readRetention,
                        [](const std::shared_ptr<tavrel::Config> &c, Value v) {
                            c->setInt(kPrivacySection, kRetention, v.value_or(0));
                        },
                        "call-history retention");
}

void PrivacyConfig::writePrivacyMode(const std::shared_ptr<tavrel::Config> &config, bool enabled) {
    if (config && !isLocked(config, kPrivacyMode.c_str()) && readPrivacyMode(config) != Value(enabled ? 1 : 0))
        config->setBool(kPrivacySection, kPrivacyMode, enabled);
}

bool PrivacyConfig::writeRetentionDays(const std::shared_ptr<tavrel::Config> &config, int days) {
    if (!config || !PrivacyPolicy::validRetentionDays(days))
        return false;
    if (!isLocked(config, kRetention.c_str()) && rawRetentionDays(config) != days)
        config->setInt(kPrivacySection, kRetention, days);
    return true;
}

void PrivacyConfig::writeCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config, bool enabled) {
    if (config && !isLocked(config, kCrashReports.c_str()) && readConsentEntry(config) != Value(enabled ? 1 : 0))
        config->setInt(kPrivacySection, kCrashReports, enabled ? 1 : 0);
}

bool PrivacyConfig::fileAgrees(const std::shared_ptr<tavrel::Config> &config) {
    if (!config)
        return false;
    for (const Reader &read : {Reader(readPrivacyMode), Reader(readRetention), Reader(readConsentEntry)})
        if (readBack(config, read) != std::optional<Value>(read(config)))
            return false;
    return true;
}
