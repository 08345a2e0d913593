// What the desktop notifier needs of the layers above it: the SDK-thread preparation of an
// incoming call and the GUI-side settings; the application supplies it. Threads as named.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel {
class Call;
class ChatMessage;
class ChatRoom;
class Content;
}

class INotifierPort {
public:
    virtual ~INotifierPort() = default;

    // What a popup or a desktop notification shows of a ringing call.
    struct IncomingCall {
        QString displayName;
        QString remoteNumber;
        // displayName holds a conference subject, never masked.
        bool isConferenceSubject = false;
        // GUI thread: a new handle on the call (a CallGui), owned by the caller.
        std::function<QObject *()> makeCallHandle;
    };

    // SDK thread. The call's announcement, or none when the called account's notifications are
    // off (the account's own rule, such as a transfer to voicemail, has then been applied).
    virtual std::optional<IncomingCall> prepareIncomingCall(const std::shared_ptr<tavrel::Call> &call) = 0;

    // What the receiving account says of a message's notification.
    enum class MessageRule { Allowed, FromSelf, NotificationsOff };
    // SDK thread. The rule of the account the message was sent to (Allowed when none matches).
    virtual MessageRule messageRule(const std::shared_ptr<tavrel::ChatMessage> &message) = 0;
    // SDK thread. The user shows the content of a single message in its notification.
    virtual bool displayNotificationContent() = 0;
    // SDK thread. The display name of the message's sender.
    virtual QString senderName(const std::shared_ptr<tavrel::ChatMessage> &message) = 0;
    // SDK thread. The label of a meeting invitation (an iCalendar content).
    virtual QString invitationText(const std::shared_ptr<tavrel::Content> &content) = 0;
    // SDK thread. Plays the chat message sound unless do-not-disturb is on (nothing without
    // settings).
    virtual void playMessageSound() = 0;

    // What a message popup shows of its conversation.
    struct Conversation {
        QString title;
        QString address;
        QString avatarUri;
        bool isGroupChat = false;
        // GUI thread: a new handle on the conversation (a ChatGui), owned by the caller.
        std::function<QObject *()> makeChatHandle;
        // GUI thread: fills title, address and avatarUri from the conversation as it is shown
        // then (its title follows the contacts, which the GUI thread changes); none: as given.
        std::function<void(Conversation &)> describe;
    };
    // GUI thread. True when the room is the conversation shown in an active window of the
    // application.
    virtual bool chatOnScreen(const std::shared_ptr<tavrel::ChatRoom> &room) = 0;
    // SDK thread. The room's conversation from the application's list, made when missing: made
    // here, as every conversation object is, so that its models live in the SDK thread and are
    // deleted there, whichever thread lets the conversation go.
    virtual Conversation conversation(const std::shared_ptr<tavrel::ChatRoom> &room) = 0;
    // Any thread. Runs the step later on the GUI thread.
    virtual void postToGui(std::function<void()> step) = 0;
    // GUI thread. The privacy mode (true without settings: names are then masked).
    virtual bool privacyMode() const = 0;
    // GUI thread. Do-not-disturb (false without settings).
    virtual bool dndEnabled() const = 0;
};
