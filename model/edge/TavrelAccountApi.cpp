#include "TavrelAccountApi.h"

#include "model/core/CoreModel.h"
#include "sdk/Factory.h"

namespace {
} // namespace

std::vector<std::shared_ptr<tavrel::Account>> TavrelAccountApi::accounts() {
    std::vector<std::shared_ptr<Account>> list;
    const auto core = CoreModel::instanceCore();
    if (!core)
        return list;
    const auto preferred = core->getDefaultAccount();
    if (preferred)
        list.push_back(preferred);
    for (const auto &account : core->getAccountList())
        if (account != preferred)
            list.push_back(account);
    return list;
}

std::shared_ptr<tavrel::Account> TavrelAccountApi::defaultAccount() {
    const auto core = CoreModel::instanceCore();
    return core ? core->getDefaultAccount() : nullptr;
}

std::shared_ptr<tavrel::Address> TavrelAccountApi::createAddress(const QString &text) {
    return tavrel::Factory::get()->createAddress(text.toStdString());
}

QString TavrelAccountApi::toString(const std::shared_ptr<const Address> &address) {
    return address ? QString::fromStdString(address->asString()) : QString();
}
