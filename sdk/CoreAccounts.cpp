// The core's accounts and credentials, and their sections in the configuration; members of Core
// beside Core.cpp, SDK thread.
#include "sdk/Core.h"

#include "sdk/CallLogStore.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/SdkHooks.h"

#include <algorithm>

namespace tavrel {

// Keeps the account list, the default account and the credentials in memory and mirrors them into
// the numbered configuration sections proxy_N, nat_policy_N and auth_info_N. loadAccounts fills
// the lists once; saveAccounts rewrites those sections from the lists, so after a save the
// configuration holds just what memory held. Adding an account or credentials therefore loads
// before it saves. Adding and removing accounts also attaches or detaches chat rooms, starts or
// ends registration and reports to the listeners. A removed account that is still unregistering
// stays referenced in m_leaving until finishRemoval drops it.
std::shared_ptr<AccountParams> Core::createAccountParams() {
    return AccountParams::fromConfig(*m_config, "proxy_default_values");
}

std::shared_ptr<Account> Core::createAccount(const std::shared_ptr<AccountParams> &params) {
    if (!params)
        return nullptr;
    return Account::create(selfAs<Core>(), params);
}

// Returns 0 when the account was added, and -1 when it is null, belongs to another core, has no
// identity address, is already listed, or an installed hook makes the call fail. The identity is
// required because loadAccounts skips a section without one, so such an account would not come
// back from the configuration.
int Core::addAccount(const std::shared_ptr<Account> &account) {
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->failAddAccount(*this))
        return -1;
    if (!account || account->getCore().get() != this || !account->getParams()->getIdentityAddress())
        return -1;
    if (std::find(m_accounts.begin(), m_accounts.end(), account) != m_accounts.end())
        return -1;
    // The stored accounts first: saving without them would drop them from the file.
    loadAccounts();
    // An account added again while its earlier removal is still unregistering must not stand in
    // both lists.
    m_leaving.remove(account);
    m_accounts.push_back(account);
    chatRooms().attach(account);
    saveAccounts();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAccountAdded(self, account); });
    // Applies to the first account and also after the default was removed. The save above wrote
    // default_proxy as -1 in that case; setDefaultAccount saves again with the real index.
    if (!m_defaultAccount)
        setDefaultAccount(account);
    // While the core is not On, the account is only stored and attached here, and no registration
    // is started.
    if (m_globalState == GlobalState::On && account->getParams()->registerEnabled())
        account->startRegister(false);
    return 0;
}

void Core::removeAccount(const std::shared_ptr<Account> &account) {
    const auto it = std::find(m_accounts.begin(), m_accounts.end(), account);
    if (it == m_accounts.end())
        return;
    m_accounts.erase(it);
    // No successor is chosen: the save below writes default_proxy as -1, and the default stays
    // empty until setDefaultAccount or the next addAccount fills it.
    if (m_defaultAccount == account)
        m_defaultAccount.reset();
    account->m_pager.abandon();
    chatRooms().detach(account);
    account->unregister();
    // Read after unregister(), which may leave the unregistration running; the entry in m_leaving
    // then keeps the account alive although the core no longer lists it.
    if (account->m_unregistering)
        m_leaving.push_back(account);
    // Section numbers are reused. With accounts in proxy_0 and proxy_1, removing the first moves
    // the second into proxy_0; if the removed account still named proxy_0 and were added again,
    // saveAccounts would copy the other account's keys into its section.
    account->m_section.clear();
    saveAccounts();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAccountRemoved(self, account); });
}

// Does nothing for an account that is not listed. Each matching log goes through removeCallLog,
// which leaves it in the history when an installed hook asks to keep removed logs.
void Core::removeAccountWithData(const std::shared_ptr<Account> &account) {
    if (std::find(m_accounts.begin(), m_accounts.end(), account) == m_accounts.end())
        return;
    // The identity is fetched before the removal, since the history is matched against it
    // afterwards.
    const auto params = account->getParams();
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    removeAccount(account);
    if (!identity)
        return;
    // The account's history: every call whose local end is the account's identity.
    for (const auto &log : callLogStore().list(-1))
        if (const auto local = log->getLocalAddress(); local && local->weakEqual(identity))
            removeCallLog(log);
    account->m_chatRooms.clear();
    account->m_unreadChatMessages = 0;
}

void Core::finishRemoval(const std::shared_ptr<Account> &account) {
    m_leaving.remove(account);
}

// Null is accepted and clears the default; an account that is not in the list is ignored. Setting
// the present default again neither saves nor reports.
void Core::setDefaultAccount(const std::shared_ptr<Account> &account) {
    if (account && std::find(m_accounts.begin(), m_accounts.end(), account) == m_accounts.end())
        return;
    if (account == m_defaultAccount)
        return;
    m_defaultAccount = account;
    saveAccounts();
    updatePresenceSubscriptions();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onDefaultAccountChanged(self, account); });
}

void Core::refreshRegisters() {
    // Walks a copy, so a change to the account list during a refresh cannot invalidate the loop.
    for (const auto &account : std::list(m_accounts))
        account->refreshRegister();
}

// An entry with the same username, realm and domain is replaced, not doubled. The core keeps a
// clone, so the caller's object and the stored one are separate.
void Core::addAuthInfo(const std::shared_ptr<const AuthInfo> &info) {
    if (!info)
        return;
    // Without this the save below would wipe the stored auth_info sections before they were ever
    // read.
    loadAccounts();
    auto copy = info->clone();
    m_authInfos.remove_if([&](const std::shared_ptr<AuthInfo> &existing) {
        return existing->getUsername() == copy->getUsername() && existing->getRealm() == copy->getRealm() &&
               existing->getDomain() == copy->getDomain();
    });
    m_authInfos.push_back(copy);
    // Moves on for a replacement too, so a changed password under the same username, realm and
    // domain counts as new credentials.
    ++m_credentialsGeneration;
    saveAccounts();
}

void Core::removeAuthInfo(const std::shared_ptr<const AuthInfo> &info) {
    if (!info)
        return;
    m_authInfos.remove_if([&](const std::shared_ptr<AuthInfo> &existing) {
        return existing->getUsername() == info->getUsername() && existing->getRealm() == info->getRealm() &&
               existing->getDomain() == info->getDomain();
    });
    saveAccounts();
}

void Core::abortAuthentication(const std::shared_ptr<const AuthInfo> &info) {
    if (!info)
        return;
    // Only digest challenges wait in an account here, and those are answered or failed within
    // the iterate that asked: nothing is left to give up.
    if (auto *hooks = SdkHooks::installed())
        hooks->authenticationAborted(*this, info->getUsername(), info->getAuthorizationServer());
}

void Core::clearAllAuthInfo() {
    m_authInfos.clear();
    saveAccounts();
}

// The list is a new one, but its elements are the core's own objects, seen as const.
std::list<std::shared_ptr<const AuthInfo>> Core::getAuthInfoList() const {
    return {m_authInfos.begin(), m_authInfos.end()};
}

// The username must match exactly, while realm and domain count only when both sides give one: a
// search for realm "a" accepts an entry with no realm but not one with realm "b". The first match
// in list order wins, whether or not it holds a secret.
std::shared_ptr<const AuthInfo> Core::findAuthInfo(const std::string &realm, const std::string &username,
                                                   const std::string &domain) const {
    for (const auto &info : m_authInfos) {
        if (info->getUsername() != username)
            continue;
        if (!realm.empty() && !info->getRealm().empty() && info->getRealm() != realm)
            continue;
        if (!domain.empty() && !info->getDomain().empty() && info->getDomain() != domain)
            continue;
        return info;
    }
    return nullptr;
}

// Unlike findAuthInfo, passes over entries with neither password nor HA1, such as those loaded
// from a configuration that does not store secrets.
std::shared_ptr<AuthInfo> Core::findAuthInfoFor(const std::string &realm, const std::string &username,
                                                const std::string &domain) const {
    for (const auto &info : m_authInfos)
        if (info->matches(username, realm, domain) && (!info->getPassword().empty() || !info->getHa1().empty()))
            return info;
    return nullptr;
}

void Core::saveAccounts() {
    Config &config = *m_config;
    // Keys the application keeps in an account's section (presence, notifications ...) move
    // with the account when its index changes.
    std::vector<std::vector<std::pair<std::string, std::string>>> kept;
    // These keys must be read before the sections are cleaned below. kept runs parallel to
    // m_accounts, with an empty entry for an account that has no section yet, so the same index
    // serves both.
    for (const auto &account : m_accounts) {
        std::vector<std::pair<std::string, std::string>> keys;
        if (!account->m_section.empty())
            for (const auto &key : config.getKeysNamesList(account->m_section))
                keys.emplace_back(key, config.getString(account->m_section, key, ""));
        kept.push_back(std::move(keys));
    }
    // All numbered sections go, not just those about to be written: when three accounts become
    // two, a remaining proxy_2 would be loaded as an account next time.
    for (const auto &name : config.getSectionsNamesList())
        if (isIndexedSection(name, "proxy_") || isIndexedSection(name, "nat_policy_") ||
            isIndexedSection(name, "auth_info_"))
            config.cleanSection(name);
    int index = 0;
    int defaultIndex = -1;
    for (const auto &account : m_accounts) {
        const std::string section = "proxy_" + std::to_string(index);
        // The kept keys go in first, so that where both write the same key the account's current
        // parameters win.
        for (const auto &[key, value] : kept[size_t(index)])
            config.setString(section, key, value);
        account->getParams()->toConfig(config, section, "nat_policy_" + std::to_string(index));
        account->m_section = section;
        if (account == m_defaultAccount)
            defaultIndex = index;
        ++index;
    }
    config.setInt("sip", "default_proxy", defaultIndex);
    // Secrets reach the file only when the configuration asks for it.
    const bool storeSecrets = config.getBool("sip", "store_auth_info", false);
    index = 0;
    for (const auto &info : m_authInfos) {
        const std::string section = "auth_info_" + std::to_string(index++);
        config.setString(section, "username", info->getUsername());
        config.setString(section, "userid", info->getUserid());
        config.setString(section, "realm", info->getRealm());
        config.setString(section, "domain", info->getDomain());
        config.setString(section, "algorithm", info->getAlgorithm());
        // Since the sections were cleaned above, saving with this switched off also drops a passwd
        // or ha1 that an earlier save had stored.
        if (storeSecrets) {
            if (!info->getPassword().empty())
                config.setString(section, "passwd", info->getPassword());
            if (!info->getHa1().empty())
                config.setString(section, "ha1", info->getHa1());
        }
    }
}

void Core::loadAccounts() {
    if (m_accountsLoaded)
        return;
    // Set before the work starts, so a nested call during the load returns at once and does not
    // read the accounts twice.
    m_accountsLoaded = true;
    auto self = selfAs<Core>();
    // Stops at the first missing number: with proxy_0, proxy_1 and proxy_3 present, only the first
    // two are read. saveAccounts numbers without gaps for this reason.
    for (int i = 0; m_config->hasSection("proxy_" + std::to_string(i)); ++i) {
        const std::string section = "proxy_" + std::to_string(i);
        auto params = AccountParams::fromConfig(*m_config, section);
        if (!params->getIdentityAddress())
            continue;
        auto account = Account::create(self, params);
        account->m_section = section;
        m_accounts.push_back(account);
    }
    // A missing key means index 0, while the -1 that saveAccounts writes for no default leaves the
    // default empty.
    const int defaultIndex = m_config->getInt("sip", "default_proxy", 0);
    if (defaultIndex >= 0 && defaultIndex < int(m_accounts.size()))
        m_defaultAccount = *std::next(m_accounts.begin(), defaultIndex);
    for (int i = 0; m_config->hasSection("auth_info_" + std::to_string(i)); ++i) {
        const std::string section = "auth_info_" + std::to_string(i);
        auto info = AuthInfo::create(m_config->getString(section, "username", ""), m_config->getString(section, "userid", ""),
                                     m_config->getString(section, "passwd", ""), m_config->getString(section, "ha1", ""),
                                     m_config->getString(section, "realm", ""), m_config->getString(section, "domain", ""));
        info->setAlgorithm(m_config->getString(section, "algorithm", ""));
        m_authInfos.push_back(info);
    }
}
} // namespace tavrel
