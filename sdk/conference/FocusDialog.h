// A dialog outside calls that a conference of a focus or a meeting scheduler keeps with the
// focus (its event subscription, a REFER, an allocating INVITE); SDK thread.
#pragma once

#include "sdk/engine/SubscriptionSession.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

class Account;
class Core;
class SipMessage;

// The core hands each message of the dialog's Call-ID to its owner (Core::addFocusDialog),
// before the accounts see it, and ticks every dialog from iterate(). An owner registers itself
// while it lives and removes itself before it goes.
class FocusDialog {
public:
    virtual ~FocusDialog() = default;
    virtual bool ownsCallId(const std::string &callId) const = 0;
    virtual void handleResponse(const SipMessage &response, int64_t nowMs) = 0;
    virtual void handleRequest(const SipMessage &request, int64_t nowMs) = 0;
    virtual void handleRequestFailed(const SipMessage &request) = 0;
    virtual void tick(int64_t nowMs) {}

protected:
    // What a request of the account is sent with now; nullopt when the account has no core or
    // no identity.
    static std::optional<SubscriptionSession::Context> contextOf(const Account &account, int64_t nowMs);
};

} // namespace tavrel
