// The SDK-thread model of one account; SDK thread.
// Minimal placeholder: only the import of the account manager's settings pages, which the core
// owner runs when the core is On. The account model itself comes with the accounts issue.
#pragma once

#include <memory>
#include <string>

namespace tavrel {
class Core;
}

class AccountModel {
public:
    static const std::string CallForwardingSettingsUrlKey;
    static const std::string VoicemailSettingsUrlKey;

    // For each account of the core, in order: each of the two keys present in the account's
    // configuration section and different from the account's custom parameter of that key is
    // copied into it; an account with such a change gets new parameters once. Nothing without
    // a core.
    static void importDurvaniSettingsUrls(const std::shared_ptr<tavrel::Core> &core);
};
