// One SIP account of a core: its parameters and its registration; SDK thread.
#pragma once

#include "sdk/AccountListener.h"
#include "sdk/AccountParams.h"
#include "sdk/AuthInfo.h"
#include "sdk/Enums.h"
#include "sdk/ErrorInfo.h"
#include "sdk/FriendPresenceSubscriptions.h"
#include "sdk/MessageSummarySubscription.h"
#include "sdk/PagerMessages.h"
#include "sdk/Object.h"
#include "sdk/PresenceModel.h"
#include "sdk/engine/ChallengeAnswer.h"

#include <list>
#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/RegistrationSession.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

class CallLog;
class ChatRoom;
class Core;
class MessageWaitingIndication;
class SipMessage;
class TestControl;

// Registration follows RFC 3261 section 10 with digest authentication (RFC 2617/7616): the
// REGISTER goes out when the account is added to a running core (or the core starts), is
// refreshed at 90% of the expiry the registrar granted, and is withdrawn (Expires 0) when
// the account is removed or its registration disabled. Every state change reaches the
// account's listeners, then the core's, from Core::iterate(). Once registered, an account with
// an MWI server address subscribes there to its message-waiting state.
class Account : public Object {
public:
    std::shared_ptr<Core> getCore() const { return m_core.lock(); }
    std::shared_ptr<const AccountParams> getParams() const { return m_params; }
    // Applies a copy of the parameters. 0 on success; -1 for null parameters, parameters
    // without identity, or a refusal forced by the test control face. A change of identity,
    // server, routes, expiry or the register flag re-registers (or unregisters) at once.
    int setParams(const std::shared_ptr<const AccountParams> &params);

    RegistrationState getState() const { return m_state; }
    // Reason of the last failed registration (None otherwise).
    Reason getError() const { return m_errorInfo ? m_errorInfo->getReason() : Reason::None; }
    std::shared_ptr<const ErrorInfo> getErrorInfo() const { return m_errorInfo; }
    // Registers again now (a refresh when registered). Nothing when the account is not in a
    // core or its registration is disabled.
    void refreshRegister();
    // The core's credential for this account's identity, or null.
    std::shared_ptr<const AuthInfo> findAuthInfo() const;
    // The Contact the account registers, or null before the first REGISTER.
    std::shared_ptr<const Address> getContactAddress() const { return m_contact; }

    // The core's whole history of calls made or taken with this account's identity (compared
    // weakly), newest first; empty without identity.
    std::list<std::shared_ptr<CallLog>> getCallLogs() const;
    // Removes those logs from the core's history; the other accounts' logs stay.
    void clearCallLogs();

    void addListener(const std::shared_ptr<AccountListener> &listener);
    void removeListener(const std::shared_ptr<AccountListener> &listener);

    int getMissedCallsCount() const { return m_missedCalls; }
    void resetMissedCallsCount() { m_missedCalls = 0; }
    int getUnreadChatMessageCount() const { return m_unreadChatMessages; }
    // The chat rooms of this account, in the order they came.
    std::list<std::shared_ptr<ChatRoom>> getChatRooms() const { return m_chatRooms; }
    // The rooms whose subject, peer or a participant holds the text (any case; all for an
    // empty text), most recently active first.
    std::list<std::shared_ptr<ChatRoom>> filterChatRooms(const std::string &filter) const;
    // Whether the account's calls offer AVPF: its parameters' mode, Default counting as off.
    bool avpfEnabled() const { return m_params && m_params->getAvpfMode() == AVPFMode::Enabled; }

    void setPresenceModel(const std::shared_ptr<PresenceModel> &model) { m_presence = model ? model->clone() : nullptr; }
    std::shared_ptr<const PresenceModel> getPresenceModel() const { return m_presence; }

private:
    friend class Call;
    friend class ChatMessage;
    friend class ChatMessageReaction;
    friend class ChatRooms;
    friend class ChatRoom;
    friend class Core;
    friend class FocusDialog;
    friend class FriendPresenceSubscriptions;
    friend class MessageSummarySubscription;
    friend class PagerMessages;
    friend class TestControl;
    Account(const std::shared_ptr<Core> &core, const std::shared_ptr<const AccountParams> &params);
    static std::shared_ptr<Account> create(const std::shared_ptr<Core> &core,
                                           const std::shared_ptr<const AccountParams> &params);

    // Registration machine, driven by the core.
    void startRegister(bool refresh);
    void unregister();
    void handleResponse(const SipMessage &response, int64_t nowMs);
    void handleRequestFailed(bool timeout, bool connectionClosed);
    void finishUnregistration();
    // The old binding is withdrawn (or failed to be): register the new one.
    void finishWithdrawal();
    // The parameters the REGISTER in flight speaks for: the old ones while withdrawing.
    const AccountParams &wireParams() const { return m_withdrawParams ? *m_withdrawParams : *m_params; }
    void handleReachability(bool reachable);
    void tick(int64_t nowMs);
    // When tick() next has something to do (core clock); -1 when nothing waits for time.
    int64_t nextTimerMs() const;
    bool ownsCallId(const std::string &callId) const {
        return m_registration->owns(callId) || m_messageSummary.ownsCallId(callId) ||
               m_presenceSubscriptions.ownsCallId(callId) || m_pager.ownsCallId(callId);
    }
    // A request of a failed transaction of this account's (no answer, transport error).
    void handleFailedRequest(const SipMessage &request, bool timeout, bool connectionClosed = false);
    // The flow the registration went over is gone: registers again at once.
    void handleFlowFailed();
    // The engine's address changed: the binding on the old Contact is replaced by one on the
    // new Contact as soon as no REGISTER is in flight.
    void handleAddressChanged();
    // A request in one of the account's dialogs (its message-waiting subscription).
    void handleRequest(const SipMessage &request, int64_t nowMs);
    // Subscribes to, or stops following, the MWI server of the parameters.
    void followMessageSummary();
    // Hands the indication to the account's listeners from the next iterate().
    void reportMessageWaiting(const std::shared_ptr<const MessageWaitingIndication> &indication);
    // Hands the account's meetings (those it organises or attends) to its listeners from the
    // next iterate(): a meeting of the profile was stored or deleted.
    void reportConferenceInformationUpdated();
    // The account as the sender of requests outside calls, from the parameters on the wire.
    OutOfDialogRequest::Sender sender() const;
    // A request outside any call from this account (MESSAGE): Via, Max-Forwards,
    // the routes, From (the identity, with the tag), To (the identity when empty), Call-ID and
    // CSeq; contactUri receives this account's Contact URI for the request's transport.
    SipMessage newRequest(const std::string &method, const std::string &requestUri, const std::string &to,
                          const std::string &callId, const std::string &fromTag, unsigned int cseq,
                          std::string &contactUri) const;
    void setState(RegistrationState state, const std::string &message,
                  std::shared_ptr<const ErrorInfo> error = nullptr);
    // After a failure the server or the network may recover from (no answer, transport
    // error, 408, 480, 5xx, 6xx), the REGISTER is tried again later; refusals and failed
    // authentication are not retried, so a wrong password is not sent again and again.
    void scheduleRetry(int64_t nowMs, int retryAfterSeconds = 0);
    void clearRetry();
    void sendRegister(int expires);
    void challenged(const SipMessage &response);
    // The stored credentials as the engine line answers challenges with them, for this
    // account's user and domain.
    ChallengeAnswer::Keyring keyring() const;
    // The core's credential that answers the challenge (ChallengeAnswer::choose), or null: the
    // one the application is asked to complete when the registrar's challenge is not answered.
    std::shared_ptr<AuthInfo> credentialFor(const DigestAuth::Challenge &challenge) const;
    std::string username() const;
    std::string domain() const;

    std::weak_ptr<Core> m_core;
    std::shared_ptr<const AccountParams> m_params;
    std::list<std::shared_ptr<AccountListener>> m_listeners;
    RegistrationState m_state = RegistrationState::None;
    std::shared_ptr<const ErrorInfo> m_errorInfo;
    std::shared_ptr<PresenceModel> m_presence;
    std::shared_ptr<Address> m_contact;
    int m_missedCalls = 0;
    int m_unreadChatMessages = 0;
    std::list<std::shared_ptr<ChatRoom>> m_chatRooms;
    std::string m_section;            // configuration section the core last saved it in

    // Registration dialog, the wire form of its REGISTERs and their digest answers; made by
    // the core's engine.
    std::unique_ptr<RegistrationSession> m_registration;
    bool m_unregistering = false;
    // A registration asked for while a REGISTER waited for its final answer (RFC 3261 section
    // 10.2: one at a time); it goes once that answer is taken, unless the answer itself sent the
    // next REGISTER (a challenge answered).
    enum class Queued { None, Register, Refresh, NewBinding };
    Queued m_queued = Queued::None;
    // Sends the registration queued above, if any; true when it did.
    bool sendQueued();
    // Set while the binding of an older identity or server is withdrawn before the new one.
    std::shared_ptr<const AccountParams> m_withdrawParams;
    int64_t m_refreshAtMs = -1;
    int64_t m_flowRegisterMs = -1; // when a lost flow last made us register again
    bool m_contactMoved = false;   // the last REGISTER sent names an address we no longer have
    // Registration retry after a failure: consecutive failures and when to try again (-1 none).
    int m_failures = 0;
    int64_t m_retryAtMs = -1;
    // A REGISTER lost with its connection was sent again at once since the last success.
    bool m_resentAfterClosedConnection = false;
    // A 200 that listed no binding of ours was answered by registering again at once, in the
    // same dialog; a second such 200 in a row leaves the account unregistered.
    bool m_reregisteredForLostBinding = false;
    // The registrar's Min-Expires after a 423 (RFC 3261 section 10.2.8); 0 none.
    int m_minExpires = 0;
    // The expiry the REGISTER asks for: the account's, raised to the registrar's minimum.
    int requestedExpires() const;
    MessageSummarySubscription m_messageSummary{*this};
    // The contacts' presence: followed by the core's default account while it is registered.
    FriendPresenceSubscriptions m_presenceSubscriptions{*this};
    PagerMessages m_pager{*this};
};

} // namespace tavrel
