// Listener of one account's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Enums.h"
#include "sdk/Listener.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class ConferenceInfo;
class MessageWaitingIndication;

class AccountListener : public Listener {
public:
    virtual void onRegistrationStateChanged(const std::shared_ptr<Account> &account, RegistrationState state,
                                            const std::string &message) {}
    virtual void onMessageWaitingIndicationChanged(const std::shared_ptr<Account> &account,
                                                   const std::shared_ptr<const MessageWaitingIndication> &mwi) {}
    virtual void onConferenceInformationUpdated(const std::shared_ptr<Account> &account,
                                                const std::list<std::shared_ptr<ConferenceInfo>> &infos) {}
};

} // namespace tavrel
