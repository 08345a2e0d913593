// One conversation's SDK room in the SDK thread: its facts, history, messages to make, room
// actions and participants, and its listener callbacks re-emitted as signals; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/ChatRoom.h"
#include "sdk/ChatRoomListener.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <list>
#include <memory>

namespace tavrel {
// Used below just behind shared pointers, so a declaration is enough. ChatRoom and its listener
// are included in full because one supplies the nested State and the other is a base class;
// Address and ParticipantDevice reach this header through those includes.
class ChatMessage;
class ChatMessageReaction;
class Content;
class EventLog;
class ParticipantImdnState;
class Recorder;
} // namespace tavrel

// The application's own wrapper for one message content. createMessage unwraps it to the SDK
// content, so the definition is needed in the source file alone.
class ChatMessageContentModel;

// Keeps no state of its own: every value is read from the room when asked. Owned by its chat
// object through a shared pointer whose deleter calls deleteLater; listens once that owner
// registers it (Listener::setSelf) until removeListener().
class ChatModel : public ::Listener<tavrel::ChatRoom, tavrel::ChatRoomListener>,
                  public tavrel::ChatRoomListener,
                  public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // Listener has to stay the first base, since moc expects the QObject part there. Construction
    // checks that it runs in the SDK thread, and may already change the room's not-read lifetime
    // when the room is ephemeral.
    explicit ChatModel(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, QObject *parent = nullptr);
    // Checks the thread as the constructor does. That is why deletion goes through deleteLater: it
    // lets the event loop of the object's own thread destroy it, whichever thread drops the last
    // pointer.
    ~ChatModel() override;

    // Shares ownership of the room with the caller. The pointer also serves as the room's
    // identity: comparing it tells whether a signal's room is this one.
    std::shared_ptr<tavrel::ChatRoom> getMonitor() const { return m_monitor; }

    // --- Facts
    // Basic room: the peer's display name; one-to-one: the first participant's; group: the subject.
    QString getTitle() const;
    // Empty for a room without a peer address.
    QString getPeerAddress() const;
    // The SDK's own text for the room, converted to QString and otherwise unchanged.
    QString getIdentifier() const;
    // The SDK's number as it stands, to be read against tavrel::ChatRoom::Capabilities;
    // hasCapability answers for a single capability.
    int getCapabilities() const;
    // Takes an int, so callers cast the enumeration value first, as getTitle does with
    // int(Caps::Basic).
    bool hasCapability(int capability) const;
    tavrel::ChatRoom::State getState() const;
    // Has a resolution of whole seconds, so two updates within the same second cannot be told
    // apart by it.
    QDateTime getLastUpdateTime() const;
    int getUnreadMessagesCount() const;
    // The SDK's answer is passed on untested, so callers should allow for null, for instance in a
    // room without messages.
    std::shared_ptr<tavrel::ChatMessage> getLastChatMessage() const;
    // A value of 0 is read elsewhere in this class as "ephemeral messages are off", both when
    // setting and when comparing.
    int getEphemeralLifetime() const;
    // Serves setEphemeralLifetime as the fallback when the settings hold no not-read lifetime.
    int getEphemeralNotReadLifetime() const;

    // --- History, search and shared contents
    std::list<std::shared_ptr<tavrel::EventLog>> getHistory() const;
    // Both bounds go to the SDK as given; nothing here orders them or limits them to
    // getHistorySizeEvents.
    std::list<std::shared_ptr<tavrel::EventLog>> getHistoryRange(int first, int end) const;
    // filters is a tavrel::ChatRoom::HistoryFilter value cast to int, the way
    // getChatMessageHistory casts ChatMessage to ask for message events.
    std::list<std::shared_ptr<tavrel::EventLog>> getHistoryRangeBetween(const std::shared_ptr<tavrel::EventLog> &first,
                                                                        const std::shared_ptr<tavrel::EventLog> &last,
                                                                        int filters) const;
    // Mind the argument order, which differs from getHistoryRangeBetween: the two numbers come
    // first, then the event they refer to, then the filters.
    std::list<std::shared_ptr<tavrel::EventLog>> getHistoryRangeNear(int before, int after,
                                                                     const std::shared_ptr<tavrel::EventLog> &pivot,
                                                                     int filters) const;
    // Counts events and not just messages, so it can be larger than the size of
    // getChatMessageHistory for the same room.
    int getHistorySizeEvents() const;
    // Builds a new list from the filtered history on each call, so its cost grows with the
    // conversation; keep the result instead of calling it repeatedly in a loop. The entries are
    // messages, already taken out of their event logs.
    std::list<std::shared_ptr<tavrel::ChatMessage>> getChatMessageHistory() const;
    // Asked from the room on each call and not cached, so a list that is kept does not follow
    // later messages.
    std::list<std::shared_ptr<tavrel::Content>> getSharedMedias() const;
    std::list<std::shared_ptr<tavrel::Content>> getSharedDocuments() const;
    // Gives the event log entry and not the message, so the message has to be taken from it with
    // getChatMessage(). The result is passed on untested and may be null when nothing matches.
    std::shared_ptr<tavrel::EventLog> searchMessageByText(const QString &text,
                                                          const std::shared_ptr<const tavrel::EventLog> &from,
                                                          bool forward) const;

    // --- Messages, made and not sent
    std::shared_ptr<tavrel::ChatMessage> createTextMessageFromText(const QString &text);
    // The contents' files first, in order, then the text when there is one.
    std::shared_ptr<tavrel::ChatMessage> createMessage(const QString &text,
                                                       const QList<std::shared_ptr<ChatMessageContentModel>> &contents);
    // Takes the message being answered and returns the new one, to be filled and sent by the
    // caller.
    std::shared_ptr<tavrel::ChatMessage> createReplyMessage(const std::shared_ptr<tavrel::ChatMessage> &message);
    // The argument is the message to be replaced and the result is the new message that takes its
    // place. The change has no effect on the conversation from this class alone, as nothing here
    // sends the result.
    std::shared_ptr<tavrel::ChatMessage> createReplacesMessage(const std::shared_ptr<tavrel::ChatMessage> &message);
    // Called on the room that is to receive the forwarded message; the argument may therefore come
    // from another conversation.
    std::shared_ptr<tavrel::ChatMessage> createForwardMessage(const std::shared_ptr<tavrel::ChatMessage> &message);
    // The recorder is handed straight to the SDK, with no check here of its state or its file.
    std::shared_ptr<tavrel::ChatMessage> createVoiceRecordingMessage(const std::shared_ptr<tavrel::Recorder> &recorder);

    // --- Room actions
    void markAsRead();
    // Emits mutedChanged with the requested value after each call, even when the room already had
    // it, so receivers should not take the signal as proof of a change.
    void setMuted(bool muted);
    // Tells the SDK that a text is being written. It makes no message and emits no signal, unlike
    // the create methods above.
    void compose();
    // Announces itself with historyDeleted after the SDK call, so views can empty themselves at
    // once.
    void deleteHistory();
    // Has no signal of its own, in contrast to deleteHistory; a caller that shows the message must
    // remove it from its view itself.
    void deleteMessage(const std::shared_ptr<tavrel::ChatMessage> &message);
    // Acts on the room and keeps it, while deleteChatRoom has the core delete it. The two are
    // independent, and neither calls the other.
    void leave();
    // Leaves this model in place: it neither deletes itself nor stops listening, so the owner has
    // to release it. Without a running core the call has no effect and gives no notice.
    void deleteChatRoom();
    // Returns before any confirmation; the title of a group follows the room's subject, so it
    // should be read again on subjectChanged.
    void setSubject(const QString &subject);
    // A lifetime of 0 turns ephemeral messages off.
    void setEphemeralLifetime(int time);
    // 0 and -1 (the setting's "unset") keep the room's own not-read lifetime.
    void setEphemeralNotReadLifetime(int time);

    // --- Participants, by bare URI texts (exact match)
    void removeParticipant(const QString &address);
    // Flips the status instead of taking the wanted one, so the caller must know the present
    // status to predict the result. An unknown address changes nothing and is not reported.
    void toggleParticipantAdminStatus(const QString &address);
    // Brings the room's participants to the wanted set (addresses compared weakly).
    void setParticipantAddresses(const QList<QString> &addresses);

    // --- tavrel::ChatRoomListener
    void onIsComposingReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                               const std::shared_ptr<const tavrel::Address> &remoteAddress, bool isComposing) override;
    // The form for a single message; the next one carries a list. Each has its own signal, so a
    // receiver that wants messages from both has to connect to both.
    void onMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                           const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onMessagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                            const std::list<std::shared_ptr<tavrel::ChatMessage>> &chatMessages) override;
    // As with the messages, one event and several events arrive through separate callbacks. The
    // single form gives a const event log, the list form holds non-const ones.
    void onNewEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onNewEvents(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                     const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs) override;
    void onChatMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                               const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onChatMessagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs) override;
    void onChatMessageSending(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                              const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onChatMessageSent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                           const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onParticipantAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                            const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onParticipantRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                              const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onParticipantAdminStatusChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                         const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    // Carries the new state as an argument, so a receiver need not call getState, which could
    // already give a later one when the signal is queued.
    void onStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, tavrel::ChatRoom::State newState) override;
    void onSecurityEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                         const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onSubjectChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                          const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onUndecryptableMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                        const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onParticipantDeviceAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onParticipantDeviceRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                    const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    // Brings the device's state beside the event log, and both must reach the signal, as the state
    // is passed separately.
    void onParticipantDeviceStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                         const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                         tavrel::ParticipantDevice::State state) override;
    void onParticipantDeviceMediaAvailabilityChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                     const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onConferenceJoined(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                            const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onConferenceLeft(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                          const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onEphemeralEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                          const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    // The room's view of an event that ChatMessageModel also has for its single message. Here it
    // comes with the event log, there with the message.
    void onEphemeralMessageTimerStarted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                        const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onEphemeralMessageDeleted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::shared_ptr<const tavrel::EventLog> &eventLog) override;
    void onConferenceAddressGeneration(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) override;
    void onParticipantRegistrationSubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                        const std::shared_ptr<const tavrel::Address> &participantAddress) override;
    void onParticipantRegistrationUnsubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                          const std::shared_ptr<const tavrel::Address> &participantAddress) override;
    void onChatMessageShouldBeStored(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                     const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onChatMessageParticipantImdnStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                  const std::shared_ptr<tavrel::ChatMessage> &message,
                                                  const std::shared_ptr<const tavrel::ParticipantImdnState> &state) override;
    // Separate from messagesRead, although both concern reading: this one is the room's own
    // callback, passed on with the room.
    void onChatRoomRead(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) override;
    // Reactions are followed per message (ChatMessageModel): nothing here.
    void onNewMessageReaction(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<tavrel::ChatMessage> &message,
                              const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) override;

signals:
    // Has two sources: a call to markAsRead on this model, and the core's report that this room
    // was read, which covers reading started elsewhere. Receivers may get it more than once for
    // one reading.
    void messagesRead();
    void historyDeleted();
    void mutedChanged(bool muted);
    // Sent by setEphemeralLifetime right after ephemeralLifetimeChanged, on each call and not just
    // when the state flips: changing the lifetime from 60 to 120 sends true again.
    void ephemeralEnableChanged(bool enable);
    void ephemeralLifetimeChanged(int time);
    // Sent when setEphemeralNotReadLifetime really passes a value on. It stays silent for 0, for
    // -1 and for a room whose lifetime is 0, and setEphemeralLifetime does not send it although it
    // passes a not-read value too.
    void ephemeralNotReadLifetimeChanged(int time);
    // Sent at most once per setParticipantAddresses call, after all removals and additions, and
    // not at all when the room already matched. success is false when at least one addition was
    // refused.
    void participantAddressesChanged(std::shared_ptr<tavrel::ChatRoom> chatRoom, bool success);

    // From here on the signals mirror the listener callbacks and pass references. Qt copies the
    // arguments for a queued connection; a slot connected directly must copy a shared pointer
    // itself if it wants to keep it.
    void isComposingReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                             const std::shared_ptr<const tavrel::Address> &remoteAddress, bool isComposing);
    void messageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<tavrel::ChatMessage> &message);
    void messagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                          const std::list<std::shared_ptr<tavrel::ChatMessage>> &chatMessages);
    void newEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void newEvents(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs);
    void chatMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void chatMessagesReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                              const std::list<std::shared_ptr<tavrel::EventLog>> &eventLogs);
    void chatMessageSending(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void chatMessageSent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void participantAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void participantRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void participantAdminStatusChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                       const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void stateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, tavrel::ChatRoom::State newState);
    void securityEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void subjectChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void undecryptableMessageReceived(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                      const std::shared_ptr<tavrel::ChatMessage> &message);
    void participantDeviceAdded(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void participantDeviceRemoved(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void participantDeviceStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                       const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                       tavrel::ParticipantDevice::State state);
    void participantDeviceMediaAvailabilityChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                   const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void conferenceJoined(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void conferenceLeft(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void ephemeralEvent(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<const tavrel::EventLog> &eventLog);
    // Shares its name with a signal of ChatMessageModel but not its arguments, so a connection
    // must name the right class.
    void ephemeralMessageTimerStarted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                      const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void ephemeralMessageDeleted(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                 const std::shared_ptr<const tavrel::EventLog> &eventLog);
    // Gives the room alone, so a receiver that needs the generated address has to ask the room for
    // it.
    void conferenceAddressGeneration(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    void participantRegistrationSubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                      const std::shared_ptr<const tavrel::Address> &participantAddress);
    void participantRegistrationUnsubscriptionRequested(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                        const std::shared_ptr<const tavrel::Address> &participantAddress);
    void chatMessageShouldBeStored(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, const std::shared_ptr<tavrel::ChatMessage> &message);
    void chatMessageParticipantImdnStateChanged(const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                const std::shared_ptr<tavrel::ChatMessage> &message,
                                                const std::shared_ptr<const tavrel::ParticipantImdnState> &state);
    // Carries the room, in contrast to messagesRead, which has no argument and means the room of
    // the model that sent it.
    void chatRoomRead(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
};
