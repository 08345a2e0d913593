#include "sdk/Core.h"

#include "sdk/AccountManagerServices.h"

#include "sdk/CallLogStore.h"
#include "sdk/FriendStore.h"
#include "sdk/LoggingService.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Player.h"
#include "sdk/Recorder.h"
#include "sdk/SdkHooks.h"
#include "sdk/engine/DialogMatch.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/SipCapabilities.h"
#include "sdk/engine/Sdp.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SdpAnswer.h"
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/media/MediaFactory.h"
#include "sdk/engine/SoundDeviceSource.h"

#include <algorithm>
#include <mutex>
#include <cctype>

namespace tavrel {

namespace {
bool isIndexedSection(const std::string &name, const std::string &prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + long(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

const char *encryptionName(MediaEncryption e) {
    switch (e) {
    case MediaEncryption::SRTP: return "srtp";
    case MediaEncryption::ZRTP: return "zrtp";
    case MediaEncryption::DTLS: return "dtls";
    case MediaEncryption::None: break;
    }
    return "none";
}
} // namespace

namespace {
// The sound server's devices as cards of the media engine; their sound is opened through the
// core's engine for as long as the core lives.
std::list<std::shared_ptr<SoundCard>> soundCardsOf(const std::vector<SoundDeviceSource::Device> &devices,
                                                   const std::weak_ptr<Core> &owner) {
    const SoundCard::DeviceAudioOpener opener = [owner](const std::string &name,
                                                        bool capture) -> std::unique_ptr<AudioDeviceIo> {
        const auto core = owner.lock();
        auto *sound = core ? dynamic_cast<SoundDeviceSource *>(&core->engine()) : nullptr;
        return sound ? sound->openDeviceAudio(name, capture) : nullptr;
    };
    std::list<std::shared_ptr<SoundCard>> cards;
    for (const auto &device : devices) {
        auto card = std::make_shared<SoundCard>("PulseAudio", device.name, device.capabilities);
        card->setFormat(device.sampleRate, device.channels);
        card->setDeviceAudio(opener);
        cards.push_back(std::move(card));
    }
    return cards;
}
} // namespace

std::shared_ptr<Core> Core::create(const std::shared_ptr<Config> &config, std::unique_ptr<Engine> engine) {
    std::shared_ptr<Core> core(new Core());
    core->m_config = config ? config : Config::create("", "");
    core->m_engine = engine ? std::move(engine) : std::make_unique<SimulatedEngine>();
    core->m_engine->setClock(core->m_clock);
    core->m_media = std::make_unique<MediaFactory>(core->m_clock);
    if (auto *sound = dynamic_cast<SoundDeviceSource *>(core->m_engine.get())) {
        std::vector<SoundDeviceSource::Device> devices;
        sound->pollSoundDevices(devices);
        core->m_media->cardManager().setSystemCards(soundCardsOf(devices, core), true);
    }
    core->m_lastReachable = core->isNetworkReachable();
    // The codecs of the media engine, in its own order.
    core->m_audioPayloadTypes = {PayloadType::create("opus", 48000, 2, true), PayloadType::create("PCMU", 8000, 1, true),
                                 PayloadType::create("PCMA", 8000, 1, true),
                                 PayloadType::create("telephone-event", 8000, 1, true)};
    core->loadAudioCodecs();
    core->loadFriends();
    core->loadRemoteDirectories();
    return core;
}

Core::~Core() {
    flushFriends();
}

std::shared_ptr<AccountManagerServices> Core::createAccountManagerServices() {
    return AccountManagerServices::create(selfAs<Core>());
}

void Core::post(std::function<void()> event) {
    m_queue.push_back(std::move(event));
}

void Core::report(std::function<void(const std::shared_ptr<Core> &, CoreListener &)> fn) {
    std::weak_ptr<Core> weak = selfAs<Core>();
    post([weak, fn = std::move(fn)]() {
        if (const auto self = weak.lock())
            self->notify([&](CoreListener &l) { fn(self, l); });
    });
}

void Core::notify(const std::function<void(CoreListener &)> &fn) {
    for (const auto &listener : std::list(m_listeners)) {
        // A listener removed by an earlier callback of the same event is not called.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            fn(*listener);
    }
}

std::list<std::shared_ptr<FriendList>> Core::getFriendsLists() const {
    std::list<std::shared_ptr<FriendList>> lists{m_friends};
    lists.insert(lists.end(), m_friendLists.begin(), m_friendLists.end());
    return lists;
}

std::shared_ptr<FriendList> Core::getFriendListByName(const std::string &name) const {
    for (const auto &list : getFriendsLists()) {
        if (list->getDisplayName() == name)
            return list;
    }
    return nullptr;
}

void Core::addFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || list == m_friends || std::find(m_friendLists.begin(), m_friendLists.end(), list) != m_friendLists.end())
        return;
    m_friendLists.push_back(list);
    watchFriendList(list);
    saveFriends();
}

void Core::removeFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || std::find(m_friendLists.begin(), m_friendLists.end(), list) == m_friendLists.end())
        return;
    m_friendLists.remove(list);
    list->m_onChanged = nullptr;
    // A synchronisation still running ends with the list's place in the core.
    list->m_sync.reset();
    list->m_core.reset();
    saveFriends();
}

std::shared_ptr<Friend> Core::findFriend(const std::shared_ptr<const Address> &address) const {
    for (const auto &list : getFriendsLists()) {
        if (auto contact = list->findFriendByAddress(address))
            return contact;
    }
    return nullptr;
}

bool Core::vantaX3DhAvailable() const {
    auto *hooks = SdkHooks::installed();
    return hooks && hooks->x3dhAvailable(*this);
}

void Core::contactSearchStarted() const {
    if (auto *hooks = SdkHooks::installed())
        hooks->contactSearchStarted(*this);
}

std::list<std::shared_ptr<Friend>> Core::directoryContacts() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryContacts(*this) : std::list<std::shared_ptr<Friend>>();
}

std::list<std::shared_ptr<const Address>> Core::directoryAddresses() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryAddresses(*this) : std::list<std::shared_ptr<const Address>>();
}

std::list<std::string> Core::directoryPhoneNumbers() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryPhoneNumbers(*this) : std::list<std::string>();
}

std::shared_ptr<ConferenceInfo> Core::findConferenceInformationFromUri(const std::shared_ptr<const Address> &uri) const {
    if (!uri)
        return nullptr;
    auto *hooks = SdkHooks::installed();
    for (const auto &info : hooks ? hooks->storedMeetings(*this) : std::list<std::shared_ptr<ConferenceInfo>>()) {
        if (info->getUri() && info->getUri()->weakEqual(uri))
            return info;
    }
    return nullptr;
}

std::shared_ptr<MagicSearch> Core::createMagicSearch() {
    return MagicSearch::create(selfAs<Core>());
}

void Core::addRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    if (directory &&
        std::find(m_remoteDirectories.begin(), m_remoteDirectories.end(), directory) == m_remoteDirectories.end()) {
        m_remoteDirectories.push_back(directory);
        saveRemoteDirectories();
    }
}

void Core::removeRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    const size_t before = m_remoteDirectories.size();
    m_remoteDirectories.remove(directory);
    if (m_remoteDirectories.size() != before)
        saveRemoteDirectories();
}

void Core::addListener(const std::shared_ptr<CoreListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Core::removeListener(const std::shared_ptr<CoreListener> &listener) {
    m_listeners.remove(listener);
}

void Core::setGlobalState(GlobalState state, const std::string &message) {
    m_globalState = state;
    report([state, message](const std::shared_ptr<Core> &self, CoreListener &l) { l.onGlobalStateChanged(self, state, message); });
}

int Core::start() {
    if (m_globalState != GlobalState::Off)
        return -1;
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->failCoreStart(*this))
        return -1;
    setGlobalState(GlobalState::Startup, "Starting up");
    loadAccounts();
    setGlobalState(GlobalState::Configuring, "Configuring");
    // No remote provisioning in this layer: an address to fetch from is reported as failed.
    const bool remote = !m_config->getString("misc", "config-uri", "").empty();
    const ConfiguringState status = remote ? ConfiguringState::Failed : ConfiguringState::Skipped;
    const std::string text = remote ? "Remote provisioning is not available" : "";
    report([status, text](const std::shared_ptr<Core> &self, CoreListener &l) { l.onConfiguringStatus(self, status, text); });
    setGlobalState(GlobalState::On, "Ready");
    for (const auto &account : m_accounts)
        if (account->getParams()->registerEnabled())
            account->startRegister(false);
    return 0;
}

void Core::stop() {
    flushFriends();
    if (m_globalState == GlobalState::Off)
        return;
    setGlobalState(GlobalState::Shutdown, "Shutting down");
    // Live calls end before the registrations go: BYE, or CANCEL before the answer.
    for (const auto &call : std::list(m_calls))
        call->terminate();
    for (const auto &account : m_accounts) {
        account->m_pager.abandon();
        account->unregister();
    }
    saveAccounts();
    saveAudioCodecs();
    m_config->sync();
    setGlobalState(GlobalState::Off, "Off");
}

void Core::iterate() {
    if (m_iterating)
        return;
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_iterating};
    m_iterating = true;
    auto self = selfAs<Core>(); // a listener may drop the last other reference

    std::vector<EngineEvent> events;
    m_engine->poll(events);
    for (auto &event : events)
        handleEngineEvent(event);
    // A device plugged or unplugged on the sound server makes a reload due.
    if (auto *sound = dynamic_cast<SoundDeviceSource *>(m_engine.get()))
        if (std::vector<SoundDeviceSource::Device> devices; sound->pollSoundDevices(devices))
            m_media->cardManager().setSystemCards(soundCardsOf(devices, self), false);
    const int64_t now = nowMs();
    for (const auto &account : std::list(m_accounts))
        account->tick(now);
    tickCalls(now);
    // Events queued by the callbacks themselves are delivered in this same call, after the
    // ones already waiting. The bound stops a listener that re-queues forever.
    for (int delivered = 0; !m_queue.empty() && delivered < 100000; ++delivered) {
        auto event = std::move(m_queue.front());
        m_queue.pop_front();
        event();
    }
}

void Core::handleEngineEvent(EngineEvent &event) {
    if (handleCallEvent(event))
        return;
    const int64_t now = nowMs();
    auto accountOf = [this](const std::string &callId) -> std::shared_ptr<Account> {
        for (const auto *list : {&m_accounts, &m_leaving})
            for (const auto &account : *list)
                if (account->ownsCallId(callId))
                    return account;
        return nullptr;
    };
    if (auto *received = std::get_if<MessageReceived>(&event)) {
        const SipMessage &message = received->message;
        if (!message.isRequest()) {
            if (auto account = accountOf(message.callId()))
                account->handleResponse(message, now);
        } else if (auto account = accountOf(message.callId()); account && message.method() != "ACK") {
            account->handleRequest(message, now);
        } else if (message.method() == "MESSAGE") {
            if (auto account = accountForMessage(message))
                account->m_pager.receive(message);
            else
                m_engine->sendResponse(SipMessage::response(message, 404, "Not Found", "none"));
        } else if (message.method() == "NOTIFY") {
            // A notification outside our subscriptions: no one asked for it.
            m_engine->sendResponse(SipMessage::response(message, 481, "Subscription Does Not Exist"));
        } else if (message.method() == "OPTIONS" && SipMessage::tagOf(message.header("To")).empty()) {
            m_engine->sendResponse(SipCapabilities::optionsAnswer(message, randomHex(10)));
        } else if (message.method() != "ACK" && !SipMessage::tagOf(message.header("To")).empty()) {
            // A request in a dialog we do not have (RFC 3261 section 12.2.2).
            InviteSession::refuse(*m_engine, message, 481);
        } else if (message.method() != "ACK") {
            m_engine->sendResponse(SipMessage::response(message, 501, "Not Implemented"));
        }
    } else if (auto *flow = std::get_if<FlowFailed>(&event)) {
        if (auto account = accountOf(flow->callId))
            account->handleFlowFailed();
    } else if (auto *failed = std::get_if<RequestFailed>(&event)) {
        if (auto account = accountOf(failed->request.callId()))
            account->handleFailedRequest(failed->request, failed->timeout);
    } else if (std::get_if<ReachabilityChanged>(&event)) {
        handleReachability();
    } else if (std::get_if<AddressChanged>(&event)) {
        // Bindings and sessions name the old address: each is sent again once it can be.
        for (const auto &account : std::list(m_accounts))
            account->handleAddressChanged();
        for (const auto &call : std::list(m_calls))
            call->handleAddressChanged();
    }
}

std::shared_ptr<Account> Core::accountForMessage(const SipMessage &request) const {
    // The request URI is our Contact (through a registrar) or the identity itself; To names
    // the identity when the request URI does not.
    const auto target = Address::parse(request.requestUri());
    const auto to = Address::parse(request.header("To"));
    for (const auto *wanted : {&target, &to}) {
        if (!*wanted)
            continue;
        for (const auto &account : m_accounts) {
            const auto identity = account->getParams()->getIdentityAddress();
            if (identity && identity->weakEqual(*wanted))
                return account;
        }
    }
    if (target && !target->getUsername().empty())
        for (const auto &account : m_accounts) {
            const auto identity = account->getParams()->getIdentityAddress();
            if (identity && identity->getUsername() == target->getUsername())
                return account;
        }
    return nullptr;
}

void Core::handleReachability() {
    const bool reachable = isNetworkReachable();
    if (reachable == m_lastReachable)
        return;
    m_lastReachable = reachable;
    report([reachable](const std::shared_ptr<Core> &self, CoreListener &l) { l.onNetworkReachable(self, reachable); });
    for (const auto &account : std::list(m_accounts))
        account->handleReachability(reachable);
}

void Core::setNetworkReachable(bool reachable) {
    m_appReachable = reachable;
    handleReachability();
}

std::shared_ptr<AccountParams> Core::createAccountParams() {
    return AccountParams::fromConfig(*m_config, "proxy_default_values");
}

std::shared_ptr<Account> Core::createAccount(const std::shared_ptr<AccountParams> &params) {
    if (!params)
        return nullptr;
    return Account::create(selfAs<Core>(), params);
}

int Core::addAccount(const std::shared_ptr<Account> &account) {
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->failAddAccount(*this))
        return -1;
    if (!account || account->getCore().get() != this || !account->getParams()->getIdentityAddress())
        return -1;
    if (std::find(m_accounts.begin(), m_accounts.end(), account) != m_accounts.end())
        return -1;
    // The stored accounts first: saving without them would drop them from the file.
    loadAccounts();
    m_leaving.remove(account);
    m_accounts.push_back(account);
    saveAccounts();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAccountAdded(self, account); });
    if (!m_defaultAccount)
        setDefaultAccount(account);
    if (m_globalState == GlobalState::On && account->getParams()->registerEnabled())
        account->startRegister(false);
    return 0;
}

void Core::removeAccount(const std::shared_ptr<Account> &account) {
    const auto it = std::find(m_accounts.begin(), m_accounts.end(), account);
    if (it == m_accounts.end())
        return;
    m_accounts.erase(it);
    if (m_defaultAccount == account)
        m_defaultAccount.reset();
    account->m_pager.abandon();
    account->unregister();
    if (account->m_unregistering)
        m_leaving.push_back(account);
    account->m_section.clear();
    saveAccounts();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAccountRemoved(self, account); });
}

void Core::removeAccountWithData(const std::shared_ptr<Account> &account) {
    if (std::find(m_accounts.begin(), m_accounts.end(), account) == m_accounts.end())
        return;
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

void Core::setDefaultAccount(const std::shared_ptr<Account> &account) {
    if (account && std::find(m_accounts.begin(), m_accounts.end(), account) == m_accounts.end())
        return;
    if (account == m_defaultAccount)
        return;
    m_defaultAccount = account;
    saveAccounts();
    report([account](const std::shared_ptr<Core> &self, CoreListener &l) { l.onDefaultAccountChanged(self, account); });
}

void Core::refreshRegisters() {
    for (const auto &account : std::list(m_accounts))
        account->refreshRegister();
}

void Core::addAuthInfo(const std::shared_ptr<const AuthInfo> &info) {
    if (!info)
        return;
    loadAccounts();
    auto copy = info->clone();
    m_authInfos.remove_if([&](const std::shared_ptr<AuthInfo> &existing) {
        return existing->getUsername() == copy->getUsername() && existing->getRealm() == copy->getRealm() &&
               existing->getDomain() == copy->getDomain();
    });
    m_authInfos.push_back(copy);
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

std::list<std::shared_ptr<const AuthInfo>> Core::getAuthInfoList() const {
    return {m_authInfos.begin(), m_authInfos.end()};
}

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
    for (const auto &account : m_accounts) {
        std::vector<std::pair<std::string, std::string>> keys;
        if (!account->m_section.empty())
            for (const auto &key : config.getKeysNamesList(account->m_section))
                keys.emplace_back(key, config.getString(account->m_section, key, ""));
        kept.push_back(std::move(keys));
    }
    for (const auto &name : config.getSectionsNamesList())
        if (isIndexedSection(name, "proxy_") || isIndexedSection(name, "nat_policy_") ||
            isIndexedSection(name, "auth_info_"))
            config.cleanSection(name);
    int index = 0;
    int defaultIndex = -1;
    for (const auto &account : m_accounts) {
        const std::string section = "proxy_" + std::to_string(index);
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
    m_accountsLoaded = true;
    auto self = selfAs<Core>();
    for (int i = 0; m_config->hasSection("proxy_" + std::to_string(i)); ++i) {
        const std::string section = "proxy_" + std::to_string(i);
        auto params = AccountParams::fromConfig(*m_config, section);
        if (!params->getIdentityAddress())
            continue;
        auto account = Account::create(self, params);
        account->m_section = section;
        m_accounts.push_back(account);
    }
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

void Core::setPresenceModel(const std::shared_ptr<PresenceModel> &model) {
    m_presence = model ? model->clone() : PresenceModel::create();
}

std::shared_ptr<Address> Core::interpretUrl(const std::string &url, bool applyInternationalPrefix) const {
    std::string text = url;
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.empty())
        return nullptr;
    const std::string lower = [&] {
        std::string l = text.substr(0, 5);
        for (char &c : l)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }();
    if (lower.rfind("sip:", 0) == 0 || lower.rfind("sips:", 0) == 0 || text.find('<') != std::string::npos)
        return Address::parse(text);
    if (text.find('@') != std::string::npos)
        return Address::parse("sip:" + text);
    const auto account = m_defaultAccount;
    const std::string domain = account ? account->getParams()->getDomain() : std::string();
    if (domain.empty())
        return nullptr;
    const bool phone = std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == ' ' || c == '-' || c == '.' ||
               c == '(' || c == ')' || c == '/';
    });
    std::string user = text;
    if (phone) {
        user.clear();
        for (const char c : text)
            if (std::isdigit(static_cast<unsigned char>(c)) || (c == '+' && user.empty()))
                user += c;
        const std::string prefix = account->getParams()->getInternationalPrefix();
        if (applyInternationalPrefix && !prefix.empty() && !user.empty() && user[0] == '0' &&
            (user.size() < 2 || user[1] != '0'))
            user = '+' + prefix + user.substr(1);
        if (user.empty())
            return nullptr;
    }
    auto address = Address::parse("sip:" + domain);
    if (!address)
        return nullptr;
    address->setUsername(user);
    return address;
}

void Core::setMediaEncryption(MediaEncryption encryption) {
    m_config->setString("sip", "media_encryption", encryptionName(encryption));
}

MediaEncryption Core::getMediaEncryption() const {
    const std::string name = m_config->getString("sip", "media_encryption", "none");
    for (auto e : {MediaEncryption::SRTP, MediaEncryption::ZRTP, MediaEncryption::DTLS})
        if (name == encryptionName(e))
            return e;
    return MediaEncryption::None;
}

void Core::setMediaEncryptionMandatory(bool mandatory) { m_config->setBool("sip", "media_encryption_mandatory", mandatory); }
bool Core::isMediaEncryptionMandatory() const { return m_config->getBool("sip", "media_encryption_mandatory", false); }

std::shared_ptr<Transports> Core::getTransports() const {
    return Transports::create(m_config->getInt("sip", "sip_port", 5060), m_config->getInt("sip", "sip_tcp_port", 5060),
                              m_config->getInt("sip", "sip_tls_port", 5061), m_config->getInt("sip", "sip_dtls_port", 0));
}

void Core::setTransports(const std::shared_ptr<const Transports> &t) {
    if (!t)
        return;
    m_config->setInt("sip", "sip_port", t->getUdpPort());
    m_config->setInt("sip", "sip_tcp_port", t->getTcpPort());
    m_config->setInt("sip", "sip_tls_port", t->getTlsPort());
    m_config->setInt("sip", "sip_dtls_port", t->getDtlsPort());
}

void Core::setAudioPayloadTypes(const std::list<std::shared_ptr<PayloadType>> &types) {
    std::list<std::shared_ptr<PayloadType>> ordered;
    for (const auto &type : types)
        if (std::find(m_audioPayloadTypes.begin(), m_audioPayloadTypes.end(), type) != m_audioPayloadTypes.end() &&
            std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    // Types left out keep their place after the given ones.
    for (const auto &type : m_audioPayloadTypes)
        if (std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    m_audioPayloadTypes = ordered;
    saveAudioCodecs();
}

void Core::saveAudioCodecs() {
    for (const auto &name : m_config->getSectionsNamesList())
        if (isIndexedSection(name, "audio_codec_"))
            m_config->cleanSection(name);
    int index = 0;
    for (const auto &type : m_audioPayloadTypes) {
        const std::string section = "audio_codec_" + std::to_string(index++);
        m_config->setString(section, "mime", type->getMimeType());
        m_config->setInt(section, "rate", type->getClockRate());
        m_config->setInt(section, "channels", type->getChannels());
        m_config->setBool(section, "enabled", type->enabled());
    }
}

void Core::loadAudioCodecs() {
    std::list<std::shared_ptr<PayloadType>> ordered;
    for (int i = 0; m_config->hasSection("audio_codec_" + std::to_string(i)); ++i) {
        const std::string section = "audio_codec_" + std::to_string(i);
        const std::string mime = m_config->getString(section, "mime", "");
        const int rate = m_config->getInt(section, "rate", 0);
        // Codecs this core does not have are skipped; those not stored keep their place after.
        for (const auto &type : m_audioPayloadTypes)
            if (type->getMimeType() == mime && type->getClockRate() == rate &&
                std::find(ordered.begin(), ordered.end(), type) == ordered.end()) {
                type->enable(m_config->getBool(section, "enabled", true));
                ordered.push_back(type);
            }
    }
    for (const auto &type : m_audioPayloadTypes)
        if (std::find(ordered.begin(), ordered.end(), type) == ordered.end())
            ordered.push_back(type);
    m_audioPayloadTypes = ordered;
}

void Core::setRootCa(const std::string &path) { m_config->setString("sip", "root_ca", path); }
std::string Core::getRootCa() const { return m_config->getString("sip", "root_ca", ""); }
std::string Core::getLdapRootCa() const { return m_config->getString("ldap", "root_ca", ""); }
void Core::verifyServerCertificates(bool verify) { m_config->setBool("sip", "verify_server_certs", verify); }
bool Core::isVerifyServerCertificates() const { return m_config->getBool("sip", "verify_server_certs", true); }
void Core::verifyServerCn(bool verify) { m_config->setBool("sip", "verify_server_cn", verify); }
bool Core::isVerifyServerCn() const { return m_config->getBool("sip", "verify_server_cn", true); }
void Core::enableVideoCapture(bool enable) { m_config->setBool("video", "capture", enable); }
bool Core::videoCaptureEnabled() const { return m_config->getBool("video", "capture", true); }
void Core::enableVideoDisplay(bool enable) { m_config->setBool("video", "display", enable); }
bool Core::videoDisplayEnabled() const { return m_config->getBool("video", "display", true); }

std::shared_ptr<VideoActivationPolicy> Core::getVideoActivationPolicy() const {
    auto policy = VideoActivationPolicy::create();
    policy->setAutomaticallyAccept(m_config->getBool("video", "automatically_accept", false));
    policy->setAutomaticallyInitiate(m_config->getBool("video", "automatically_initiate", false));
    const int direction = m_config->getInt("video", "automatically_accept_direction", int(MediaDirection::SendRecv));
    policy->setAutomaticallyAcceptDirection(direction >= int(MediaDirection::Inactive) &&
                                                    direction <= int(MediaDirection::SendRecv)
                                                ? MediaDirection(direction)
                                                : MediaDirection::SendRecv);
    return policy;
}

void Core::setVideoActivationPolicy(const std::shared_ptr<const VideoActivationPolicy> &policy) {
    if (!policy)
        return;
    m_config->setBool("video", "automatically_accept", policy->getAutomaticallyAccept());
    m_config->setBool("video", "automatically_initiate", policy->getAutomaticallyInitiate());
    m_config->setInt("video", "automatically_accept_direction", int(policy->getAutomaticallyAcceptDirection()));
}

void Core::setUserAgent(const std::string &name, const std::string &version) {
    m_userAgentName = name;
    m_userAgentVersion = version;
}

std::string Core::getUserAgent() const {
    return m_userAgentVersion.empty() ? m_userAgentName : m_userAgentName + '/' + m_userAgentVersion;
}

void Core::setNortpTimeout(int seconds) { m_config->setInt("rtp", "nortp_timeout", seconds); }
int Core::getNortpTimeout() const { return m_config->getInt("rtp", "nortp_timeout", 30); }
void Core::enableFriendListSubscription(bool enable) { m_config->setBool("net", "friendlist_subscription_enabled", enable); }
bool Core::isFriendListSubscriptionEnabled() const { return m_config->getBool("net", "friendlist_subscription_enabled", true); }
void Core::disableChat(Reason) { m_chatEnabled = false; }
void Core::enableChat() { m_chatEnabled = true; }
bool Core::chatEnabled() const { return m_chatEnabled; }
void Core::setLogCollectionUploadServerUrl(const std::string &url) { m_config->setString("misc", "log_collection_upload_server_url", url); }
std::string Core::getLogCollectionUploadServerUrl() const { return m_config->getString("misc", "log_collection_upload_server_url", ""); }

namespace {
struct LogCollectionSettings {
    std::mutex mutex;
    std::string path;
    std::string prefix = "tavrel";
    size_t maxFileSize = 10 * 1024 * 1024;
    LogCollectionState state = LogCollectionState::Disabled;
};

LogCollectionSettings &logCollection() {
    static LogCollectionSettings settings;
    return settings;
}
} // namespace

void Core::setLogCollectionPath(const std::string &path) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().path = path;
}
std::string Core::getLogCollectionPath() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().path;
}
void Core::setLogCollectionPrefix(const std::string &prefix) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().prefix = prefix;
}
std::string Core::getLogCollectionPrefix() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().prefix;
}
void Core::setLogCollectionMaxFileSize(size_t size) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().maxFileSize = size;
}
size_t Core::getLogCollectionMaxFileSize() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().maxFileSize;
}
void Core::enableLogCollection(LogCollectionState state) {
    std::lock_guard lock(logCollection().mutex);
    logCollection().state = state;
}
LogCollectionState Core::logCollectionEnabled() {
    std::lock_guard lock(logCollection().mutex);
    return logCollection().state;
}
void Core::setZrtpSecretsFile(const std::string &path) { m_config->setString("misc", "zrtp_secrets_file", path); }
std::string Core::getZrtpSecretsFile() const { return m_config->getString("misc", "zrtp_secrets_file", ""); }
void Core::setUserCertificatesPath(const std::string &path) { m_config->setString("misc", "user_certificates_path", path); }
std::string Core::getUserCertificatesPath() const { return m_config->getString("misc", "user_certificates_path", ""); }


// --- Audio devices

std::shared_ptr<AudioDevice> Core::deviceFor(const std::shared_ptr<SoundCard> &card) const {
    auto &device = m_devices[card->id()];
    if (!device)
        device = AudioDevice::create(card);
    return device;
}

std::list<std::shared_ptr<AudioDevice>> Core::getExtendedAudioDevices() const {
    std::list<std::shared_ptr<AudioDevice>> out;
    for (const auto &card : m_media->cardManager().cards())
        out.push_back(deviceFor(card));
    return out;
}

std::shared_ptr<AudioDevice> Core::findDevice(const std::string &id, AudioDevice::Capabilities capability) const {
    const auto card = m_media->cardManager().card(id);
    if (!card)
        return nullptr;
    auto device = deviceFor(card);
    return device->hasCapability(capability) ? device : nullptr;
}

std::shared_ptr<AudioDevice> Core::defaultDevice(const char *key, AudioDevice::Capabilities capability) const {
    if (auto device = findDevice(m_config->getString("sound", key, ""), capability))
        return device;
    for (const auto &device : getExtendedAudioDevices())
        if (device->hasCapability(capability))
            return device;
    return nullptr;
}

std::shared_ptr<AudioDevice> Core::getDefaultInputAudioDevice() const {
    return defaultDevice("capture_dev_id", AudioDevice::Capabilities::CapabilityRecord);
}

std::shared_ptr<AudioDevice> Core::getDefaultOutputAudioDevice() const {
    return defaultDevice("playback_dev_id", AudioDevice::Capabilities::CapabilityPlay);
}

void Core::reportDeviceChanged(const std::shared_ptr<AudioDevice> &device) {
    report([device](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAudioDeviceChanged(self, device); });
}

void Core::setDefaultInputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return;
    m_config->setString("sound", "capture_dev_id", device->getId());
    reportDeviceChanged(device);
}

void Core::setDefaultOutputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return;
    m_config->setString("sound", "playback_dev_id", device->getId());
    reportDeviceChanged(device);
}

std::shared_ptr<AudioDevice> Core::getInputAudioDevice() const {
    if (const auto call = getCurrentCall(); call && call->getInputAudioDevice())
        return call->getInputAudioDevice();
    if (m_input && findDevice(m_input->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return m_input;
    return getDefaultInputAudioDevice();
}

std::shared_ptr<AudioDevice> Core::getOutputAudioDevice() const {
    if (const auto call = getCurrentCall(); call && call->getOutputAudioDevice())
        return call->getOutputAudioDevice();
    if (m_output && findDevice(m_output->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return m_output;
    return getDefaultOutputAudioDevice();
}

void Core::setInputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityRecord))
        return;
    m_input = device;
    if (const auto call = getCurrentCall())
        call->setInputAudioDevice(device);
    reportDeviceChanged(device);
}

void Core::setOutputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || !findDevice(device->getId(), AudioDevice::Capabilities::CapabilityPlay))
        return;
    m_output = device;
    if (const auto call = getCurrentCall())
        call->setOutputAudioDevice(device);
    reportDeviceChanged(device);
}

std::string Core::getCaptureDevice() const {
    const auto device = getInputAudioDevice();
    return device ? device->getId() : std::string();
}

std::string Core::getPlaybackDevice() const {
    const auto device = getOutputAudioDevice();
    return device ? device->getId() : std::string();
}

void Core::reloadKvdPlugins(const std::string &path) {
    (void)path; // the media engine loads no plug-ins
    if (auto *hooks = SdkHooks::installed())
        hooks->pluginsReloaded(*this);
}

void Core::reloadSoundDevices() {
    m_media->cardManager().reload();
    // Calls whose device went away fall back to the defaults.
    for (const auto &call : m_calls) {
        if (call->m_input && !findDevice(call->m_input->getId(), AudioDevice::Capabilities::CapabilityRecord))
            call->m_input = getDefaultInputAudioDevice();
        if (call->m_output && !findDevice(call->m_output->getId(), AudioDevice::Capabilities::CapabilityPlay))
            call->m_output = getDefaultOutputAudioDevice();
    }
    report([](const std::shared_ptr<Core> &self, CoreListener &l) { l.onAudioDevicesListUpdated(self); });
}

std::shared_ptr<Player> Core::createLocalPlayer(const std::string &soundCardId, const std::string &, void *) {
    std::string id = soundCardId;
    if (id.empty()) {
        const auto output = getOutputAudioDevice();
        id = output ? output->getId() : std::string();
    } else if (!findDevice(id, AudioDevice::Capabilities::CapabilityPlay)) {
        return nullptr;
    }
    return Player::createLocal(selfAs<Core>(), id);
}

int Core::playLocal(const std::string &audiofile) {
    std::string cardId;
    for (const auto &device : getExtendedAudioDevices())
        if (device && device->getUseForRinging() && device->hasCapability(AudioDevice::Capabilities::CapabilityPlay)) {
            cardId = device->getId();
            break;
        }
    if (m_localSound)
        m_localSound->close();
    m_localSound.reset();
    auto player = createLocalPlayer(cardId, "", nullptr);
    if (!player || player->open(audiofile) != 0 || player->start() != 0)
        return -1;
    m_localSound = std::move(player);
    return 0;
}

std::shared_ptr<Recorder> Core::createRecorder() {
    const auto input = getInputAudioDevice();
    if (!input)
        return nullptr;
    return Recorder::create(input->card(), m_clock);
}

std::shared_ptr<Recorder> Core::createRecorder(const std::shared_ptr<RecorderParams> &params) {
    auto recorder = createRecorder();
    if (recorder)
        recorder->setParams(params ? params : createRecorderParams());
    return recorder;
}

void Core::registerPlayer(const std::shared_ptr<Player> &player) {
    m_players.push_back(player);
}

void Core::startEchoCancellerCalibration() {
    const int delay = getEchoCancellationCalibration();
    report([delay](const std::shared_ptr<Core> &self, CoreListener &l) { l.onEcCalibrationResult(self, 0, delay); });
}

// --- Conferences

std::shared_ptr<ConferenceParams> Core::createConferenceParams(const std::shared_ptr<Conference> &conference) {
    if (conference && conference->getCurrentParams())
        return conference->getCurrentParams()->clone();
    auto params = ConferenceParams::create();
    params->setAccount(m_defaultAccount);
    return params;
}

std::shared_ptr<Conference> Core::createConferenceWithParams(const std::shared_ptr<const ConferenceParams> &params) {
    if (m_globalState != GlobalState::On)
        return nullptr;
    m_conference = Conference::create(selfAs<Core>(), params);
    return m_conference;
}

void Core::conferenceTerminated(const std::shared_ptr<Conference> &conference) {
    if (m_conference == conference)
        m_conference.reset();
}

} // namespace tavrel

namespace tavrel {
std::shared_ptr<VideoPattern> Core::getVideoPreviewSource() {
    return m_engine->videoSource("Preview");
}
} // namespace tavrel
