// The settings of the SDK thread over the SDK configuration; SDK thread.
// Minimal placeholder: only what the core owner uses. The settings issue replaces it.
#pragma once

#include "sdk/Config.h"

#include <QString>
#include <memory>

class SettingsModel {
public:
    static constexpr char UiSection[] = "ui";

    // Empty until the settings model is made (not yet, in this placeholder).
    static std::shared_ptr<SettingsModel> getInstance();
    // [ui] clear_local_ldap_friends_upon_startup, default false.
    static bool clearLocalLdapFriendsUponStartup(const std::shared_ptr<tavrel::Config> &config);
    // [ui] download_folder as stored, empty by default.
    QString getDownloadFolder() const;
};
