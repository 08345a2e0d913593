/*
 * Gathers what an account's request needs into one context, or gives nullopt when the core,
 * parameters or identity is missing, so callers test a single value.
 */
#include "sdk/conference/FocusDialog.h"

#include "sdk/Account.h"
#include "sdk/Core.h"

namespace tavrel {

std::optional<SubscriptionSession::Context> FocusDialog::contextOf(const Account &account, int64_t nowMs) {
    auto core = account.getCore();
    if (!core || !account.getParams() || !account.getParams()->getIdentityAddress())
        return std::nullopt;
    return SubscriptionSession::Context{core->engine(), account.sender(), account.keyring(), core->getUserAgent(),
                                        nowMs};
}

} // namespace tavrel
