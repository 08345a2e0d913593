/*
 * Keeps one SIP account registered with its registrar and builds its other requests outside calls.
 * Parameter changes, timers and network events lead to startRegister or unregister, and both send
 * through sendRegister. An ordinary REGISTER asked for while another is in flight waits in
 * m_queued. Answers and failures are routed by Call-ID to the message summary, presence or pager
 * part first, and otherwise to the registration, where m_withdrawParams, m_unregistering and
 * m_queued decide what they mean. tick() acts on the due times that nextTimerMs() reports, so the
 * conditions of the two must stay in step.
 */
#include "sdk/Account.h"

#include "sdk/SdkHooks.h"
#include "sdk/CallLogStore.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/RegisterRequest.h"
#include "sdk/engine/SipMessage.h"

#include <algorithm>
#include <random>

namespace tavrel {

// Picks the core's logs whose local address weakly equals the identity in the current parameters,
// so logs made under an earlier identity drop out after a change. Without a core or an identity
// the list is empty.
std::list<std::shared_ptr<CallLog>> Account::getCallLogs() const {
    std::list<std::shared_ptr<CallLog>> own;
    const auto core = getCore();
    const auto identity = m_params ? m_params->getIdentityAddress() : nullptr;
    if (!core || !identity)
        return own;
    for (const auto &log : core->callLogStore().list(-1)) {
        const auto local = log->getLocalAddress();
        if (local && identity->weakEqual(local))
            own.push_back(log);
    }
    return own;
}

void Account::clearCallLogs() {
    const auto core = getCore();
    if (!core)
        return;
    // getCallLogs returns a list of its own, so removing logs from the core does not disturb this
    // loop.
    for (const auto &log : getCallLogs())
        core->removeCallLog(log);
}

namespace {
// Joins what decides whether setParams must register again: identity, server, routes, expiry and
// the enabled flag. With one route, 3600 s and registration enabled the text is
// "identity|server|route|3600|1". Parameters left out of it, such as the message-waiting server,
// can change without a new REGISTER.
std::string registrationKey(const std::shared_ptr<const AccountParams> &p) {
    if (!p)
        return {};
    std::string key = p->getIdentityAddress() ? p->getIdentityAddress()->asStringUriOnly() : std::string();
    key += '|';
    key += p->getServerAddress() ? p->getServerAddress()->asStringUriOnly() : std::string();
    for (const auto &route : p->getRoutesAddresses())
        key += '|' + route->asStringUriOnly();
    key += '|' + std::to_string(p->getExpires()) + '|' + (p->registerEnabled() ? "1" : "0");
    return key;
}

// The account as the sender of requests outside calls, from the parameters on the wire.
OutOfDialogRequest::Sender senderOf(const AccountParams &params, const std::string &user) {
    // The parameters must have an identity address, since it is cloned below without a test.
    OutOfDialogRequest::Sender sender;
    for (const auto &route : params.getRoutesAddresses())
        sender.routes.push_back(route->asStringUriOnly());
    // Printed by Address, which quotes and escapes the display name.
    auto bare = params.getIdentityAddress()->clone();
    bare->clean();
    sender.identity = bare->asString();
    // Text that starts with a quote has a display name and brings its own angle brackets. A bare
    // URI gets them here, because in a SIP From header parameters after an unbracketed URI belong
    // to the header and not to the URI.
    if (sender.identity.front() != '"')
        sender.identity = '<' + sender.identity + '>';
    sender.user = user;
    sender.contactUriParameters = params.getContactUriParameters();
    return sender;
}
} // namespace

// The parameters are cloned, so later changes by the caller do not reach the account; they must
// not be null. Without a core the account gets a registration session of its own.
Account::Account(const std::shared_ptr<Core> &core, const std::shared_ptr<const AccountParams> &params)
    : m_core(core), m_params(params->clone()),
      m_registration(core ? core->engine().createRegistration() : std::make_unique<RegistrationSession>()) {}

// An account must be owned by a shared_ptr: setParams calls shared_from_this, and the posted
// callbacks hold the account through selfAs.
std::shared_ptr<Account> Account::create(const std::shared_ptr<Core> &core,
                                         const std::shared_ptr<const AccountParams> &params) {
    return std::shared_ptr<Account>(new Account(core, params));
}

// Read from wireParams(), the same source sendRegister uses, so the user name in the keyring goes
// with the identity being sent even while an older binding is withdrawn.
std::string Account::username() const {
    return m_params && wireParams().getIdentityAddress() ? wireParams().getIdentityAddress()->getUsername() : std::string();
}

std::string Account::domain() const {
    return m_params ? wireParams().getDomain() : std::string();
}

// Stores the new parameters first and then decides what the registrar must hear: nothing, a
// withdrawal, or a new registration now or after the one in flight. It returns -1 only when a hook
// asks for it or the identity is missing; 0 means stored, not registered.
int Account::setParams(const std::shared_ptr<const AccountParams> &params) {
    if (auto *hooks = SdkHooks::installed(); hooks && hooks->failSetParams(*this))
        return -1;
    if (!params || !params->getIdentityAddress())
        return -1;
    // The key and the old parameters must be taken before the assignment below: one is compared
    // afterwards, the other is needed to withdraw the old binding.
    const std::string before = registrationKey(m_params);
    const auto previous = m_params;
    m_params = params->clone();
    auto core = getCore();
    if (!core)
        return 0;
    const auto accounts = core->getAccountList();
    const bool added = std::find(accounts.begin(), accounts.end(), shared_from_this()) != accounts.end();
    // An account the core does not list only keeps its parameters; nothing is saved or sent for
    // it.
    if (!added)
        return 0;
    core->saveAccounts();
    if (registrationKey(m_params) == before || core->getGlobalState() != GlobalState::On) {
        // Only the MWI server may have changed: follow it while registered.
        if (m_state == RegistrationState::Ok && core->getGlobalState() == GlobalState::On)
            followMessageSummary();
        return 0;
    }
    // The subscriptions speak for the old registration: made again once the new one is up.
    m_messageSummary.unsubscribe();
    m_presenceSubscriptions.unsubscribeAll();
    if (!m_params->registerEnabled()) {
        unregister();
    } else {
        auto uri = [](const std::shared_ptr<const Address> &a) { return a ? a->asStringUriOnly() : std::string(); };
        const bool bound = m_state == RegistrationState::Ok || m_state == RegistrationState::Refreshing;
        // Only another identity or server makes another binding. A changed expiry or route alone
        // skips the withdrawal and goes on to a new registration below.
        const bool otherBinding = uri(previous->getIdentityAddress()) != uri(m_params->getIdentityAddress()) ||
                                  uri(previous->getServerAddress()) != uri(m_params->getServerAddress());
        if (bound && otherBinding && m_registration->isOpen() && core->isNetworkReachable()) {
            // The old binding would stay on its registrar until it expires, and calls would
            // still reach it: withdraw it, then register the new one once that is answered.
            m_withdrawParams = previous;
            // Both marks are set for a withdrawal. The answer handlers test m_withdrawParams
            // before m_unregistering, so the account goes on to register the new binding instead
            // of ending as Cleared.
            m_unregistering = true;
            m_refreshAtMs = -1;
            setState(RegistrationState::Progress, "Registration in progress");
            sendRegister(0);
            return 0;
        }
        // A new registration: new dialog, new challenge, the new registrar's minimum.
        m_minExpires = 0;
        clearRetry();
        // An unregistration in flight is not waited for: its session is closed below and the new
        // registration starts at once.
        if (m_registration->inFlight() && !m_unregistering) {
            // Once the REGISTER in flight is answered.
            m_queued = Queued::NewBinding;
            return 0;
        }
        m_registration->close();
        startRegister(false);
    }
    return 0;
}

// Asks for a REGISTER now, ahead of the timer. It does nothing unless registration is enabled, the
// core is On and lists this account; an account not yet registered starts as new and not as a
// refresh.
void Account::refreshRegister() {
    auto core = getCore();
    if (!core || !m_params || !m_params->registerEnabled() || core->getGlobalState() != GlobalState::On)
        return;
    const auto accounts = core->getAccountList();
    if (std::find(accounts.begin(), accounts.end(), shared_from_this()) == accounts.end())
        return;
    startRegister(m_state == RegistrationState::Ok || m_state == RegistrationState::Refreshing);
}

std::shared_ptr<const AuthInfo> Account::findAuthInfo() const {
    auto core = getCore();
    if (!core)
        return nullptr;
    const auto identity = m_params ? m_params->getIdentityAddress() : nullptr;
    return core->findAuthInfo(m_params ? m_params->getRealm() : std::string(),
                              identity ? identity->getUsername() : std::string(),
                              m_params ? m_params->getDomain() : std::string());
}

// Null and duplicates are ignored, so a listener added twice is still called once for an event.
void Account::addListener(const std::shared_ptr<AccountListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Account::removeListener(const std::shared_ptr<AccountListener> &listener) {
    m_listeners.remove(listener);
}

// Failed always stores an error, a generic Unknown one if none was given; Ok and Progress clear
// it, while other states leave it as it was. The posted job carries its own copy of state and
// message, so listeners hear this change even if m_state has moved on by then.
void Account::setState(RegistrationState state, const std::string &message, std::shared_ptr<const ErrorInfo> error) {
    m_state = state;
    if (state == RegistrationState::Failed)
        m_errorInfo = error ? error : ErrorInfo::create(Reason::Unknown, 0, message);
    else if (state == RegistrationState::Ok || state == RegistrationState::Progress)
        m_errorInfo.reset();
    auto core = getCore();
    if (!core)
        return;
    std::weak_ptr<Core> weakCore = core;
    auto self = selfAs<Account>();
    // The job owns the account, so the account lives until the job is done. The core is held
    // weakly, so a waiting job does not keep it alive.
    core->post([self, weakCore, state, message]() {
        // Walks a copy of the list, so a callback may add or remove listeners without breaking the
        // loop.
        for (const auto &listener : std::list(self->m_listeners)) {
            // A listener removed by an earlier callback of this event is not called.
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                listener->onRegistrationStateChanged(self, state, message);
        }
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onAccountRegistrationStateChanged(c, self, state, message); });
    });
}

// The larger of the configured time and the minimum learned from a 423: with 300 configured and
// 600 demanded, 600 is asked for. setParams drops the learned minimum when it starts a new
// registration.
int Account::requestedExpires() const {
    return std::max(m_params ? m_params->getExpires() : 0, m_minExpires);
}

// The common way into a registration, with refresh choosing only the state shown and the kind of
// queue entry. It first drops the plans of the previous attempt, so an old timer cannot fire into
// the new one, and then sends or, without a network, fails at once.
void Account::startRegister(bool refresh) {
    auto core = getCore();
    if (!core || !m_params || !m_params->getIdentityAddress())
        return;
    // An unregistration or withdrawal does not hold the new registration back; only an ordinary
    // REGISTER in flight does.
    if (m_registration->inFlight() && !m_unregistering && !m_withdrawParams) {
        // Once the REGISTER in flight is answered; a new binding asked for stays one.
        if (m_queued != Queued::NewBinding)
            m_queued = refresh ? Queued::Refresh : Queued::Register;
        return;
    }
    m_queued = Queued::None;
    m_unregistering = false;
    m_withdrawParams.reset();
    m_refreshAtMs = -1;
    // Only the due time is cleared here. m_failures stays, so when this attempt is itself a retry
    // and fails, the next wait is longer.
    m_retryAtMs = -1;
    m_reregisteredForLostBinding = false;
    // No retry is scheduled without a network: handleReachability starts the registration again
    // when it returns.
    if (!core->isNetworkReachable()) {
        m_registration->abandon();
        setState(RegistrationState::Failed, "Network unreachable", ErrorInfo::create(Reason::IOError, 0, "Network unreachable"));
        return;
    }
    m_registration->open();
    const RegistrationState next = refresh ? RegistrationState::Refreshing : RegistrationState::Progress;
    // A repeated attempt in the same state sends a new REGISTER without telling the listeners
    // again.
    if (m_state != next)
        setState(next, refresh ? "Refreshing registration" : "Registration in progress");
    sendRegister(requestedExpires());
}

OutOfDialogRequest::Sender Account::sender() const {
    return senderOf(wireParams(), username());
}

// Builds a request outside calls in the account's name, with the Call-ID, tag and CSeq supplied by
// the caller. Without a core it carries only the method and the request URI, and contactUri is
// left untouched.
SipMessage Account::newRequest(const std::string &method, const std::string &requestUri, const std::string &to,
                               const std::string &callId, const std::string &fromTag, unsigned int cseq,
                               std::string &contactUri) const {
    auto core = getCore();
    if (!core)
        return SipMessage::request(method, requestUri);
    return OutOfDialogRequest::build(core->engine(), senderOf(wireParams(), username()), method, requestUri, to,
                                     callId, fromTag, cseq, contactUri);
}

// Sends one REGISTER for the parameters on the wire. An expiry of 0 asks the registrar to remove
// the binding, which is how unregistering and withdrawing work. The identity must be set, as its
// domain is read without a test.
void Account::sendRegister(int expires) {
    auto core = getCore();
    if (!core)
        return;
    const AccountParams &params = wireParams();
    const auto server = params.getServerAddress();
    const std::string registrar = RegisterRequest::registrarUri(server ? server->asStringUriOnly() : std::string(),
                                                                params.getIdentityAddress()->getDomain());
    const SipMessage request =
        m_registration->request(core->engine(), senderOf(params, username()), registrar, params.getContactParameters(),
                                expires, core->getUserAgent(), keyring());
    m_contact = Address::parse(m_registration->contactUri());
    // This REGISTER answers the address change, so tick() does not send another for it; a change
    // reported after this point sets the mark again.
    m_contactMoved = false;
    // The REGISTER now sent carries the current parameters: it is the one that was queued.
    if (m_queued != Queued::NewBinding)
        m_queued = Queued::None;
    core->engine().sendRequest(request);
}

// Takes the waiting request out of the queue in any case, so a false also drops one that may not
// run now. True means a new registration has taken over, and the caller must not report a failure
// or schedule a retry on top of it.
bool Account::sendQueued() {
    const Queued queued = m_queued;
    m_queued = Queued::None;
    if (queued == Queued::None || m_registration->inFlight() || m_unregistering || m_withdrawParams)
        return false;
    // Closing the session first keeps the new binding out of the old one's dialog.
    if (queued == Queued::NewBinding)
        m_registration->close();
    // A queued refresh counts as one only while still registered; otherwise it starts as a new
    // registration.
    startRegister(queued == Queued::Refresh && m_state == RegistrationState::Ok);
    return true;
}

// Copies the core's credentials together with their generation number, so that a change made later
// can be noticed. The order must stay that of m_authInfos, because credentialFor turns a position
// in the copy back into an entry of the core.
ChallengeAnswer::Keyring Account::keyring() const {
    ChallengeAnswer::Keyring keyring;
    keyring.user = username();
    keyring.domain = domain();
    if (auto core = getCore()) {
        keyring.generation = core->credentialsGeneration();
        for (const auto &info : core->m_authInfos)
            keyring.credentials.push_back({info->getUsername(), info->getUserid(), info->getPassword(), info->getHa1(),
                                           info->getAlgorithm(), info->getRealm(), info->getDomain()});
    }
    return keyring;
}

std::shared_ptr<AuthInfo> Account::credentialFor(const DigestAuth::Challenge &challenge) const {
    auto core = getCore();
    if (!core)
        return nullptr;
    // The keyring lists the core's credentials in its order: the one chosen is the same index.
    const auto ring = keyring();
    // The result points into ring, which is why ring is a named local that outlives the use below.
    const auto *chosen = ChallengeAnswer::choose(ring, challenge);
    if (!chosen)
        return nullptr;
    auto it = core->m_authInfos.begin();
    // The pointer difference is the index: a choice of the third credential advances the iterator
    // by 2.
    std::advance(it, chosen - ring.credentials.data());
    return it == core->m_authInfos.end() ? nullptr : *it;
}

// Routes by Call-ID first, as the other parts run dialogs of their own. What is left goes through
// takeFinal, and an answer it does not take changes nothing. After that the order of the tests
// matters: a waiting new binding, then a withdrawal, then success, challenge, a too short expiry
// and plain failure.
void Account::handleResponse(const SipMessage &response, int64_t nowMs) {
    if (m_messageSummary.ownsCallId(response.callId())) {
        m_messageSummary.handleResponse(response, nowMs);
        return;
    }
    if (m_presenceSubscriptions.ownsCallId(response.callId())) {
        m_presenceSubscriptions.handleResponse(response, nowMs);
        return;
    }
    if (m_pager.ownsCallId(response.callId())) {
        m_pager.handleResponse(response);
        return;
    }
    if (!m_registration->takeFinal(response))
        return;
    const int code = response.statusCode();
    // A new binding asked for meanwhile makes this answer moot: its dialog is left.
    if (m_queued == Queued::NewBinding && !m_unregistering && !m_withdrawParams) {
        sendQueued();
        return;
    }
    // A 200 and a 500 alike end the withdrawal and let the new binding register. Only 401 and 407
    // pass on to challenged(), which can send the withdrawal again with credentials.
    if (m_withdrawParams && (code < 300 || (code != 401 && code != 407))) {
        finishWithdrawal();
        return;
    }
    if (code < 300) {
        if (m_unregistering) {
            clearRetry();
            m_unregistering = false;
            m_registration->close();
            setState(RegistrationState::Cleared, "Unregistration done");
            if (auto core = getCore())
                core->finishRemoval(selfAs<Account>());
            return;
        }
        // An empty result means our Contact is not among the bindings listed in the 200, which is
        // handled below as a lost binding.
        const auto expires = RegisterRequest::grantedExpires(response, m_registration->contactUri(), requestedExpires());
        if (!expires) {
            // RFC 3261 section 10.2.4: the 200 lists the bindings the registrar keeps, and ours
            // is not among them, so no call would reach us. Asked once more at once; a second
            // such answer is a failure the registrar may recover from.
            if (!m_reregisteredForLostBinding) {
                m_reregisteredForLostBinding = true;
                LoggingService::get()->write("tavrel", LogLevel::Warning,
                                             "The registrar's 200 lists no binding of ours: registering again");
                sendRegister(requestedExpires());
                return;
            }
            m_reregisteredForLostBinding = false;
            const std::string why = "Registrar kept no binding";
            setState(RegistrationState::Failed, why, ErrorInfo::create(Reason::TemporarilyUnavailable, 0, why));
            scheduleRetry(nowMs);
            return;
        }
        m_reregisteredForLostBinding = false;
        clearRetry();
        // Refresh at 90% of the granted time, and never more often than once a second.
        m_refreshAtMs = nowMs + std::max<int64_t>(1000, int64_t(*expires) * 900);
        setState(RegistrationState::Ok, "Registration successful");
        followMessageSummary();
        // Its own registration is when the default account tries refused subscriptions again.
        if (auto core = getCore())
            core->updatePresenceSubscriptions(core->getDefaultAccount().get() == this);
        // Must follow setState(Ok), since sendQueued keeps a waiting refresh as a refresh only in
        // that state.
        sendQueued();
        return;
    }
    if (code == 401 || code == 407) {
        // Answered with the current parameters, or refused: what was queued is spoken for.
        m_queued = Queued::None;
        challenged(response);
        return;
    }
    // With 300 asked and a Min-Expires of 600, the REGISTER is sent again with 600. A missing
    // header reads as 0, and a minimum no higher than what was asked is not followed, so such an
    // answer counts as a failure and cannot loop.
    if (code == 423 && !m_unregistering) {
        const int minimum = std::atoi(response.header("Min-Expires").c_str());
        if (minimum > requestedExpires()) {
            m_minExpires = minimum;
            sendRegister(requestedExpires());
            return;
        }
    }
    auto error = ErrorInfo::create(ErrorInfo::reasonForCode(code), code, response.reasonPhrase());
    if (m_unregistering) {
        finishUnregistration();
        return;
    }
    setState(RegistrationState::Failed, response.reasonPhrase(), error);
    // The failure is reported first; a waiting request then takes the place of the retry.
    if (sendQueued())
        return;
    // Only 408, 480 and codes from 500 up are retried by timer. A 403 stays Failed until something
    // else starts a registration. A missing Retry-After reads as 0 and selects the back-off.
    if (code == 408 || code == 480 || code >= 500)
        scheduleRetry(nowMs, std::atoi(response.header("Retry-After").c_str()));
}

// Settles a 401 or 407: give up, answer from the credentials at hand, or ask the application. The
// last case finishes in the posted job, which first checks whether the registration has moved on
// meanwhile.
void Account::challenged(const SipMessage &response) {
    auto core = getCore();
    if (!core)
        return;
    const auto error = ErrorInfo::create(Reason::Unauthorized, response.statusCode(), response.reasonPhrase());
    const auto outcome = m_registration->challenged(response, keyring());
    if (outcome == ChallengeAnswer::Outcome::Unanswerable) {
        setState(RegistrationState::Failed, response.reasonPhrase(), error);
        return;
    }
    // A challenged removal must keep its 0, or the answer to the challenge would bind the address
    // again. This covers a withdrawal too, as setParams sets m_unregistering with it.
    const int expires = m_unregistering ? 0 : requestedExpires();
    if (outcome == ChallengeAnswer::Outcome::Answer) {
        sendRegister(expires);
        return;
    }
    const DigestAuth::Challenge challenge = *m_registration->authentication().lastChallenge();
    const auto credential = credentialFor(challenge);
    // Ask the application. Its answer (addAuthInfo) may come inside the callback; the
    // decision is taken right after it, in the same iterate().
    auto request = credential ? credential->clone()
                              : AuthInfo::create(username(), "", "", "", challenge.realm, domain());
    // Set on a clone or a fresh object, so the credential stored in the core is not altered.
    request->setAlgorithm(challenge.algorithm);
    request->setAvailableAlgorithms({challenge.algorithm});
    // Both numbers are compared after the callback: another generation means the credentials
    // changed, another CSeq that a REGISTER was sent meanwhile.
    const int64_t generation = core->credentialsGeneration();
    const unsigned int cseq = m_registration->cseq();
    std::weak_ptr<Core> weakCore = core;
    auto self = selfAs<Account>();
    core->post([self, weakCore, request, generation, cseq, expires, error]() {
        auto c = weakCore.lock();
        if (!c)
            return;
        c->notify([&](CoreListener &l) { l.onAuthenticationRequested(c, request, AuthMethod::HttpDigest); });
        if (self->m_registration->cseq() != cseq || self->m_registration->inFlight())
            return; // registered again from the callback
        // Sent again only if the credentials changed and can answer the challenge. Without the
        // generation test the credentials just refused would be tried again.
        if (c->credentialsGeneration() != generation && self->m_registration->canAnswer(self->keyring())) {
            self->sendRegister(expires);
            return;
        }
        if (self->m_withdrawParams) {
            self->finishWithdrawal();
            return;
        }
        if (self->m_unregistering) {
            self->m_unregistering = false;
            self->setState(RegistrationState::Cleared, "Unregistration done");
            c->finishRemoval(self);
            return;
        }
        self->setState(RegistrationState::Failed, "Unauthorized", error);
    });
}

// Whatever the registrar answered, a withdrawn registration is over and the account can go.
void Account::finishUnregistration() {
    m_unregistering = false;
    setState(RegistrationState::Cleared, "Unregistration done");
    if (auto core = getCore())
        core->finishRemoval(selfAs<Account>());
}

// Clears both marks before starting, so that the next REGISTER speaks for the new parameters and
// is not taken for a removal. The close gives it a fresh dialog.
void Account::finishWithdrawal() {
    m_withdrawParams.reset();
    m_unregistering = false;
    m_registration->close();
    startRegister(false);
}

// Handles a REGISTER that got no answer. abandon() comes first, because sendQueued and
// startRegister hold back while one counts as in flight. During a removal or withdrawal sendQueued
// returns false, so those reach their own endings below.
void Account::handleRequestFailed(bool timeout, bool connectionClosed) {
    m_registration->abandon();
    if (sendQueued())
        return;
    if (m_withdrawParams) {
        finishWithdrawal();
        return;
    }
    if (m_unregistering) {
        finishUnregistration();
        return;
    }
    // The registrar closed the connection as the REGISTER came (it ends idle ones): nothing was
    // refused, and a new connection carries the next one. Sent again at once, once until a
    // success; a second loss in a row backs off as any failure does.
    if (connectionClosed && !m_resentAfterClosedConnection) {
        m_resentAfterClosedConnection = true;
        LoggingService::get()->write("tavrel", LogLevel::Message,
                                     "REGISTER lost with its connection: registering again over a new one");
        startRegister(m_state == RegistrationState::Refreshing);
        return;
    }
    if (timeout)
        setState(RegistrationState::Failed, "Request Timeout", ErrorInfo::create(Reason::NoResponse, 408, "Request Timeout"));
    else
        setState(RegistrationState::Failed, "Network unreachable", ErrorInfo::create(Reason::IOError, 0, "Network unreachable"));
    if (auto core = getCore())
        scheduleRetry(core->nowMs());
}

void Account::handleFlowFailed() {
    // The connection the registrar reaches us over is gone: until a new one carries a binding,
    // no call comes in. Registering again now opens it, well before the refresh would.
    auto core = getCore();
    // Acts only on an idle, registered account: in the other states a REGISTER is under way or
    // handleRequestFailed and the retry timer deal with the loss.
    if (!core || m_state != RegistrationState::Ok || m_registration->inFlight() || m_unregistering || m_withdrawParams)
        return;
    // A registrar that drops every connection at once is not asked again and again: at most
    // one such REGISTER per ten seconds, the next one at the refresh this brings forward.
    constexpr int64_t SpacingMs = 10000;
    const int64_t now = core->nowMs();
    // With the last such REGISTER at 100,000 ms and a new loss at 104,000, the refresh is moved up
    // to 110,000; one already due earlier keeps its time. A negative m_flowRegisterMs means there
    // was none yet.
    if (m_flowRegisterMs >= 0 && now - m_flowRegisterMs < SpacingMs) {
        const int64_t due = m_flowRegisterMs + SpacingMs;
        m_refreshAtMs = m_refreshAtMs >= 0 ? std::min(m_refreshAtMs, due) : due;
        return;
    }
    m_flowRegisterMs = now;
    LoggingService::get()->write("tavrel", LogLevel::Message, "Registration flow lost: registering again");
    startRegister(true);
}

void Account::handleAddressChanged() {
    // The next tick registers again, once no REGISTER is in flight.
    m_contactMoved = true;
}

void Account::scheduleRetry(int64_t nowMs, int retryAfterSeconds) {
    // Back-off as for outbound flows (RFC 5626 section 4.5): 30 s doubled with every failure
    // in a row, at most 30 min, of which a random 50 to 100 % is waited so that many clients
    // cut off together do not come back together. A server's Retry-After is honoured as given.
    constexpr int64_t BaseMs = 30000;
    constexpr int64_t MaxMs = 1800000;
    if (retryAfterSeconds > 0) {
        // Taken without the cap or the random part: 120 s waits exactly 120,000 ms. The failure
        // still counts below, so a later back-off is longer.
        m_retryAtMs = nowMs + int64_t(retryAfterSeconds) * 1000;
    } else {
        // The first failure gives 30 s, the second 60 s, the sixth 960 s; from the seventh on 1920
        // s is cut to 1800 s. Limiting the shift to 6 keeps it from overflowing however high the
        // count goes. The first real wait is thus between 15 and 30 s.
        const int64_t waitMs = std::min(MaxMs, BaseMs << std::min(m_failures, 6));
        static thread_local std::mt19937_64 random{std::random_device{}()};
        m_retryAtMs = nowMs + std::uniform_int_distribution<int64_t>(waitMs / 2, waitMs)(random);
    }
    ++m_failures;
}

// Forgets the run of failures as a whole: the next one waits from 30 s again, and a REGISTER lost
// with its connection may again be resent at once.
void Account::clearRetry() {
    m_failures = 0;
    m_retryAtMs = -1;
    m_resentAfterClosedConnection = false;
}

// When the network goes, everything pending is dropped without sending, as nothing could get out,
// and the timers are cleared so that no attempt runs offline. When it returns, an enabled account
// that is not Ok registers at once, without waiting for a back-off.
void Account::handleReachability(bool reachable) {
    if (!reachable) {
        m_messageSummary.forget();
        m_presenceSubscriptions.forget();
        if (m_withdrawParams) {
            // The old binding cannot be reached now; the new one registers when the network returns.
            m_withdrawParams.reset();
            m_unregistering = false;
            m_registration->close();
        }
        // Must be read before abandon() ends the REGISTER in flight. An account already Failed or
        // Cleared with nothing in flight is not reported again.
        const bool active = m_state == RegistrationState::Ok || m_state == RegistrationState::Progress ||
                            m_state == RegistrationState::Refreshing || m_registration->inFlight();
        m_registration->abandon();
        m_queued = Queued::None;
        m_refreshAtMs = -1;
        m_retryAtMs = -1;
        if (active)
            setState(RegistrationState::Failed, "Network unreachable",
                     ErrorInfo::create(Reason::IOError, 0, "Network unreachable"));
        return;
    }
    auto core = getCore();
    if (core && m_params && m_params->registerEnabled() && core->getGlobalState() == GlobalState::On &&
        m_state != RegistrationState::Ok)
        startRegister(false);
}

// Runs whatever is due. Each test reads the state afresh, because startRegister changes it: after
// a REGISTER for a moved address the account is Refreshing, so the refresh test below does not
// send a second one.
void Account::tick(int64_t nowMs) {
    m_messageSummary.tick(nowMs);
    m_presenceSubscriptions.tick(nowMs);
    if (m_contactMoved && m_state == RegistrationState::Ok && !m_registration->inFlight() && !m_unregistering &&
        !m_withdrawParams) {
        // Refreshed in its dialog: the registration session withdraws the old Contact with it.
        LoggingService::get()->write("tavrel", LogLevel::Message, "Network address changed: registering again");
        startRegister(true);
    }
    if (m_state == RegistrationState::Ok && !m_registration->inFlight() && m_refreshAtMs >= 0 && nowMs >= m_refreshAtMs)
        startRegister(true);
    if (m_state == RegistrationState::Failed && !m_registration->inFlight() && m_retryAtMs >= 0 && nowMs >= m_retryAtMs) {
        // Cleared before the checks that may refuse the retry; otherwise nextTimerMs would go on
        // reporting a time already past.
        m_retryAtMs = -1;
        auto core = getCore();
        if (core && m_params && m_params->registerEnabled() && core->getGlobalState() == GlobalState::On)
            startRegister(false);
    }
}

// Gives the earliest due time, or -1 when nothing waits. With a refresh due at 5000 and both
// subscription parts at -1 the result is 5000. A time reported under a condition that tick() does
// not share would wake the caller again and again for nothing.
int64_t Account::nextTimerMs() const {
    int64_t due = -1;
    const auto consider = [&due](int64_t at) {
        if (at >= 0)
            due = due < 0 ? at : std::min(due, at);
    };
    consider(m_messageSummary.nextTimerMs());
    consider(m_presenceSubscriptions.nextTimerMs());
    const bool idle = !m_registration->inFlight();
    if (m_contactMoved && m_state == RegistrationState::Ok && idle && !m_unregistering && !m_withdrawParams)
        consider(0);
    if (m_state == RegistrationState::Ok && idle)
        consider(m_refreshAtMs);
    if (m_state == RegistrationState::Failed && idle)
        consider(m_retryAtMs);
    return due;
}

// Ends the subscriptions, drops all plans and sends a REGISTER with expiry 0 if the registrar can
// be reached. The state then turns Cleared only when that request is answered or fails.
void Account::unregister() {
    auto core = getCore();
    m_messageSummary.unsubscribe();
    m_presenceSubscriptions.unsubscribeAll();
    m_withdrawParams.reset();
    m_queued = Queued::None;
    clearRetry();
    // Taken before the session is abandoned below, which would hide a REGISTER in flight.
    const bool active = m_registration->inFlight() || m_state == RegistrationState::Ok ||
                        m_state == RegistrationState::Refreshing || m_state == RegistrationState::Progress;
    m_refreshAtMs = -1;
    if (active && core && core->isNetworkReachable() && m_registration->isOpen()) {
        m_unregistering = true;
        sendRegister(0);
        return;
    }
    m_registration->abandon();
    // Nothing can be sent here, so the end is declared locally; a binding still held by the
    // registrar lasts until it expires. An account that never started stays silent.
    if (active || m_state == RegistrationState::Failed) {
        m_registration->close();
        setState(RegistrationState::Cleared, "Unregistration done");
    }
}

// Follows the same Call-ID order as handleResponse, so a failure reaches the part that sent the
// request.
void Account::handleFailedRequest(const SipMessage &request, bool timeout, bool connectionClosed) {
    if (m_messageSummary.ownsCallId(request.callId())) {
        m_messageSummary.handleRequestFailed(request);
        return;
    }
    if (m_presenceSubscriptions.ownsCallId(request.callId())) {
        m_presenceSubscriptions.handleRequestFailed(request);
        return;
    }
    if (m_pager.ownsCallId(request.callId())) {
        m_pager.handleRequestFailed(request);
        return;
    }
    // The CSeq must match the current REGISTER, so a late failure of an earlier one does not
    // abandon it.
    if (m_registration->inFlight() && request.cseqNumber() == int(m_registration->cseq()))
        handleRequestFailed(timeout, connectionClosed);
}

// Presence takes only the dialogs it owns; any other request, even with an unknown Call-ID, goes
// to the message summary.
void Account::handleRequest(const SipMessage &request, int64_t nowMs) {
    if (m_presenceSubscriptions.ownsCallId(request.callId()))
        m_presenceSubscriptions.handleRequest(request, nowMs);
    else
        m_messageSummary.handleRequest(request, nowMs);
}

// Brings the message-waiting subscription in line with the parameters. It runs after each
// successful REGISTER, so an unchanged target is left alone instead of being subscribed again; no
// server ends the subscription.
void Account::followMessageSummary() {
    const auto server = m_params ? m_params->getMwiServerAddress() : nullptr;
    const std::string target = server ? server->asStringUriOnly() : std::string();
    if (target.empty()) {
        m_messageSummary.unsubscribe();
        return;
    }
    if (m_messageSummary.target() != target)
        m_messageSummary.subscribe(target);
}

// Tells the listeners from a posted job, with the same copy and membership test as setState, so
// one may remove itself or another during the callbacks.
void Account::reportMessageWaiting(const std::shared_ptr<const MessageWaitingIndication> &indication) {
    auto core = getCore();
    if (!core || !indication)
        return;
    auto self = selfAs<Account>();
    core->post([self, indication]() {
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                listener->onMessageWaitingIndicationChanged(self, indication);
    });
}

void Account::reportConferenceInformationUpdated() {
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Account>();
    core->post([self]() {
        // Fetched again because the job does not hold the core, which may be gone by the time it
        // runs. The list is also gathered here, so listeners get the conferences as they stand
        // when called.
        auto core = self->getCore();
        const auto identity = self->m_params ? self->m_params->getIdentityAddress() : nullptr;
        if (!core || !identity)
            return;
        std::list<std::shared_ptr<ConferenceInfo>> mine;
        for (const auto &info : core->getConferenceInformationList()) {
            // A conference is ours if the identity weakly equals its organizer or one of its
            // participants; missing organizers, participants and addresses are passed over.
            bool ours = info->getOrganizer() && info->getOrganizer()->weakEqual(identity);
            for (const auto &participant : info->getParticipantInfos())
                ours = ours || (participant && participant->getAddress() && participant->getAddress()->weakEqual(identity));
            if (ours)
                mine.push_back(info);
        }
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                listener->onConferenceInformationUpdated(self, mine);
    });
}

} // namespace tavrel
