#include "sdk/TestControl.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/SimulatedEngine.h"

namespace tavrel {

std::shared_ptr<SimulatedNetwork> TestControl::network(const std::shared_ptr<Core> &core) {
    if (!core)
        return nullptr;
    auto *engine = dynamic_cast<SimulatedEngine *>(core->m_engine.get());
    return engine ? engine->network() : nullptr;
}

void TestControl::useManualClock(const std::shared_ptr<Core> &core) {
    core->m_clock = Clock::manual(1000000);
    core->m_engine->setClock(core->m_clock);
}

void TestControl::advanceClock(const std::shared_ptr<Core> &core, int64_t ms) {
    core->m_clock->advance(ms);
}

void TestControl::forceSyncFailure(const std::shared_ptr<Config> &config, bool fail) {
    config->m_forceSyncFailure = fail;
}

void TestControl::forceReadonly(const std::shared_ptr<Config> &config, bool readonly) {
    config->m_forceReadonly = readonly;
}

void TestControl::failNextSetParams(const std::shared_ptr<Account> &account) {
    account->m_failNextSetParams = true;
}

void TestControl::failNextAddAccount(const std::shared_ptr<Core> &core) {
    core->m_forceAddAccountFailure = true;
}

void TestControl::forceStartFailure(const std::shared_ptr<Core> &core, bool fail) {
    core->m_forceStartFailure = fail;
}

void TestControl::setNetworkReachable(const std::shared_ptr<Core> &core, bool reachable) {
    if (auto net = network(core))
        net->setReachable(reachable);
}

void TestControl::injectLog(const std::string &domain, LogLevel level, const std::string &message) {
    LoggingService::get()->write(domain, level, message);
}

void TestControl::injectConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                          const std::string &message) {
    core->post([core, status, message]() {
        core->notify([&](CoreListener &l) { l.onConfiguringStatus(core, status, message); });
    });
}

void TestControl::injectMessageWaiting(const std::shared_ptr<Account> &account,
                                       const std::shared_ptr<MessageWaitingIndication> &mwi) {
    auto core = account->getCore();
    if (!core)
        return;
    std::shared_ptr<const MessageWaitingIndication> indication = mwi;
    core->post([account, indication]() {
        for (const auto &listener : std::list(account->m_listeners))
            listener->onMessageWaitingIndicationChanged(account, indication);
    });
}

void TestControl::setMissedCallsCount(const std::shared_ptr<Account> &account, int count) {
    account->m_missedCalls = count;
}

void TestControl::setUnreadChatMessageCount(const std::shared_ptr<Account> &account, int count) {
    account->m_unreadChatMessages = count;
}

} // namespace tavrel
