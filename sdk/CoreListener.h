// Listener of the SDK core's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Call.h"
#include "sdk/ChatRoom.h"
#include "sdk/Conference.h"
#include "sdk/Enums.h"
#include "sdk/Listener.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class AudioDevice;
class Address;
class AuthInfo;
class CallLog;
class CallStats;
class ChatMessage;
class ChatMessageReaction;
class ConferenceInfo;
class Core;
class Friend;
class FriendList;
class PresenceModel;

// Every callback has an empty default. Later areas (calls, chat, conferences, contacts)
// add their callbacks here, each with an empty default, so existing listeners keep building.
class CoreListener : public Listener {
public:
    virtual void onGlobalStateChanged(const std::shared_ptr<Core> &core, GlobalState state, const std::string &message) {}
    virtual void onConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                     const std::string &message) {}
    virtual void onAccountAdded(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &core,
                                                   const std::shared_ptr<Account> &account, RegistrationState state,
                                                   const std::string &message) {}
    // The account may be null when the core has no default account any more.
    virtual void onDefaultAccountChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    // The auth info names the user, realm, domain and algorithm of the challenge. Completing
    // it and handing it back with Core::addAuthInfo (in the callback or later) answers the
    // challenge; otherwise the request that was challenged fails with Unauthorized.
    virtual void onAuthenticationRequested(const std::shared_ptr<Core> &core, const std::shared_ptr<AuthInfo> &authInfo,
                                           AuthMethod method) {}
    virtual void onNetworkReachable(const std::shared_ptr<Core> &core, bool reachable) {}

    // --- Calls (the call's own listeners hear each call event first); see Call.h for the paths.
    virtual void onCallCreated(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call) {}
    virtual void onCallStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, Call::State state,
                                    const std::string &message) {}
    // A log was written to the history (the call ended).
    virtual void onCallLogUpdated(const std::shared_ptr<Core> &core, const std::shared_ptr<CallLog> &log) {}
    virtual void onCallEncryptionChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, bool on,
                                         const std::string &authenticationToken) {}
    virtual void onCallStatsUpdated(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call,
                                    const std::shared_ptr<const CallStats> &stats) {}
    virtual void onDtmfReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, int dtmf) {}
    virtual void onTransferStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, Call::State state) {}
    // The first call of an idle core was created; the last live call was released.
    virtual void onFirstCallStarted(const std::shared_ptr<Core> &core) {}
    virtual void onLastCallEnded(const std::shared_ptr<Core> &core) {}
    virtual void onConferenceStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Conference> &conference,
                                          Conference::State state) {}

    // --- Audio devices
    virtual void onAudioDevicesListUpdated(const std::shared_ptr<Core> &core) {}
    // A default or current device changed; the device may be null.
    virtual void onAudioDeviceChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<AudioDevice> &device) {}
    virtual void onEcCalibrationResult(const std::shared_ptr<Core> &core, int status, int delayMs) {}

    // --- Log collection upload
    virtual void onLogCollectionUploadStateChanged(const std::shared_ptr<Core> &core, LogCollectionUploadState state,
                                                   const std::string &info) {}
    virtual void onLogCollectionUploadProgressIndication(const std::shared_ptr<Core> &core, size_t offset,
                                                         size_t total) {}

    // --- Chat
    // Every message of the room has been marked as read.
    virtual void onChatRoomRead(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom) {}
    virtual void onChatRoomStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom,
                                        ChatRoom::State state) {}
    // The peer is typing (or stopped typing) in the room.
    virtual void onIsComposingReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom) {}
    // One message arrived; messages of another device of the same account arrive as outgoing.
    virtual void onMessageReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom,
                                   const std::shared_ptr<ChatMessage> &message) {}
    // Several messages of one room arrived at once (a backlog after reconnection), oldest first.
    virtual void onMessagesReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom,
                                    const std::list<std::shared_ptr<ChatMessage>> &messages) {}
    virtual void onNewMessageReaction(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom,
                                      const std::shared_ptr<ChatMessage> &message,
                                      const std::shared_ptr<const ChatMessageReaction> &reaction) {}
    // The address is the one whose reaction was withdrawn.
    virtual void onReactionRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &chatRoom,
                                   const std::shared_ptr<ChatMessage> &message,
                                   const std::shared_ptr<const Address> &address) {}

    // --- Conferences scheduled elsewhere
    // An invitation, update or cancellation of a scheduled conference arrived.
    virtual void onConferenceInfoReceived(const std::shared_ptr<Core> &core,
                                          const std::shared_ptr<const ConferenceInfo> &conferenceInfo) {}

    // --- Contacts and presence
    // A presence document arrived for one address or phone number of the friend.
    virtual void onNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<Core> &core,
                                                     const std::shared_ptr<Friend> &contact,
                                                     const std::string &uriOrTel,
                                                     const std::shared_ptr<const PresenceModel> &presenceModel) {}
    virtual void onNotifyPresenceReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<Friend> &contact) {}
    virtual void onFriendListCreated(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &friendList) {}
    virtual void onFriendListRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &friendList) {}

    // --- Camera
    // A QR code was read from the camera preview; the text it holds.
    virtual void onQrcodeFound(const std::shared_ptr<Core> &core, const std::string &result) {}

    // --- Profile files
    // A damaged history file could not be read and was moved aside, unchanged, to `aside`; a
    // fresh one took its place. `label` names it ("Call history", "Message history"). Told once,
    // when the move happens.
    virtual void onHistoryMovedAside(const std::shared_ptr<Core> &core, const std::string &label,
                                     const std::string &aside) {}
};

} // namespace tavrel
