#include "AccountModel.h"

#include "sdk/Core.h"

const std::string AccountModel::CallForwardingSettingsUrlKey = "durvani_call_forwarding_settings_url";
const std::string AccountModel::VoicemailSettingsUrlKey = "durvani_voicemail_settings_url";

void AccountModel::importDurvaniSettingsUrls(const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return;
    const auto config = core->getConfig();
    int position = 0;
    for (const auto &account : core->getAccountList()) {
        const std::string section = "proxy_" + std::to_string(position++);
        const auto params = account ? account->getParams() : nullptr;
        if (!params)
            continue;
        std::shared_ptr<tavrel::AccountParams> copy;
        for (const std::string &key : {CallForwardingSettingsUrlKey, VoicemailSettingsUrlKey}) {
            if (!config->hasEntry(section, key))
                continue;
            const std::string value = config->getString(section, key, "");
            if (value == params->getCustomParam(key))
                continue;
            if (!copy)
                copy = params->clone();
            copy->addCustomParam(key, value);
        }
        if (copy)
            account->setParams(copy);
    }
}
