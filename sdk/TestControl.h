// The test control face of the SDK: scripts the simulated network and forces failures; SDK thread.
#pragma once

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"
#include "sdk/Config.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/Enums.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/ParticipantDevice.h"

#include <vector>
#include "sdk/engine/SimulatedCallParty.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "sdk/media/SoundCard.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

// Used only by tests and the built-in demo; the application never calls it. Every event it
// injects is queued like any other and delivered by Core::iterate().
class TestControl {
public:
    // The simulated network under the core; null when the core runs another engine.
    static std::shared_ptr<SimulatedNetwork> network(const std::shared_ptr<Core> &core);
    // Switches the core (and its engine) to a clock that moves only with advanceClock().
    static void useManualClock(const std::shared_ptr<Core> &core);
    static void advanceClock(const std::shared_ptr<Core> &core, int64_t ms);

    // sync() fails (returns -1) while set; the file is not touched.
    static void forceSyncFailure(const std::shared_ptr<Config> &config, bool fail);
    // isReadonly() answers true while set.
    static void forceReadonly(const std::shared_ptr<Config> &config, bool readonly);
    // The next Account::setParams of the account returns -1 and changes nothing.
    static void failNextSetParams(const std::shared_ptr<Account> &account);
    // Puts the parameters in place as they are, null included (an account whose parameters
    // could not be read), without saving or registering. A test restores real ones the same
    // way before the core saves its accounts.
    static void forceParams(const std::shared_ptr<Account> &account, const std::shared_ptr<const AccountParams> &params);
    // The next Core::addAccount returns -1.
    static void failNextAddAccount(const std::shared_ptr<Core> &core);
    // Core::start returns -1 while set.
    static void forceStartFailure(const std::shared_ptr<Core> &core, bool fail);
    // Puts the core in the global state and reports it as the core would, without starting or
    // stopping anything (a core seen while it configures or shuts down).
    static void forceGlobalState(const std::shared_ptr<Core> &core, GlobalState state);
    // The next core made by Factory::createCoreWithConfig fails to start (as forceStartFailure),
    // for code that makes its core itself.
    static void failNextCoreStart();
    // How many contact searches (MagicSearch::getContactsListAsync) the core has started.
    static int contactSearchCount(const std::shared_ptr<Core> &core);
    // "<user> <authorization server>" of every Core::abortAuthentication, in order.
    static std::list<std::string> abortedAuthentications(const std::shared_ptr<Core> &core);
    // Plants a meeting on the core beside its stored ones, in memory only, kept by the
    // meeting in object (findConferenceInformationFromUri gives that very object).
    static void storeConferenceInformation(const std::shared_ptr<Core> &core, const std::shared_ptr<ConferenceInfo> &info);
    // Stores a meeting in the core's profile, as the scheduler does once it is ready.
    static bool storeMeetingInProfile(const std::shared_ptr<Core> &core, const ConferenceInfo &info);
    // The contacts the core's remote directories hold: a search with the LDAP or remote CardDAV
    // source finds them when the core has at least one remote directory.
    static void setDirectoryContacts(const std::shared_ptr<Core> &core, const std::list<std::shared_ptr<Friend>> &contacts);
    // The addresses the core's remote directories hold without a contact, display names kept:
    // found as bare-address results after the directory contacts, by the same searches.
    static void setDirectoryPhoneNumbers(const std::shared_ptr<Core> &core, const std::list<std::string> &numbers);
    // A presence received for the contact: kept as its presence model, its listeners told.
    static void receiveFriendPresence(const std::shared_ptr<Friend> &contact,
                                      const std::shared_ptr<const PresenceModel> &presence);
    static void setDirectoryAddresses(const std::shared_ptr<Core> &core,
                                      const std::list<std::shared_ptr<const Address>> &addresses);

    // Drops or restores the network under the core (reported at the next iterate()).
    static void setNetworkReachable(const std::shared_ptr<Core> &core, bool reachable);
    // Writes one line to the logging service, as the SIP stack would.
    static void injectLog(const std::string &domain, LogLevel level, const std::string &message);
    static void injectConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                        const std::string &message);
    // A log-collection upload report, as an upload would deliver it.
    static void injectLogCollectionUploadState(const std::shared_ptr<Core> &core, LogCollectionUploadState state,
                                               const std::string &info);
    static void injectMessageWaiting(const std::shared_ptr<Account> &account,
                                     const std::shared_ptr<MessageWaitingIndication> &mwi);
    static void setMissedCallsCount(const std::shared_ptr<Account> &account, int count);
    static void setUnreadChatMessageCount(const std::shared_ptr<Account> &account, int count);
    // Gives the room to the account with that many unread messages, which add to the
    // account's unread count.
    static void addChatRoom(const std::shared_ptr<Account> &account, const std::shared_ptr<ChatRoom> &room, int unread);

    // --- Calls
    // The remote party of the user on the simulated network (made on first use; its address
    // is sip:user@domain). Null when the core runs another engine.
    static std::shared_ptr<SimulatedCallParty> party(const std::shared_ptr<Core> &core, const std::string &user,
                                                     const std::string &domain = "sip.example.org");
    // The digit whose local tone plays (Core::playDtmf), 0 when none.
    static char playingDtmf(const std::shared_ptr<Core> &core);
    // Moves the start date (seconds since the epoch) of the history entry of the call id, and
    // of the live call's log of that id; false when neither exists.
    static bool setCallLogStartDate(const std::shared_ptr<Core> &core, const std::string &callId, time_t startDate);
    // Writes a finished call into the history, as a call of that direction, remote party,
    // status, start date, duration and SIP code (0: none) would have; the log's call id.
    static std::string addCallLog(const std::shared_ptr<Core> &core, Call::Dir dir, const std::string &remoteUri,
                                  Call::Status status, time_t startDate, int duration = 0, int sipCode = 0);
    struct SeededCallLog {
        Call::Dir dir = Call::Dir::Incoming;
        std::string remoteUri;
        Call::Status status = Call::Status::Success;
        time_t startDate = 0;
        int duration = 0;
        int sipCode = 0;
        // A call that was a conference (calls merged into one), as the log of such a call says.
        bool conference = false;
        // The conference's own chat room the log keeps; empty: none.
        std::string chatRoomUri = {};
    };
    // The log a seed describes, not stored: for a history store of the test's own.
    static std::shared_ptr<CallLog> callLogOf(const SeededCallLog &seed) { return seededLog(seed); }
    // Many of the above at once, the history written to its file once; false when one failed.
    static bool addCallLogs(const std::shared_ptr<Core> &core, const std::vector<SeededCallLog> &seeds);
    // While refused, Core::removeCallLog keeps every log, as a history store that fails would.
    static void refuseCallLogRemoval(const std::shared_ptr<Core> &core, bool refused);
    // Media and security events of a call, as the media engine would report them.
    // Loss rates in percent: what the remote party lost of ours (sender), what we lost of its.
    static void fireStatsUpdated(const std::shared_ptr<Call> &call, float uploadKbps, float downloadKbps,
                                 float senderLossRate, float receiverLossRate, float jitterMs, float roundTripSeconds);
    // A video stream's measurements, as a video-capable engine would report them: the call's
    // video statistics and its current parameters' codec, definitions and frame rates.
    struct VideoReport {
        std::string mimeType;       // empty: no codec in use
        int clockRate = 90000;
        float uploadKbps = 0, downloadKbps = 0;
        float senderLossRate = 0, receiverLossRate = 0;
        std::string sentDefinition, receivedDefinition; // names; empty: no definition
        float sentFramerate = 0, receivedFramerate = 0;
    };
    static void fireVideoStatsUpdated(const std::shared_ptr<Call> &call, const VideoReport &report);
    static void fireEncryptionChanged(const std::shared_ptr<Call> &call, MediaEncryption encryption,
                                      const std::string &localToken, const std::list<std::string> &remoteTokens,
                                      const std::string &expectedRemoteToken, bool cacheMismatch);
    static void fireRemoteRecording(const std::shared_ptr<Call> &call, bool recording);
    // MicrophoneMute and MicrophoneUnmute: the headset's mute button, which says which it wants.
    enum class HeadsetRequest { Answer, End, Hold, MicrophoneMute, MicrophoneUnmute, Reject, Resume };
    static void fireHeadsetRequest(const std::shared_ptr<Call> &call, HeadsetRequest request);

    // --- Video: the simulated engine's test patterns
    // The pattern the engine draws for the name (null on another engine); a device given it
    // shows it as its video, as a stand-in conference's devices do.
    static std::shared_ptr<VideoPattern> videoPattern(const std::shared_ptr<Core> &core, const std::string &name);
    static void giveVideoPattern(const std::shared_ptr<Core> &core, const std::shared_ptr<ParticipantDevice> &device,
                                 const std::string &name);

    // --- Chat, scheduled conferences, presence and friend lists: objects as the network would
    // bring them, and their events.
    static std::shared_ptr<ChatRoom> createChatRoom(const std::shared_ptr<const Address> &local,
                                                    const std::shared_ptr<const Address> &peer);
    static std::shared_ptr<ChatMessage> createChatMessage(const std::shared_ptr<const Address> &from,
                                                          const std::shared_ptr<const Address> &to, bool outgoing,
                                                          const std::string &text);
    // The player of the core's playLocal sound while it plays, else null.
    static std::shared_ptr<Player> localSound(const std::shared_ptr<Core> &core);
    // A content the chat area would have received with the message (after its text).
    static void addChatMessageContent(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content);
    // As another device of the account would mark it.
    static void setChatMessageRead(const std::shared_ptr<ChatMessage> &message, bool read);
    static std::shared_ptr<ChatMessageReaction> createReaction(const std::shared_ptr<const Address> &from,
                                                               const std::string &body);
    // --- Histories as the network and earlier sessions would have left them (stored when the
    // room belongs to a core). A message without an identifier gets a random one.
    static std::shared_ptr<EventLog> appendHistoryMessage(const std::shared_ptr<ChatRoom> &room,
                                                          const std::shared_ptr<ChatMessage> &message, time_t when);
    static std::shared_ptr<EventLog> appendRoomEvent(const std::shared_ptr<ChatRoom> &room, EventLog::Type type, time_t when,
                                                     const std::shared_ptr<const Address> &participant = nullptr,
                                                     const std::string &subject = std::string(), long lifetime = 0,
                                                     EventLog::SecurityEventType security = EventLog::SecurityEventType::None);
    static void setChatRoomCapabilities(const std::shared_ptr<ChatRoom> &room, int capabilities);
    static void setChatRoomState(const std::shared_ptr<ChatRoom> &room, ChatRoom::State state);
    static void setChatMessageId(const std::shared_ptr<ChatMessage> &message, const std::string &id);
    // The message replies to the one with that identifier ("" for none), or is a forward.
    static void setChatMessageRelations(const std::shared_ptr<ChatMessage> &message, const std::string &replyTo, bool forward);
    // An ephemeral message's lifetime and, once its countdown started, its expiry.
    static void setChatMessageEphemeral(const std::shared_ptr<ChatMessage> &message, long lifetime, time_t expire);
    static void setChatMessageState(const std::shared_ptr<ChatMessage> &message, ChatMessage::State state);
    // The sender's edit of the message, as its correction would bring it; listeners are told.
    static void editChatMessage(const std::shared_ptr<ChatMessage> &message, const std::string &text);
    // A reaction of another participant of a group, as its conference server would bring it
    // (an empty body withdraws that participant's reaction); the message's listeners are told.
    static void receiveReaction(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<const Address> &from,
                                const std::string &body);
    // One recipient's delivery notification of a group message, at that time; the message's
    // listeners are told.
    static void setRecipientImdnState(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Participant> &recipient,
                                      ChatMessage::State state, time_t when);
    static void injectChatRoomRead(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room);
    // The room takes the state when the event is delivered.
    static void injectChatRoomStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                           ChatRoom::State state);
    static void injectIsComposingReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room);
    static void injectMessageReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                      const std::shared_ptr<ChatMessage> &message);
    static void injectMessagesReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                       const std::list<std::shared_ptr<ChatMessage>> &messages);
    static void injectNewMessageReaction(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                         const std::shared_ptr<ChatMessage> &message,
                                         const std::shared_ptr<const ChatMessageReaction> &reaction);
    static void injectReactionRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                      const std::shared_ptr<ChatMessage> &message,
                                      const std::shared_ptr<const Address> &address);
    static void injectConferenceInfoReceived(const std::shared_ptr<Core> &core,
                                             const std::shared_ptr<const ConferenceInfo> &info);
    static void injectNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<Core> &core,
                                                        const std::shared_ptr<Friend> &contact,
                                                        const std::string &uriOrTel,
                                                        const std::shared_ptr<const PresenceModel> &presence);
    static void injectNotifyPresenceReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<Friend> &contact);
    static void injectQrcodeFound(const std::shared_ptr<Core> &core, const std::string &result);
    static void injectFriendListCreated(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &list);
    static void injectFriendListRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &list);
    // What end-to-end encryption learnt of the devices behind one of the friend's addresses;
    // an address the friend does not have is ignored.
    static void setFriendSecurityLevel(const std::shared_ptr<Friend> &contact,
                                       const std::shared_ptr<const Address> &address, SecurityLevel level);

    // End-to-end chat keys (X3DH) available on the core.
    static void setVantaX3DhAvailable(const std::shared_ptr<Core> &core, bool available);

    // --- Sound cards of the system: plugged or unplugged now, seen by the core after
    // Core::reloadSoundDevices (until then the card manager reports a reload request).
    static std::shared_ptr<SoundCard> plugSoundCard(const std::shared_ptr<Core> &core, const std::string &name,
                                                    unsigned int capabilities);
    static void unplugSoundCard(const std::shared_ptr<Core> &core, const std::string &id);
    // The level a capture card hears (dB).
    static void setCaptureLevel(const std::shared_ptr<Core> &core, const std::string &id, float db);
    // How many times Core::reloadKvdPlugins ran.
    static int pluginReloadCount(const std::shared_ptr<Core> &core);
    // Changes a card's format and tells the card's readers and writers (format-changed event):
    // how many were told; -1 for no such card.
    static int setCardFormat(const std::shared_ptr<Core> &core, const std::string &id, int sampleRate, int channels);

private:
    // A finished log of the seed, with a call id of its own; null for an address that does not parse.
    static std::shared_ptr<CallLog> seededLog(const SeededCallLog &seed);
};

} // namespace tavrel
