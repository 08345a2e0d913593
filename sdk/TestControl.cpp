/*
 * Steers a core by four routes: marks left in the shared TestHooks, fields written straight into
 * SDK objects, events queued on the core with report() or post(), and the simulated network
 * reached through the core's engine. Many setters change an object and tell nobody, while the
 * inject methods queue an event and, but for the room state, leave the objects as they are; a test
 * that needs both calls both. The statistics, encryption and recording events change the call at
 * once and tell its listeners later. A stored history needs an order: make the room, give it to an
 * account with addChatRoom so that it has a core, then append.
 */
#include "sdk/TestControl.h"
#include "sdk/engine/RandomToken.h"

#include <algorithm>

#include "sdk/Factory.h"
#include "sdk/TestHooks.h"

#include "sdk/CallListener.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/Participant.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/CallLogStore.h"
#include "sdk/CallStats.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/media/MediaFactory.h"

namespace tavrel {

// The cast decides: a core on another engine gives null just as a null core does. party() and
// setNetworkReachable() build on this and so do nothing on such a core.
std::shared_ptr<SimulatedNetwork> TestControl::network(const std::shared_ptr<Core> &core) {
    if (!core)
        return nullptr;
    auto *engine = dynamic_cast<SimulatedEngine *>(core->m_engine.get());
    return engine ? engine->network() : nullptr;
}

// Core, engine and media get the same Clock object, so one advanceClock() moves all three
// together. Replacing the clock in only one of them would leave their times apart.
void TestControl::useManualClock(const std::shared_ptr<Core> &core) {
    core->m_clock = Clock::manual(1000000);
    core->m_lastIterationMs = -1; // a time of the clock before
    core->m_engine->setClock(core->m_clock);
    core->m_media->setClock(core->m_clock);
}

// Moves the time only; events that become due are still delivered by the next iterate(). The
// wake-up hook is optional, and a core without one is simply iterated by its owner.
void TestControl::advanceClock(const std::shared_ptr<Core> &core, int64_t ms) {
    core->m_clock->advance(ms);
    // Timers may be due now that an owner asleep until the steady time would not see.
    if (core->m_wakeUp)
        core->m_wakeUp();
}

// The failure is a mark kept for this config object in TestHooks, not a change of the config
// itself. It stays until a call with false takes it back, unlike the failNext marks, which are
// meant for one call.
void TestControl::forceSyncFailure(const std::shared_ptr<Config> &config, bool fail) {
    TestHooks::instance().update(config, [fail](TestHooks::Marks &marks) { marks.failSync = fail; });
}

void TestControl::forceReadonly(const std::shared_ptr<Config> &config, bool readonly) {
    TestHooks::instance().update(config, [readonly](TestHooks::Marks &marks) { marks.readonly = readonly; });
}

// A flag and not a counter: asked twice before the next setParams, it still stands for a single
// failure.
void TestControl::failNextSetParams(const std::shared_ptr<Account> &account) {
    TestHooks::instance().update(account, [](TestHooks::Marks &marks) { marks.failNextSetParams = true; });
}

void TestControl::forceParams(const std::shared_ptr<Account> &account,
                              const std::shared_ptr<const AccountParams> &params) {
    account->m_params = params;
}

void TestControl::failNextAddAccount(const std::shared_ptr<Core> &core) {
    TestHooks::instance().update(core, [](TestHooks::Marks &marks) { marks.failNextAddAccount = true; });
}

void TestControl::forceStartFailure(const std::shared_ptr<Core> &core, bool fail) {
    TestHooks::instance().update(core, [fail](TestHooks::Marks &marks) { marks.failStart = fail; });
}

// Takes no core because the one meant does not exist yet; the request is therefore kept by the
// hooks themselves and not in the marks of an object.
void TestControl::failNextCoreStart() {
    TestHooks::instance().failNextCoreStart();
}

// Returned by value, so the caller holds a snapshot: later aborts do not show up in a list already
// fetched.
std::list<std::string> TestControl::abortedAuthentications(const std::shared_ptr<Core> &core) {
    return TestHooks::instance().marks(core).abortedAuthentications;
}

int TestControl::contactSearchCount(const std::shared_ptr<Core> &core) {
    return TestHooks::instance().marks(core).contactSearches;
}

void TestControl::storeConferenceInformation(const std::shared_ptr<Core> &core,
                                             const std::shared_ptr<ConferenceInfo> &info) {
    // The lambda holds the argument by reference, which is right only because update() runs it
    // before returning. Lambdas given to report() or post() run later and must capture by value.
    // Planting the same meeting twice lists it twice, as nothing looks for an earlier one.
    if (info)
        TestHooks::instance().update(core, [&info](TestHooks::Marks &marks) { marks.storedMeetings.push_back(info); });
}

// Goes through the core's own storing, unlike the method above, which only adds to the marks.
// False stands for a null core as well as for a store that failed.
bool TestControl::storeMeetingInProfile(const std::shared_ptr<Core> &core, const ConferenceInfo &info) {
    return core && core->storeConferenceInformation(info);
}

void TestControl::setDirectoryContacts(const std::shared_ptr<Core> &core,
                                       const std::list<std::shared_ptr<Friend>> &contacts) {
    // Replaces the whole list, so an empty one clears the directory's contacts. The addresses and
    // phone numbers set below are lists of their own and stay as they were.
    TestHooks::instance().update(core, [&contacts](TestHooks::Marks &marks) { marks.directoryContacts = contacts; });
}

void TestControl::setDirectoryAddresses(const std::shared_ptr<Core> &core,
                                        const std::list<std::shared_ptr<const Address>> &addresses) {
    TestHooks::instance().update(core, [&addresses](TestHooks::Marks &marks) { marks.directoryAddresses = addresses; });
}

void TestControl::setDirectoryPhoneNumbers(const std::shared_ptr<Core> &core, const std::list<std::string> &numbers) {
    TestHooks::instance().update(core, [&numbers](TestHooks::Marks &marks) { marks.directoryPhoneNumbers = numbers; });
}

// Acts on the contact itself, without the core's event queue. injectNotifyPresenceReceived() is
// the counterpart that only tells the core's listeners and leaves the contact's presence
// unchanged.
void TestControl::receiveFriendPresence(const std::shared_ptr<Friend> &contact,
                                        const std::shared_ptr<const PresenceModel> &presence) {
    if (contact)
        contact->receivePresence(presence);
}

void TestControl::setNetworkReachable(const std::shared_ptr<Core> &core, bool reachable) {
    if (auto net = network(core))
        net->setReachable(reachable);
}

void TestControl::injectLog(const std::string &domain, LogLevel level, const std::string &message) {
    LoggingService::get()->write(domain, level, message);
}

// The pattern of the inject methods built on report(): the arguments are captured by value, since
// the lambda runs from a later iterate() when the caller's references may be gone, and the core
// comes back as self, so the lambda need not hold a pointer to it.
void TestControl::injectConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                          const std::string &message) {
    core->report([status, message](const std::shared_ptr<Core> &self, CoreListener &l) { l.onConfiguringStatus(self, status, message); });
}

void TestControl::injectLogCollectionUploadState(const std::shared_ptr<Core> &core, LogCollectionUploadState state,
                                                 const std::string &info) {
    core->report([state, info](const std::shared_ptr<Core> &self, CoreListener &l) { l.onLogCollectionUploadStateChanged(self, state, info); });
}

// The room starts with its identifier and two addresses and is tied to no account or core. Until
// addChatRoom() gives it a core, events appended with appendRoomEvent() live in its memory only.
std::shared_ptr<ChatRoom> TestControl::createChatRoom(const std::shared_ptr<const Address> &local,
                                                      const std::shared_ptr<const Address> &peer) {
    std::shared_ptr<ChatRoom> room(new ChatRoom);
    // Random, so that two rooms made for the same pair of addresses still differ in their
    // identifier.
    room->m_identifier = randomHex(16);
    room->m_localAddress = local;
    room->m_peerAddress = peer;
    return room;
}

// Fills a message that belongs to no room and has no identifier set here; appendHistoryMessage()
// supplies both.
std::shared_ptr<ChatMessage> TestControl::createChatMessage(const std::shared_ptr<const Address> &from,
                                                            const std::shared_ptr<const Address> &to, bool outgoing,
                                                            const std::string &text) {
    std::shared_ptr<ChatMessage> message(new ChatMessage);
    message->m_fromAddress = from;
    message->m_toAddress = to;
    message->m_outgoing = outgoing;
    message->m_text = text;
    // An outgoing message looks already sent and delivered, an incoming one starts as Idle. The
    // field is written directly, so no state change is reported for it.
    message->m_state = outgoing ? ChatMessage::State::Delivered : ChatMessage::State::Idle;
    return message;
}

std::shared_ptr<Player> TestControl::localSound(const std::shared_ptr<Core> &core) {
    return core ? core->m_localSound : nullptr;
}

void TestControl::addChatMessageContent(const std::shared_ptr<ChatMessage> &message,
                                        const std::shared_ptr<Content> &content) {
    if (message && content)
        message->m_contents.push_back(content);
}

// Changes the flag on the message alone: the unread counts of its room and account stay as they
// are, and nothing is saved or reported.
void TestControl::setChatMessageRead(const std::shared_ptr<ChatMessage> &message, bool read) {
    if (message)
        message->m_read = read;
}

// Makes a reaction that is attached to no message, fit for injectNewMessageReaction().
// receiveReaction() is the one that adds a reaction to a message.
std::shared_ptr<ChatMessageReaction> TestControl::createReaction(const std::shared_ptr<const Address> &from,
                                                                 const std::string &body) {
    std::shared_ptr<ChatMessageReaction> reaction(new ChatMessageReaction);
    reaction->m_fromAddress = from;
    reaction->m_body = body;
    return reaction;
}

// Links message, event and room before anything is stored, then appends the event and saves the
// message last. Time is the same on both objects, so the event and its message cannot disagree
// about when it happened.
std::shared_ptr<EventLog> TestControl::appendHistoryMessage(const std::shared_ptr<ChatRoom> &room,
                                                           const std::shared_ptr<ChatMessage> &message, time_t when) {
    if (!room || !message)
        return nullptr;
    message->m_room = room;
    message->m_time = when;
    // An identifier set earlier with setChatMessageId() is kept. It has to be there before the
    // append and the save below, which would otherwise work on a message without one.
    if (message->m_messageId.empty())
        message->m_messageId = randomHex(16);
    std::shared_ptr<EventLog> event(new EventLog);
    event->m_type = EventLog::Type::ConferenceChatMessage;
    event->m_time = when;
    event->m_message = message;
    message->m_event = event;
    room->append(event);
    message->save();
    return event;
}

// Builds an event that carries no message. Fields that do not fit the type keep the defaults of
// the parameters, such as an empty subject or a lifetime of 0; no check ties them to the type.
std::shared_ptr<EventLog> TestControl::appendRoomEvent(const std::shared_ptr<ChatRoom> &room, EventLog::Type type, time_t when,
                                                      const std::shared_ptr<const Address> &participant, const std::string &subject,
                                                      long lifetime, EventLog::SecurityEventType security) {
    if (!room)
        return nullptr;
    std::shared_ptr<EventLog> event(new EventLog);
    event->m_type = type;
    event->m_time = when;
    event->m_participant = participant;
    event->m_subject = subject;
    event->m_lifetime = lifetime;
    event->m_securityType = security;
    // Left by an earlier session: stored, told to nobody.
    event->m_room = room;
    // Put into the history directly, where appendHistoryMessage() uses the room's append().
    room->m_history.push_back(event);
    room->touch(when);
    // The room knows its core only weakly. Without one, the event stays in the history and is
    // returned all the same, but nothing is stored. With one, the room is saved after touch(), so
    // that what is stored includes the effect of the new event's time.
    if (auto core = room->m_core.lock()) {
        core->chatRooms().saveEvent(*room, *event);
        core->chatRooms().saveRoom(*room);
    }
    return event;
}

void TestControl::setChatRoomCapabilities(const std::shared_ptr<ChatRoom> &room, int capabilities) {
    if (room)
        room->m_capabilities = capabilities;
}

// Takes effect at once and tells nobody. injectChatRoomStateChanged() sets the same field at
// delivery and tells the core's listeners.
void TestControl::setChatRoomState(const std::shared_ptr<ChatRoom> &room, ChatRoom::State state) {
    if (room)
        room->m_state = state;
}

void TestControl::setChatMessageId(const std::shared_ptr<ChatMessage> &message, const std::string &id) {
    if (message)
        message->m_messageId = id;
}

// Sets both fields on each call: giving a reply identifier with forward false also takes back an
// earlier forward mark. Nothing is saved here, so set the relations before appendHistoryMessage(),
// which saves the message.
void TestControl::setChatMessageRelations(const std::shared_ptr<ChatMessage> &message, const std::string &replyTo, bool forward) {
    if (!message)
        return;
    message->m_replyTo = replyTo;
    message->m_forward = forward;
}

// Only writes the two values; no countdown is started. Like the relations, they reach the store
// with a later save of the message.
void TestControl::setChatMessageEphemeral(const std::shared_ptr<ChatMessage> &message, long lifetime, time_t expire) {
    if (!message)
        return;
    message->m_ephemeralLifetime = lifetime;
    message->m_ephemeralExpire = expire;
}

// Uses the message's own setState() where createChatMessage() writes the field, so a change made
// here takes the same path as any other caller's.
void TestControl::setChatMessageState(const std::shared_ptr<ChatMessage> &message, ChatMessage::State state) {
    if (message)
        message->setState(state);
}

// The text and the edited mark are in place before the save and the notification, so that the
// store and a listener reading the message both see the edited version.
void TestControl::editChatMessage(const std::shared_ptr<ChatMessage> &message, const std::string &text) {
    if (!message)
        return;
    message->m_text = text;
    message->m_edited = true;
    message->save();
    message->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onContentEdited(m); });
}

// Keeps at most one reaction for each sender: the earlier one goes first, then the new one is
// added. If a participant reacts with "A" and later with "B", the list holds only "B"; an empty
// body after that leaves none.
void TestControl::receiveReaction(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<const Address> &from,
                                  const std::string &body) {
    if (!message || !from)
        return;
    // Addresses are compared with weakEqual() and not by pointer, because the same participant may
    // come with another Address object each time. A reaction without a sender matches nobody and
    // stays.
    message->m_reactions.remove_if([&from](const std::shared_ptr<const ChatMessageReaction> &r) {
        return r->getFromAddress() && r->getFromAddress()->weakEqual(from);
    });
    // Listeners hear of the removal even when that participant had no reaction to withdraw.
    if (body.empty()) {
        message->notify([from](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onReactionRemoved(m, from); });
        return;
    }
    std::shared_ptr<ChatMessageReaction> reaction(new ChatMessageReaction);
    reaction->m_body = body;
    reaction->m_fromAddress = from;
    // Set before listeners are told, so that one handed the reaction can find its message from it.
    reaction->m_message = message;
    message->m_reactions.push_back(reaction);
    std::shared_ptr<const ChatMessageReaction> shown = reaction;
    message->notify([shown](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onNewMessageReaction(m, shown); });
}

// Keeps one entry for each recipient and overwrites it with the latest report. States are not
// ranked: a call with an earlier state moves the recipient back to it.
void TestControl::setRecipientImdnState(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Participant> &recipient,
                                        ChatMessage::State state, time_t when) {
    if (!message || !recipient)
        return;
    auto &states = message->m_recipientStates;
    // Matches by pointer, so the same Participant object must be passed each time; an equal
    // participant in another object gets an entry of its own.
    auto it = std::find_if(states.begin(), states.end(), [&](const auto &entry) { return entry.participant == recipient; });
    if (it == states.end())
        states.push_back({recipient, state, when});
    else
        *it = {recipient, state, when};
    // Listeners get a separate constant record, so a later change of the entry in the list does
    // not alter what they were given.
    auto record = std::make_shared<const ParticipantImdnState>(recipient, state, when);
    message->notify([record](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onParticipantImdnStateChanged(m, record); });
}

void TestControl::injectChatRoomRead(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room) {
    core->report([room](const std::shared_ptr<Core> &self, CoreListener &l) { l.onChatRoomRead(self, room); });
}

// Uses post() and not report() because the state has to change once, right before the listeners
// are told; a report() lambda is handed a listener and only calls it.
void TestControl::injectChatRoomStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                             ChatRoom::State state) {
    // The core is held weakly so that a waiting event does not keep it alive. The room takes the
    // state even if the core is gone by then.
    core->post([weak = std::weak_ptr<Core>(core), room, state]() {
        room->m_state = state;
        if (const auto core = weak.lock())
            core->notify([&](CoreListener &l) { l.onChatRoomStateChanged(core, room, state); });
    });
}

void TestControl::injectIsComposingReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room) {
    core->report([room](const std::shared_ptr<Core> &self, CoreListener &l) { l.onIsComposingReceived(self, room); });
}

// Tells the core's listeners only. The message is not added to the room and the unread count does
// not move; call appendHistoryMessage() first when the listener is expected to find it in the
// history.
void TestControl::injectMessageReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                        const std::shared_ptr<ChatMessage> &message) {
    core->report([room, message](const std::shared_ptr<Core> &self, CoreListener &l) { l.onMessageReceived(self, room, message); });
}

void TestControl::injectMessagesReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                         const std::list<std::shared_ptr<ChatMessage>> &messages) {
    core->report([room, messages](const std::shared_ptr<Core> &self, CoreListener &l) { l.onMessagesReceived(self, room, messages); });
}

void TestControl::injectNewMessageReaction(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                           const std::shared_ptr<ChatMessage> &message,
                                           const std::shared_ptr<const ChatMessageReaction> &reaction) {
    core->report([room, message, reaction](const std::shared_ptr<Core> &self, CoreListener &l) { l.onNewMessageReaction(self, room, message, reaction); });
}

// The message's own list of reactions is not touched; receiveReaction() with an empty body is what
// removes one and tells the message's listeners.
void TestControl::injectReactionRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<ChatRoom> &room,
                                        const std::shared_ptr<ChatMessage> &message,
                                        const std::shared_ptr<const Address> &address) {
    core->report([room, message, address](const std::shared_ptr<Core> &self, CoreListener &l) { l.onReactionRemoved(self, room, message, address); });
}

void TestControl::injectConferenceInfoReceived(const std::shared_ptr<Core> &core,
                                               const std::shared_ptr<const ConferenceInfo> &info) {
    core->report([info](const std::shared_ptr<Core> &self, CoreListener &l) { l.onConferenceInfoReceived(self, info); });
}

void TestControl::injectNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<Core> &core,
                                                          const std::shared_ptr<Friend> &contact,
                                                          const std::string &uriOrTel,
                                                          const std::shared_ptr<const PresenceModel> &presence) {
    core->report([contact, uriOrTel, presence](const std::shared_ptr<Core> &self, CoreListener &l) { l.onNotifyPresenceReceivedForUriOrTel(self, contact, uriOrTel, presence); });
}

void TestControl::injectNotifyPresenceReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<Friend> &contact) {
    core->report([contact](const std::shared_ptr<Core> &self, CoreListener &l) { l.onNotifyPresenceReceived(self, contact); });
}

void TestControl::injectQrcodeFound(const std::shared_ptr<Core> &core, const std::string &result) {
    core->report([result](const std::shared_ptr<Core> &self, CoreListener &l) { l.onQrcodeFound(self, result); });
}

void TestControl::injectFriendListCreated(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &list) {
    core->report([list](const std::shared_ptr<Core> &self, CoreListener &l) { l.onFriendListCreated(self, list); });
}

void TestControl::injectFriendListRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<FriendList> &list) {
    core->report([list](const std::shared_ptr<Core> &self, CoreListener &l) { l.onFriendListRemoved(self, list); });
}

void TestControl::forceGlobalState(const std::shared_ptr<Core> &core, GlobalState state) {
    core->setGlobalState(state, "Forced by the test control");
}

void TestControl::setFriendSecurityLevel(const std::shared_ptr<Friend> &contact,
                                         const std::shared_ptr<const Address> &address, SecurityLevel level) {
    if (contact)
        contact->setSecurityLevelForAddress(address, level);
}

void TestControl::injectMessageWaiting(const std::shared_ptr<Account> &account,
                                       const std::shared_ptr<MessageWaitingIndication> &mwi) {
    account->reportMessageWaiting(mwi);
}

void TestControl::setMissedCallsCount(const std::shared_ptr<Account> &account, int count) {
    account->m_missedCalls = count;
}

// Overwrites the total that addChatRoom() adds to. The unread numbers of the single rooms stay, so
// afterwards their sum may differ from it.
void TestControl::setUnreadChatMessageCount(const std::shared_ptr<Account> &account, int count) {
    account->m_unreadChatMessages = count;
}

// Call it once for each room, since every call adds to the total and to the list again. It also
// gives the room its core, which appendRoomEvent() needs in order to store.
void TestControl::addChatRoom(const std::shared_ptr<Account> &account, const std::shared_ptr<ChatRoom> &room,
                              int unread) {
    if (!account || !room)
        return;
    room->m_account = account;
    room->m_core = account->getCore();
    // A negative number counts as 0. With 4 unread on the account, a room given 3 brings the total
    // to 7, and one given -3 leaves it at 4.
    room->m_unread = std::max(unread, 0);
    account->m_unreadChatMessages += room->m_unread;
    account->m_chatRooms.push_back(room);
}

// Parties are looked up by user name alone. Once "bob" exists, asking for him with another domain
// returns the first party with its first domain. An endpoint of that name which is not a
// SimulatedCallParty does not count, and a new party is registered.
std::shared_ptr<SimulatedCallParty> TestControl::party(const std::shared_ptr<Core> &core, const std::string &user,
                                                      const std::string &domain) {
    auto net = network(core);
    if (!net)
        return nullptr;
    if (auto existing = std::dynamic_pointer_cast<SimulatedCallParty>(net->endpoint(user)))
        return existing;
    auto created = std::make_shared<SimulatedCallParty>(net.get(), user, domain);
    net->addEndpoint(user, created);
    return created;
}

char TestControl::playingDtmf(const std::shared_ptr<Core> &core) {
    return core->m_playingDtmf;
}

// Changes the call's statistics now and queues the event. A call without a core is left unchanged,
// as there is no queue to deliver from.
void TestControl::fireStatsUpdated(const std::shared_ptr<Call> &call, float uploadKbps, float downloadKbps,
                                   float senderLossRate, float receiverLossRate, float jitterMs,
                                   float roundTripSeconds) {
    auto core = call->getCore();
    if (!core)
        return;
    call->m_audioStats->setBandwidth(uploadKbps, downloadKbps);
    call->m_audioStats->setLossRates(senderLossRate, receiverLossRate);
    call->m_audioStats->setJitterBufferSizeMs(jitterMs);
    call->m_audioStats->setRoundTripDelay(roundTripSeconds);
    // The event carries the call's own statistics object, not a copy. Fire 64 and then 32 kbps
    // before the next iterate(), and both events show 32; iterate in between to see each value.
    std::shared_ptr<const CallStats> stats = call->m_audioStats;
    // One queued step tells the call's listeners first and then the core's, so the two always come
    // in that order. The core is held weakly: if it is gone, its part is skipped.
    core->post([weak = std::weak_ptr<Core>(core), call, stats]() {
        call->notifyListeners([&](CallListener &l) { l.onStatsUpdated(call, stats); });
        if (const auto core = weak.lock())
            core->notify([&](CoreListener &l) { l.onCallStatsUpdated(core, call, stats); });
    });
}

void TestControl::fireVideoStatsUpdated(const std::shared_ptr<Call> &call, const VideoReport &report) {
    auto core = call->getCore();
    if (!core)
        return;
    // Video statistics are made by the first report and reused afterwards, so a call that never
    // had one keeps none.
    if (!call->m_videoStats)
        call->m_videoStats = CallStats::create(CallStats::Type::Video);
    call->m_videoStats->setBandwidth(report.uploadKbps, report.downloadKbps);
    call->m_videoStats->setLossRates(report.senderLossRate, report.receiverLossRate);
    // Only the name is known here, so the size is 0 by 0. An empty name gives null, which clears a
    // definition left by an earlier report.
    const auto definition = [](const std::string &name) {
        return name.empty() ? nullptr : VideoDefinition::create(0, 0, name);
    };
    // The event below is for calls with current parameters. Without them the statistics above are
    // still updated, but no listener is told.
    if (!call->m_current)
        return;
    auto &current = call->m_current;
    current->m_usedVideo = report.mimeType.empty()
                               ? nullptr
                               : PayloadType::create(report.mimeType, report.clockRate, 1, true);
    current->m_sentDefinition = definition(report.sentDefinition);
    current->m_receivedDefinition = definition(report.receivedDefinition);
    current->m_sentFramerate = report.sentFramerate;
    current->m_receivedFramerate = report.receivedFramerate;
    std::shared_ptr<const CallStats> stats = call->m_videoStats;
    core->post([weak = std::weak_ptr<Core>(core), call, stats]() {
        call->notifyListeners([&](CallListener &l) { l.onStatsUpdated(call, stats); });
        if (const auto core = weak.lock())
            core->notify([&](CoreListener &l) { l.onCallStatsUpdated(core, call, stats); });
    });
}

void TestControl::fireEncryptionChanged(const std::shared_ptr<Call> &call, MediaEncryption encryption,
                                        const std::string &localToken, const std::list<std::string> &remoteTokens,
                                        const std::string &expectedRemoteToken, bool cacheMismatch) {
    auto core = call->getCore();
    if (!core)
        return;
    call->m_current->setMediaEncryption(encryption);
    call->m_localToken = localToken;
    call->m_remoteTokens = remoteTokens;
    call->m_expectedToken = expectedRemoteToken;
    call->m_zrtpCacheMismatch = cacheMismatch;
    // Every report starts with an unconfirmed token, even when the same tokens come again; a test
    // that needs a verified call has to verify after this.
    call->m_tokenVerified = false;
    // Listeners get a plain on or off: every kind of encryption except None counts as on, and
    // which kind it is can be read from the call's current parameters, already set above.
    const bool on = encryption != MediaEncryption::None;
    core->post([weak = std::weak_ptr<Core>(core), call, on, localToken]() {
        call->notifyListeners([&](CallListener &l) { l.onEncryptionChanged(call, on, localToken); });
        if (const auto core = weak.lock())
            core->notify([&](CoreListener &l) { l.onCallEncryptionChanged(core, call, on, localToken); });
    });
}

void TestControl::fireRemoteRecording(const std::shared_ptr<Call> &call, bool recording) {
    auto core = call->getCore();
    if (!core)
        return;
    call->m_remoteRecording = recording;
    // The remote parameters may not exist yet. When they do, they follow the call's flag so that
    // both answers agree.
    if (call->m_remoteParams)
        call->m_remoteParams->m_recording = recording;
    // Only the call's listeners are told, so the core is needed for its queue alone and is not
    // captured.
    core->post([call, recording]() { call->notifyListeners([&](CallListener &l) { l.onRemoteRecording(call, recording); }); });
}

// Passes on the request and changes nothing on the call: answering, holding or muting is left to
// the listener.
void TestControl::fireHeadsetRequest(const std::shared_ptr<Call> &call, HeadsetRequest request) {
    auto core = call->getCore();
    if (!core)
        return;
    core->post([call, request]() {
        call->notifyListeners([&](CallListener &l) {
            // There is no default case, so a new HeadsetRequest reaches no listener until it gets
            // a case here. The two microphone requests share one callback, with true for mute and
            // false for unmute.
            switch (request) {
            case HeadsetRequest::Answer: l.onHeadsetAnswerCallRequested(call); break;
            case HeadsetRequest::End: l.onHeadsetEndCallRequested(call); break;
            case HeadsetRequest::Hold: l.onHeadsetHoldCallRequested(call); break;
            case HeadsetRequest::MicrophoneMute: l.onHeadsetMicrophoneMuteToggled(call, true); break;
            case HeadsetRequest::MicrophoneUnmute: l.onHeadsetMicrophoneMuteToggled(call, false); break;
            case HeadsetRequest::Reject: l.onHeadsetRejectCallRequested(call); break;
            case HeadsetRequest::Resume: l.onHeadsetResumeCallRequested(call); break;
            }
        });
    });
}

std::shared_ptr<SoundCard> TestControl::plugSoundCard(const std::shared_ptr<Core> &core, const std::string &name,
                                                      unsigned int capabilities) {
    auto card = std::make_shared<SoundCard>("Sim", name, capabilities);
    core->m_media->cardManager().plug(card);
    return card;
}

int TestControl::pluginReloadCount(const std::shared_ptr<Core> &core) {
    return TestHooks::instance().marks(core).pluginReloads;
}

void TestControl::unplugSoundCard(const std::shared_ptr<Core> &core, const std::string &id) {
    core->m_media->cardManager().unplug(id);
}

void TestControl::setCaptureLevel(const std::shared_ptr<Core> &core, const std::string &id, float db) {
    if (auto card = core->m_media->cardManager().systemCard(id))
        card->setCaptureLevelDb(db);
}

// Tells two quiet outcomes apart: 0 means the card exists but had no reader or writer to tell, -1
// that there is no card with that id.
int TestControl::setCardFormat(const std::shared_ptr<Core> &core, const std::string &id, int sampleRate, int channels) {
    const auto card = core->m_media->cardManager().systemCard(id);
    return card ? int(card->setFormat(sampleRate, channels)) : -1;
}

void TestControl::setVantaX3DhAvailable(const std::shared_ptr<Core> &core, bool available) {
    TestHooks::instance().update(core, [available](TestHooks::Marks &marks) { marks.x3dhAvailable = available; });
}

// Turns a seed into a log without storing it. The local side is the same fixed address for every
// seed, so only the remote one varies.
std::shared_ptr<CallLog> TestControl::seededLog(const SeededCallLog &seed) {
    // Counts across all cores and tests of the process and is never reset, so a test should use
    // the returned call id and not predict it.
    static int s_seededLogs = 0;
    const auto remote = Factory::get()->createAddress(seed.remoteUri);
    const auto local = Factory::get()->createAddress("sip:alice@example.org");
    if (!remote || !local)
        return nullptr;
    // The two addresses are caller and callee in that order: the local one comes first for an
    // outgoing call and second for an incoming one.
    auto log = seed.dir == Call::Dir::Outgoing ? CallLog::create(seed.dir, local, remote)
                                               : CallLog::create(seed.dir, remote, local);
    // The counter makes the id unique even for equal start dates: two seeds dated 5000, the first
    // ones in the process, get "seeded-1-5000" and "seeded-2-5000".
    log->m_callId = "seeded-" + std::to_string(++s_seededLogs) + "-" + std::to_string(seed.startDate);
    log->m_status = seed.status;
    log->m_startDate = seed.startDate;
    log->m_duration = seed.duration;
    log->m_conference = seed.conference;
    // Unlike the remote address, this one is not checked: if it does not parse, the log is still
    // made, without a chat room.
    if (!seed.chatRoomUri.empty())
        log->m_chatRoomAddress = Factory::get()->createAddress(seed.chatRoomUri);
    // A code of 0 or less leaves the log without error information made here. A code such as 486
    // is stored as it is with Reason::None, so the reason does not follow from the code.
    if (seed.sipCode > 0)
        log->m_errorInfo = ErrorInfo::create(Reason::None, seed.sipCode, "");
    return log;
}

std::string TestControl::addCallLog(const std::shared_ptr<Core> &core, Call::Dir dir, const std::string &remoteUri,
                                    Call::Status status, time_t startDate, int duration, int sipCode) {
    SeededCallLog seed;
    seed.dir = dir;
    seed.remoteUri = remoteUri;
    seed.status = status;
    seed.startDate = startDate;
    seed.duration = duration;
    seed.sipCode = sipCode;
    // An address that does not parse and a store that refuses the log both end in an empty id.
    const auto log = seededLog(seed);
    if (!log || !core->callLogStore().add(log))
        return {};
    return log->getCallId();
}

// Builds all logs before it stores any. If the third of five seeds has a bad address, the result
// is false and the first two are not stored either.
bool TestControl::addCallLogs(const std::shared_ptr<Core> &core, const std::vector<SeededCallLog> &seeds) {
    std::list<std::shared_ptr<CallLog>> logs;
    for (const auto &seed : seeds) {
        auto log = seededLog(seed);
        if (!log)
            return false;
        logs.push_back(std::move(log));
    }
    return core->callLogStore().add(logs);
}

} // namespace tavrel

namespace tavrel {

void TestControl::refuseCallLogRemoval(const std::shared_ptr<Core> &core, bool refused) {
    TestHooks::instance().update(core, [refused](TestHooks::Marks &marks) { marks.keepRemovedCallLogs = refused; });
}

// The live call's log and the stored entry are looked up separately, since either may exist
// without the other, and each one found gets the date.
bool TestControl::setCallLogStartDate(const std::shared_ptr<Core> &core, const std::string &callId, time_t startDate) {
    bool found = false;
    if (const auto call = core->getCallByCallid(callId); call && call->getCallLog()) {
        call->getCallLog()->m_startDate = startDate;
        found = true;
    }
    if (const auto stored = core->callLogStore().findByCallId(callId)) {
        stored->m_startDate = startDate;
        // The update stands before the "or" on purpose: the other way round, a live call already
        // found would skip it and the history would keep the old date. With a live call found, a
        // failed update still gives true.
        found = core->callLogStore().update(*stored) || found;
    }
    return found;
}

} // namespace tavrel

namespace tavrel {
std::shared_ptr<VideoPattern> TestControl::videoPattern(const std::shared_ptr<Core> &core, const std::string &name) {
    return core ? core->m_engine->videoSource(name) : nullptr;
}

// The pattern is handed on even when it is null, as for a null core or an engine that has none for
// the name.
void TestControl::giveVideoPattern(const std::shared_ptr<Core> &core, const std::shared_ptr<ParticipantDevice> &device,
                                   const std::string &name) {
    if (device)
        device->setVideoPattern(videoPattern(core, name));
}
} // namespace tavrel
