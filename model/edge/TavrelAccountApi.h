// The SDK account calls that the account port makes, as static functions; SDK thread.
#pragma once

#include "sdk/Account.h"
#include "sdk/Address.h"

#include <QString>

#include <memory>
#include <vector>

class TavrelAccountApi {
public:
    using Account = tavrel::Account;
    using Address = tavrel::Address;

    // The default account first, then the others in the core's order; empty without a core.
    static std::vector<std::shared_ptr<Account>> accounts();
    static std::shared_ptr<Account> defaultAccount();
    // Null when the text is no SIP address.
    static std::shared_ptr<Address> createAddress(const QString &text);
    static QString toString(const std::shared_ptr<const Address> &address);
};
