// The core: its making, start and stop, the engine's events and the iterate loop, listeners,
// network reachability, address interpretation and conferences; SDK thread. Its accounts,
// settings, audio devices, calls and contacts are in CoreAccounts.cpp, CoreSettings.cpp,
// CoreAudio.cpp, CoreCalls.cpp and CoreFriends.cpp.
#include "sdk/Core.h"

#include "sdk/AccountManagerServices.h"
#include "sdk/ConferenceParams.h"
#include "sdk/FriendStore.h"
#include "sdk/SdkHooks.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/chat/FileTransfers.h"
#include "sdk/conference/FocusDialog.h"
#include "sdk/engine/DialogMatch.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/SipCapabilities.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/media/MediaFactory.h"
#include "sdk/engine/SoundDeviceSource.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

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

void Core::setWakeUpHandler(std::function<void()> handler) {
    m_wakeUp = handler;
    m_engine->setWakeUp(std::move(handler));
}

void Core::post(std::function<void()> event) {
    m_queue.push_back(std::move(event));
    // Queued by iterate()'s own callbacks, it is delivered in that same call; queued from
    // outside, it must not wait for a timer the owner may not have armed.
    if (!m_iterating && m_queue.size() == 1 && m_wakeUp)
        m_wakeUp();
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
    // The stored chat rooms come back to their accounts.
    chatRooms().all();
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
    m_lastIterationMs = now;
    for (const auto &account : std::list(m_accounts))
        account->tick(now);
    tickCalls(now);
    retryCallLogs(now);
    if (m_chatRooms)
        m_chatRooms->expireDue(std::time(nullptr));
    // A tick may end a dialog, and its owner with it: each is looked up again before its turn.
    for (auto *dialog : std::vector(m_focusDialogs))
        if (std::find(m_focusDialogs.begin(), m_focusDialogs.end(), dialog) != m_focusDialogs.end())
            dialog->tick(now);
    // Events queued by the callbacks themselves are delivered in this same call, after the
    // ones already waiting. The bound stops a listener that re-queues forever.
    for (int delivered = 0; !m_queue.empty() && delivered < 100000; ++delivered) {
        auto event = std::move(m_queue.front());
        m_queue.pop_front();
        event();
    }
}

int64_t Core::msUntilNextIteration() const {
    // Asked from a local event loop inside a callback: the turn under way delivers what waits,
    // and a nested iterate() returns at once, so a turn at once would only spin.
    if (m_iterating)
        return kBusyPaceMs;
    if (!m_queue.empty())
        return 0;
    const int64_t now = nowMs();
    int64_t due = -1;
    const auto consider = [&](int64_t at) {
        if (at < 0)
            return;
        // Seen due by the last turn and left waiting: its condition hangs on something else
        // (an answer in flight, a registration still running). Looked at again at the steady
        // pace instead of at once, which would spin.
        if (m_lastIterationMs >= 0 && at <= m_lastIterationMs)
            at = m_lastIterationMs + kBusyPaceMs;
        due = due < 0 ? at : std::min(due, at);
    };
    // Calls (their media, statistics and conferences), focus dialogs, players and tones are
    // run on every turn.
    const bool playing = std::any_of(m_players.begin(), m_players.end(), [](const std::weak_ptr<Player> &weak) {
        const auto player = weak.lock();
        return player && player->getState() == Player::State::Playing;
    });
    if (!m_calls.empty() || !m_focusDialogs.empty() || m_conference || !m_focusConferences.empty() || playing ||
        m_localSound || m_playingDtmf)
        consider(m_lastIterationMs >= 0 ? m_lastIterationMs + kBusyPaceMs : now);
    for (const auto &account : m_accounts)
        consider(account->nextTimerMs());
    for (const auto &cancelled : m_cancelledInvites)
        consider(cancelled.untilMs);
    // Expiries are wall-clock seconds; the turn is due when the next one is.
    if (const time_t expiry = m_chatRooms ? m_chatRooms->nextExpiry() : 0; expiry > 0)
        consider(now + std::max<int64_t>(0, int64_t(expiry - std::time(nullptr)) * 1000));
    // What the engine has now it says through the wake-up handler; a "now" that outlives a
    // turn is looked at again at the steady pace.
    if (const int64_t engineWait = m_engine->msUntilDue(); engineWait > 0)
        consider(now + engineWait);
    else if (engineWait == 0)
        consider(m_lastIterationMs >= 0 ? std::max(now, m_lastIterationMs + kBusyPaceMs) : now);
    if (due < 0)
        return -1;
    return std::max<int64_t>(0, due - now);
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
    auto focusDialogOf = [this](const std::string &callId) -> FocusDialog * {
        for (auto *dialog : m_focusDialogs)
            if (dialog->ownsCallId(callId))
                return dialog;
        return nullptr;
    };
    if (auto *received = std::get_if<MessageReceived>(&event)) {
        const SipMessage &message = received->message;
        if (auto *dialog = focusDialogOf(message.callId()); dialog && message.method() != "ACK") {
            message.isRequest() ? dialog->handleRequest(message, now) : dialog->handleResponse(message, now);
            return;
        }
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
        } else if (message.method() == "REFER") {
            // Known and not taken: a transfer asked by a peer is not followed (see kAllow).
            m_engine->sendResponse(SipCapabilities::methodNotAllowed(message, randomHex(10)));
        } else if (message.method() != "ACK") {
            m_engine->sendResponse(SipMessage::response(message, 501, "Not Implemented"));
        }
    } else if (auto *flow = std::get_if<FlowFailed>(&event)) {
        if (auto account = accountOf(flow->callId))
            account->handleFlowFailed();
    } else if (auto *failed = std::get_if<RequestFailed>(&event)) {
        if (auto *dialog = focusDialogOf(failed->request.callId()))
            dialog->handleRequestFailed(failed->request);
        else if (auto account = accountOf(failed->request.callId()))
            account->handleFailedRequest(failed->request, failed->timeout, failed->connectionClosed);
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
    if (params && params->getConferenceFactoryAddress())
        return Conference::createAtFactory(selfAs<Core>(), params);
    m_conference = Conference::create(selfAs<Core>(), params);
    return m_conference;
}

void Core::addFocusDialog(FocusDialog *dialog) {
    if (dialog && std::find(m_focusDialogs.begin(), m_focusDialogs.end(), dialog) == m_focusDialogs.end())
        m_focusDialogs.push_back(dialog);
}

void Core::removeFocusDialog(FocusDialog *dialog) {
    m_focusDialogs.erase(std::remove(m_focusDialogs.begin(), m_focusDialogs.end(), dialog), m_focusDialogs.end());
}

void Core::conferenceTerminated(const std::shared_ptr<Conference> &conference) {
    if (m_conference == conference)
        m_conference.reset();
    m_focusConferences.remove(conference);
}

std::shared_ptr<VideoPattern> Core::getVideoPreviewSource() {
    return m_engine->videoSource("Preview");
}

} // namespace tavrel
