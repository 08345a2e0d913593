/*
 * Puts a Qt face on one SDK chat room: getters ask m_monitor on each call, actions are handed on
 * to it, and what the SDK reports through the listener callbacks leaves as signals. Some actions,
 * such as setMuted and setEphemeralLifetime, emit a signal of their own after the SDK call, while
 * others, such as setSubject and leave, stay silent. Texts are converted between QString and SDK
 * strings at this border. The constructor and destructor check the thread and the other methods
 * rely on the caller for it; those methods also take m_monitor as set.
 */
#include "ChatModel.h"

#include "model/chat/ChatMessageContentModel.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"

#include "sdk/ChatMessage.h"
#include "sdk/Core.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "sdk/Participant.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QSet>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatModel)

namespace {
// Gives -1 both when the settings object does not exist and when the setting itself is unset, so
// callers have a single value to test for "nothing configured".
int configuredNotReadLifetime() {
    const auto settings = SettingsModel::getInstance();
    return settings ? settings->getEphemeralNotReadLifetime() : -1;
}
} // namespace

// The base stores the room as m_monitor before the body runs, so the body can already use it. A
// null room is tolerated here: the ephemeral step is skipped.
ChatModel::ChatModel(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, QObject *parent)
    : ::Listener<tavrel::ChatRoom, tavrel::ChatRoomListener>(chatRoom) {
    // A QObject parent would delete its child by itself and so compete with the shared pointer
    // that owns this model; the argument is therefore left unused and the object stays without a
    // parent.
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(u"ChatModel"_s);
    // The core announces the reading of whichever room was read, so each model connects and picks
    // out its own. Passing this as the context object makes Qt drop the connection when the model
    // is destroyed, which keeps the lambda from running on a dead object.
    if (const auto coreModel = CoreModel::getInstance())
        connect(coreModel.get(), &CoreModel::chatRoomRead, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &room) {
                    // The comparison is by pointer, so it must be the very same SDK room object.
                    // The test of room comes first because two null pointers compare equal and
                    // would otherwise pass as a match.
                    if (room && room == m_monitor)
                        emit messagesRead();
                });
    // A room that is already ephemeral takes over the configured not-read lifetime as soon as it
    // is wrapped. With a room lifetime of 3600 and a setting of 600 this ends in
    // activateEphemeral(3600, 600). The signal the setter emits reaches nobody yet, since no one
    // can have connected to an object still under construction.
    if (m_monitor && m_monitor->ephemeralEnabled())
        setEphemeralNotReadLifetime(configuredNotReadLifetime());
}

ChatModel::~ChatModel() {
    Thread::mustBeInTavrelThread(u"~ChatModel"_s);
    // CoreModel may already be gone when the application closes, hence the test. The null slot
    // argument is a wildcard: it cuts each connection from chatRoomRead to this object, including
    // the lambda, which could not be named here.
    if (const auto coreModel = CoreModel::getInstance())
        disconnect(coreModel.get(), &CoreModel::chatRoomRead, this, nullptr);
}

// The capability tests run from first to last and the first match wins, so their order decides the
// title of a room that has several capabilities.
QString ChatModel::getTitle() const {
    using Caps = tavrel::ChatRoom::Capabilities;
    // hasCapability takes an int while Capabilities is an enumeration of the SDK, so the value is
    // cast for each test.
    if (m_monitor->hasCapability(int(Caps::Basic)))
        return ToolModel::getDisplayName(m_monitor->getPeerAddress());
    // Must stay ahead of the Conference test: a room with both capabilities gets the participant's
    // name, and with the order reversed it would show its subject instead.
    if (m_monitor->hasCapability(int(Caps::OneToOne))) {
        const auto participants = m_monitor->getParticipants();
        // front() on an empty list is undefined behaviour, so the emptiness test has to come
        // first. A room whose participant is not there gets an empty title.
        if (participants.empty() || !participants.front())
            return {};
        return ToolModel::getDisplayName(participants.front()->getAddress());
    }
    if (m_monitor->hasCapability(int(Caps::Conference)))
        return Utils::coreStringToAppString(m_monitor->getSubject());
    // Reached when none of the three capabilities is present; the title is then a null QString,
    // which callers see as empty.
    return {};
}

QString ChatModel::getPeerAddress() const {
    // The address is fetched once and tested, because asStringUriOnly cannot be called through a
    // null pointer.
    const auto peer = m_monitor->getPeerAddress();
    return peer ? Utils::coreStringToAppString(peer->asStringUriOnly()) : QString();
}

QString ChatModel::getIdentifier() const {
    return Utils::coreStringToAppString(m_monitor->getIdentifier());
}

int ChatModel::getCapabilities() const {
    return m_monitor->getCapabilities();
}

bool ChatModel::hasCapability(int capability) const {
    return m_monitor->hasCapability(capability);
}

tavrel::ChatRoom::State ChatModel::getState() const {
    return m_monitor->getState();
}

QDateTime ChatModel::getLastUpdateTime() const {
    // The SDK time is taken as whole seconds since the epoch and widened to 64 bits before the
    // conversion. A time of 0 would come out as the start of 1970 in UTC, not as an invalid date.
    return QDateTime::fromSecsSinceEpoch(qint64(m_monitor->getLastUpdateTime()));
}

int ChatModel::getUnreadMessagesCount() const {
    return m_monitor->getUnreadMessagesCount();
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::getLastChatMessage() const {
    return m_monitor->getLastMessageInHistory();
}

int ChatModel::getEphemeralLifetime() const {
    // Narrowed to int to match the setters and signals of this class, which use int for lifetimes.
    return int(m_monitor->getEphemeralLifetime());
}

int ChatModel::getEphemeralNotReadLifetime() const {
    return int(m_monitor->getEphemeralNotReadLifetime());
}

std::list<std::shared_ptr<tavrel::EventLog>> ChatModel::getHistory() const {
    return m_monitor->getHistoryEvents(0);
}

std::list<std::shared_ptr<tavrel::EventLog>> ChatModel::getHistoryRange(int first, int end) const {
    return m_monitor->getHistoryRangeEvents(first, end);
}

std::list<std::shared_ptr<tavrel::EventLog>> ChatModel::getHistoryRangeBetween(const std::shared_ptr<tavrel::EventLog> &first,
                                                                               const std::shared_ptr<tavrel::EventLog> &last,
                                                                               int filters) const {
    return m_monitor->getHistoryRangeBetween(first, last, filters);
}

std::list<std::shared_ptr<tavrel::EventLog>> ChatModel::getHistoryRangeNear(int before, int after,
                                                                            const std::shared_ptr<tavrel::EventLog> &pivot,
                                                                            int filters) const {
    return m_monitor->getHistoryRangeNear(before, after, pivot, filters);
}

int ChatModel::getHistorySizeEvents() const {
    return m_monitor->getHistoryEventsSize();
}

std::list<std::shared_ptr<tavrel::ChatMessage>> ChatModel::getChatMessageHistory() const {
    std::list<std::shared_ptr<tavrel::ChatMessage>> messages;
    // The filter asks the SDK for message events, and the test below drops null events and events
    // without a message. The returned list therefore holds no null pointer and keeps the order in
    // which the SDK gave the events.
    for (const auto &event : m_monitor->getHistory(0, int(tavrel::ChatRoom::HistoryFilter::ChatMessage)))
        if (event && event->getChatMessage())
            messages.push_back(event->getChatMessage());
    return messages;
}

std::list<std::shared_ptr<tavrel::Content>> ChatModel::getSharedMedias() const {
    return m_monitor->getMediaContents();
}

std::list<std::shared_ptr<tavrel::Content>> ChatModel::getSharedDocuments() const {
    return m_monitor->getDocumentContents();
}

std::shared_ptr<tavrel::EventLog> ChatModel::searchMessageByText(const QString &text,
                                                                 const std::shared_ptr<const tavrel::EventLog> &from,
                                                                 bool forward) const {
    // The SDK takes the direction as a number, so forward becomes 1 and backward 0.
    return m_monitor->searchChatMessageByText(Utils::appStringToCoreString(text), from, forward ? 1 : 0);
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createTextMessageFromText(const QString &text) {
    return m_monitor->createMessageFromUtf8(Utils::appStringToCoreString(text));
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createMessage(const QString &text,
                                                              const QList<std::shared_ptr<ChatMessageContentModel>> &contents) {
    // The message starts empty and gains its parts one by one, so the order of the additions is
    // the order of its contents. Two files and the text "hi" give three contents: file, file,
    // text.
    auto message = m_monitor->createEmptyMessage();
    for (const auto &content : contents)
        if (content && content->getContent())
            message->addFileContent(content->getContent());
    // An empty text adds no part, so a message made of files alone carries no blank text beside
    // them. With no files and no text, the message is returned without contents.
    if (!text.isEmpty())
        message->addUtf8TextContent(Utils::appStringToCoreString(text));
    return message;
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createReplyMessage(const std::shared_ptr<tavrel::ChatMessage> &message) {
    return m_monitor->createReplyMessage(message);
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createReplacesMessage(const std::shared_ptr<tavrel::ChatMessage> &message) {
    return m_monitor->createReplacesMessage(message);
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createForwardMessage(const std::shared_ptr<tavrel::ChatMessage> &message) {
    return m_monitor->createForwardMessage(message);
}

std::shared_ptr<tavrel::ChatMessage> ChatModel::createVoiceRecordingMessage(const std::shared_ptr<tavrel::Recorder> &recorder) {
    return m_monitor->createVoiceRecordingMessage(recorder);
}

void ChatModel::markAsRead() {
    // The SDK call comes before the signal, so a slot that asks for the unread count reads the
    // room after the change. The connection made in the constructor can emit messagesRead for this
    // room as well, so receivers must cope with hearing it twice.
    m_monitor->markAsRead();
    emit messagesRead();
}

void ChatModel::setMuted(bool muted) {
    m_monitor->setMuted(muted);
    emit mutedChanged(muted);
}

void ChatModel::compose() {
    m_monitor->composeTextMessage();
}

void ChatModel::deleteHistory() {
    m_monitor->deleteHistory();
    emit historyDeleted();
}

void ChatModel::deleteMessage(const std::shared_ptr<tavrel::ChatMessage> &message) {
    m_monitor->deleteMessage(message);
}

void ChatModel::leave() {
    m_monitor->leave();
}

void ChatModel::deleteChatRoom() {
    // Deletion belongs to the core, not to the room, so it needs a live CoreModel and a live core;
    // if either is absent, nothing happens. m_monitor keeps its pointer afterwards, so the SDK
    // object stays in memory at least as long as this model holds it.
    const auto coreModel = CoreModel::getInstance();
    if (const auto core = coreModel ? coreModel->getCore() : nullptr)
        core->deleteChatRoom(m_monitor);
}

void ChatModel::setSubject(const QString &subject) {
    // Emits nothing: subjectChanged leaves from onSubjectChanged, when the SDK reports the event.
    m_monitor->setSubject(Utils::appStringToCoreString(subject));
}

void ChatModel::setEphemeralLifetime(int time) {
    if (time != 0) {
        // activateEphemeral sets both lifetimes in one call, so a not-read value is needed even
        // though the caller gives just the lifetime. The configured one is preferred.
        int notRead = configuredNotReadLifetime();
        // Without a configured value the room's present one is passed back to it. For a room with
        // a not-read lifetime of 86400, a time of 60 then gives activateEphemeral(60, 86400).
        if (notRead == -1)
            notRead = int(m_monitor->getEphemeralNotReadLifetime());
        m_monitor->activateEphemeral(time, notRead);
    } else {
        m_monitor->deactivateEphemeral();
    }
    // Both signals follow in either branch, the lifetime first and then the on or off state, and
    // carry the requested value rather than one read back from the room.
    emit ephemeralLifetimeChanged(time);
    emit ephemeralEnableChanged(time != 0);
}

// Returns without a signal when there is nothing to set or when the room's lifetime is 0. The last
// case matters because the activation below passes that lifetime back along with the new value,
// and this method is not meant to switch ephemeral messages on.
void ChatModel::setEphemeralNotReadLifetime(int time) {
    // -1 is the setting's "unset": the room keeps its own value rather than a huge unsigned one.
    if (time == 0 || time == -1 || m_monitor->getEphemeralLifetime() == 0)
        return;
    m_monitor->activateEphemeral(m_monitor->getEphemeralLifetime(), time);
    emit ephemeralNotReadLifetimeChanged(time);
}

void ChatModel::removeParticipant(const QString &address) {
    // Converted once before the loop, since the same text is compared with each participant.
    const std::string wanted = Utils::appStringToCoreString(address);
    for (const auto &participant : m_monitor->getParticipants()) {
        // The match is on the full URI text, so an address written with an extra port or parameter
        // does not match. A null participant or a participant without an address is passed over,
        // and an address nobody has leaves the room untouched.
        if (participant && participant->getAddress() && participant->getAddress()->asStringUriOnly() == wanted) {
            m_monitor->removeParticipant(participant);
            return;
        }
    }
}

void ChatModel::toggleParticipantAdminStatus(const QString &address) {
    const std::string wanted = Utils::appStringToCoreString(address);
    for (const auto &participant : m_monitor->getParticipants()) {
        if (participant && participant->getAddress() && participant->getAddress()->asStringUriOnly() == wanted) {
            // The new status is the opposite of what the participant reports now, so a second call
            // takes the first one back once the SDK has applied it.
            m_monitor->setParticipantAdminStatus(participant, !participant->isAdmin());
            return;
        }
    }
}

// Works in three steps: build the wanted list, remove participants who are not in it while
// striking out those who are, then add what is left. For a room with A and B and the wanted
// addresses B and C, A is removed, B is struck out and C is added.
void ChatModel::setParticipantAddresses(const QList<QString> &addresses) {
    // The wanted addresses as SDK addresses; texts that do not parse are skipped.
    std::list<std::shared_ptr<tavrel::Address>> wanted;
    // Filters repeated texts by exact comparison before they are parsed, which also spares parsing
    // the same bad text twice.
    QSet<QString> seen;
    for (const auto &text : addresses) {
        if (seen.contains(text))
            continue;
        seen.insert(text);
        if (auto address = tavrel::Factory::get()->createAddress(Utils::appStringToCoreString(text)))
            wanted.push_back(address);
    }
    // A null address counts as not wanted, so a participant without an address is removed from the
    // room.
    auto isWanted = [&wanted](const std::shared_ptr<const tavrel::Address> &address) {
        return address && std::any_of(wanted.begin(), wanted.end(), [&address](const auto &w) { return w->weakEqual(address); });
    };
    bool changed = false;
    for (const auto &participant : m_monitor->getParticipants()) {
        if (!participant)
            continue;
        const auto address = participant->getAddress();
        if (isWanted(address)) {
            // Someone already in the room is struck from the list, so that after the loop it holds
            // just the addresses still to be added. remove_if also takes out several spellings
            // that are weakly equal to the same participant.
            wanted.remove_if([&address](const auto &w) { return w->weakEqual(address); });
            continue;
        }
        m_monitor->removeParticipants({participant});
        changed = true;
    }
    // The local user is never added; a room without a local participant has none to skip.
    if (const auto me = m_monitor->getMe(); me && me->getAddress()) {
        // Struck out after the loop and before the additions, so a caller may include the user's
        // own address without the room being asked to add it.
        const auto own = me->getAddress();
        wanted.remove_if([&own](const auto &w) { return w->weakEqual(own); });
    }
    bool success = true;
    for (const auto &address : wanted) {
        // The call stands to the left of && so that it runs even after an earlier failure;
        // swapped, the first failure would skip the remaining additions. If the second of three
        // fails, all three are still tried and success ends as false.
        success = m_monitor->addParticipants({address}) && success;
        changed = true;
    }
    // A room that already matches stays silent. success speaks of the additions alone: with
    // removals and nothing to add it stays true, and an addition that failed still sets changed,
    // so the failure is reported.
    if (changed)
        emit participantAddressesChanged(m_monitor, success);
}

// --- Listener callbacks: the same arguments as signals.

void ChatModel::onIsComposingReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                      const std::shared_ptr<const tavrel::Address> &remoteAddress, bool isComposing) {
    // Like the callbacks below, this runs inside the SDK's call. Slots connected directly run
    // before it returns, so a slow one holds up the SDK thread; queued ones get copies of the
    // arguments later.
    emit isComposingReceived(chatRoom, remoteAddress, isComposing);
}
void ChatModel::onMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit messageReceived(chatRoom, message);
}
void ChatModel::onMessagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::list<std::shared_ptr<tavrel::ChatMessage>> &chatMessages) {
    emit messagesReceived(chatRoom, chatMessages);
}
void ChatModel::onNewEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit newEvent(chatRoom, eventLog);
}
void ChatModel::onNewEvents(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs) {
    emit newEvents(chatRoom, eventLogs);
}
// Hands on an event log entry, while onMessageReceived above hands on the message itself; the two
// stay separate signals and are not merged here.
void ChatModel::onChatMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                      const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit chatMessageReceived(chatRoom, eventLog);
}
void ChatModel::onChatMessagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                       const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs) {
    emit chatMessagesReceived(chatRoom, eventLogs);
}
void ChatModel::onChatMessageSending(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                     const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit chatMessageSending(chatRoom, eventLog);
}
void ChatModel::onChatMessageSent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit chatMessageSent(chatRoom, eventLog);
}
void ChatModel::onParticipantAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantAdded(chatRoom, eventLog);
}
void ChatModel::onParticipantRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                     const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantRemoved(chatRoom, eventLog);
}
void ChatModel::onParticipantAdminStatusChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantAdminStatusChanged(chatRoom, eventLog);
}
void ChatModel::onStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, tavrel::ChatRoom::State newState) {
    emit stateChanged(chatRoom, newState);
}
void ChatModel::onSecurityEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit securityEvent(chatRoom, eventLog);
}
void ChatModel::onSubjectChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit subjectChanged(chatRoom, eventLog);
}
void ChatModel::onUndecryptableMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                               const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit undecryptableMessageReceived(chatRoom, message);
}
void ChatModel::onParticipantDeviceAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                         const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantDeviceAdded(chatRoom, eventLog);
}
void ChatModel::onParticipantDeviceRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                           const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantDeviceRemoved(chatRoom, eventLog);
}
void ChatModel::onParticipantDeviceStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                                tavrel::ParticipantDevice::State state) {
    emit participantDeviceStateChanged(chatRoom, eventLog, state);
}
void ChatModel::onParticipantDeviceMediaAvailabilityChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                            const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit participantDeviceMediaAvailabilityChanged(chatRoom, eventLog);
}
void ChatModel::onConferenceJoined(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit conferenceJoined(chatRoom, eventLog);
}
void ChatModel::onConferenceLeft(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit conferenceLeft(chatRoom, eventLog);
}
void ChatModel::onEphemeralEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit ephemeralEvent(chatRoom, eventLog);
}
void ChatModel::onEphemeralMessageTimerStarted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                               const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit ephemeralMessageTimerStarted(chatRoom, eventLog);
}
void ChatModel::onEphemeralMessageDeleted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                          const std::shared_ptr<const tavrel::EventLog> &eventLog) {
    emit ephemeralMessageDeleted(chatRoom, eventLog);
}
void ChatModel::onConferenceAddressGeneration(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit conferenceAddressGeneration(chatRoom);
}
void ChatModel::onParticipantRegistrationSubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                               const std::shared_ptr<const tavrel::Address> &participantAddress) {
    emit participantRegistrationSubscriptionRequested(chatRoom, participantAddress);
}
void ChatModel::onParticipantRegistrationUnsubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                 const std::shared_ptr<const tavrel::Address> &participantAddress) {
    emit participantRegistrationUnsubscriptionRequested(chatRoom, participantAddress);
}
// A queued receiver runs after the SDK has gone on, so one that must act on the message before
// that needs a direct connection.
void ChatModel::onChatMessageShouldBeStored(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                            const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit chatMessageShouldBeStored(chatRoom, message);
}
void ChatModel::onChatMessageParticipantImdnStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                         const std::shared_ptr<tavrel::ChatMessage> &message,
                                                         const std::shared_ptr<const tavrel::ParticipantImdnState> &state) {
    emit chatMessageParticipantImdnStateChanged(chatRoom, message, state);
}
// Leads to chatRoomRead and not to messagesRead, which comes from markAsRead and from the
// CoreModel connection.
void ChatModel::onChatRoomRead(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit chatRoomRead(chatRoom);
}
void ChatModel::onNewMessageReaction(const std::shared_ptr<tavrel::ChatRoom> &, const std::shared_ptr<tavrel::ChatMessage> &,
                                     const std::shared_ptr<const tavrel::ChatMessageReaction> &) {
}
