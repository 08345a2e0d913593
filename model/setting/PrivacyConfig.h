// Reads and saves the privacy settings (privacy mode, history retention, crash-report consent) in the SDK configuration; SDK thread.
#pragma once

#include <memory>

namespace tavrel {
class Config;
}

// All entries live in section "ui". The readers honour the administrator's lock: when
// "<key>/readonly" is present, its value is the one in force, whoever reads (the settings
// model, the history sweep, the crash reporter at start-up). The saves are verified: written,
// synced, read back from the file through a second, independent configuration; on any doubt
// the old value is put back in memory and on disk, so that the two never disagree after a
// failed save.
class PrivacyConfig {
public:
    PrivacyConfig() = delete;

    // Whether the administrator locked the key ("<key>/readonly" in [ui]).
    static bool isLocked(const std::shared_ptr<tavrel::Config> &config, const char *key);

    // Consent to send crash reports. Absent means off: reports go out only after the user
    // said yes. False for a null configuration.
    static bool crashReporterEnabled(const std::shared_ptr<tavrel::Config> &config);
    // Verified save, as savePrivacyMode; a failure puts back the old entry, or its absence.
    static bool setCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config, bool enabled);

    static bool privacyMode(const std::shared_ptr<tavrel::Config> &config);
    // 0, 1, 7 or 30; any other stored value reads as 0 (keep everything).
    static int retentionDays(const std::shared_ptr<tavrel::Config> &config);
    // The user's stored entry as it is, unvalidated and without the lock (default 0).
    static int rawRetentionDays(const std::shared_ptr<tavrel::Config> &config);

    // Plain writes into memory for a save that writes every setting in one sync and checks
    // the file afterwards with fileAgrees(); a locked key is left alone. writeRetentionDays
    // refuses (false, nothing written) a value that is not valid.
    static void writePrivacyMode(const std::shared_ptr<tavrel::Config> &config, bool enabled);
    static bool writeRetentionDays(const std::shared_ptr<tavrel::Config> &config, int days);
    static void writeCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config, bool enabled);
    // True when the file, read through a configuration of its own, holds the three privacy
    // entries as memory does (absence included).
    static bool fileAgrees(const std::shared_ptr<tavrel::Config> &config);

    // True only when the value is in memory and was read back from the file. False when the
    // configuration is read-only, the sync fails, the file cannot be read back or holds
    // another value; the old value is then restored in memory and, when the sync had
    // written the new one, on disk too.
    static bool savePrivacyMode(const std::shared_ptr<tavrel::Config> &config, bool enabled);
    // As savePrivacyMode; false without writing anything for a value that is not valid.
    static bool saveRetentionDays(const std::shared_ptr<tavrel::Config> &config, int days);
};
