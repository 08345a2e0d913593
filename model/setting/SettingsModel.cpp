#include "SettingsModel.h"

std::shared_ptr<SettingsModel> SettingsModel::getInstance() {
    return nullptr;
}

bool SettingsModel::clearLocalLdapFriendsUponStartup(const std::shared_ptr<tavrel::Config> &config) {
    return config && config->getInt(UiSection, "clear_local_ldap_friends_upon_startup", 0) != 0;
}

QString SettingsModel::getDownloadFolder() const {
    return QString();
}
