// The application object makes the desktop notifier and its notification-service client.
#include "App.h"
#include "AppNotifier.h"

#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/setting/SettingsCore.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "model/account/AccountModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/CallLog.h"
#include "tool/Utils.h"
#include "tool/notification/NotificationBackend.h"
#include "tool/thread/Thread.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

// Turns a ringing call into the data its notification needs. An empty optional means no
// notification: either the called account has notifications off, or no CallCore could be made. A
// call whose To address matches no known account skips the account check and is prepared as usual.
std::optional<INotifierPort::IncomingCall>
AppNotifierPort::prepareIncomingCall(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(u"[Notifier] prepareIncomingCall"_s);
    if (const auto account = ToolModel::findAccount(call->getToAddress())) {
        AccountModel model(account);
        if (!model.getNotificationsAllowed()) {
            qInfo().noquote() << u"[Notifier] Notifications have been disabled for this account - not creating a "
                                 u"notification for incoming call"_s;
            if (model.forwardToVoiceMailInDndPresence()) {
                qInfo().noquote() << u"[Notifier] Transferring call to voicemail"_s;
                // The transfer needs a voicemail address that parses. Without one the call is left
                // as it is, and the empty result below still suppresses the notification.
                if (const auto address = ToolModel::interpretUrl(model.getVoicemailAddress()))
                    call->transferTo(address);
            }
            return std::nullopt;
        }
    }
    const QSharedPointer<CallCore> core = CallCore::create(call);
    if (!core)
        return std::nullopt;
    IncomingCall prepared;
    const auto log = call->getCallLog();
    // A call without a log, or whose log has no conference info, takes the else branch and is
    // named by its remote party.
    if (const auto meeting = log ? log->getConferenceInfo() : nullptr) {
        // A meeting is named by its subject, which is no number to mask.
        prepared.displayName = Utils::coreStringToAppString(meeting->getSubject());
        prepared.isConferenceSubject = true;
    } else {
        prepared.displayName = core->getRemoteName();
        prepared.remoteNumber = core->getRemoteNumber();
    }
    // The closure holds a shared reference to the core, so the core lives at least as long as the
    // prepared data. The CallGui is built only when the closure runs, not on the SDK thread here.
    prepared.makeCallHandle = [core]() -> QObject * { return new CallGui(core); };
    return prepared;
}

void AppNotifierPort::postToGui(std::function<void()> step) {
    // Queued even when the caller is already on the application object's thread, so the step never
    // runs inside this call. It is dropped if m_app is destroyed first.
    QMetaObject::invokeMethod(m_app, std::move(step), Qt::QueuedConnection);
}

bool AppNotifierPort::privacyMode() const {
    const auto settings = m_app->getSettings();
    // Missing settings count as privacy on, the cautious answer; dndEnabled() below falls back to
    // off instead.
    return !settings || settings->getPrivacyMode();
}

bool AppNotifierPort::dndEnabled() const {
    const auto settings = m_app->getSettings();
    return settings && settings->dndEnabled();
}

// The order of the checks decides the answer. An unknown receiver gives Allowed before the sender
// is looked at, and FromSelf wins over the receiver's own setting: a message from the default
// account to a second local account with notifications off yields FromSelf, not NotificationsOff.
INotifierPort::MessageRule AppNotifierPort::messageRule(const std::shared_ptr<tavrel::ChatMessage> &message) {
    const auto receiver = ToolModel::findAccount(message->getToAddress());
    if (!receiver)
        return MessageRule::Allowed;
    const auto owner = CoreModel::getInstance();
    const auto core = owner ? owner->getCore() : nullptr;
    const auto sender = ToolModel::findAccount(message->getFromAddress());
    // Sent from another device of the default account.
    if (sender && core && sender == core->getDefaultAccount())
        return MessageRule::FromSelf;
    AccountModel model(receiver);
    return model.getNotificationsAllowed() ? MessageRule::Allowed : MessageRule::NotificationsOff;
}

bool AppNotifierPort::displayNotificationContent() {
    const auto settings = SettingsModel::getInstance();
    // Without a settings model the content stays hidden.
    return settings && settings->getDisplayNotificationContent();
}

QString AppNotifierPort::senderName(const std::shared_ptr<tavrel::ChatMessage> &message) {
    return ToolModel::getDisplayName(message->getFromAddress());
}

QString AppNotifierPort::invitationText(const std::shared_ptr<tavrel::Content> &content) {
    return ToolModel::getMessageFromContent(content);
}

void AppNotifierPort::playMessageSound() {
    const auto settings = SettingsModel::getInstance();
    // Do-not-disturb is read from the settings model here, not through dndEnabled(), which asks
    // the GUI-side settings object.
    if (!settings || settings->dndEnabled())
        return;
    const auto owner = CoreModel::getInstance();
    const auto core = owner ? owner->getCore() : nullptr;
    if (!core)
        return;
    const QString path = settings->getChatNotificationSoundPath();
    // Zero is the success result; a failure is only logged, and the caller is not told.
    if (core->playLocal(Utils::appStringToCoreString(path)) != 0)
        qWarning().noquote() << u"[Notifier] the chat message sound could not be played"_s;
}

bool AppNotifierPort::chatOnScreen(const std::shared_ptr<tavrel::ChatRoom> &room) {
    // The conversation views name the one they show while their window is active (the calls
    // tab's in the main window, the call's in the call window).
    const ChatGui *current = m_app->getCurrentChat();
    const QWindow *focus = QGuiApplication::focusWindow();
    // The null test on focus matters: without it, having no focused window would match a main or
    // calls window that does not exist.
    const bool ours = focus && (focus == m_app->getMainWindow() || focus == m_app->getCallsWindow());
    // The tests run left to right, so each pointer is checked before the comparison of identifiers
    // dereferences it.
    return current && current->getCore() && ours && focus->isActive() && room &&
           current->getCore()->getIdentifier() == QString::fromStdString(room->getIdentifier());
}

INotifierPort::Conversation AppNotifierPort::conversation(const std::shared_ptr<tavrel::ChatRoom> &room) {
    Thread::mustBeInTavrelThread(u"[Notifier] conversation"_s);
    const auto list = m_app->getChatList();
    // The list's own ChatCore is preferred, so that the notification shares the object the views
    // use; a new one is made only when the lookup fails.
    QSharedPointer<ChatCore> chat = list ? list->findChatById(QString::fromStdString(room->getIdentifier())) : nullptr;
    if (!chat) {
        qWarning().noquote() << u"[Notifier] chat was not found in chat list, create one"_s;
        chat = ChatCore::create(room);
    }
    Conversation conversation;
    const auto peer = room->getPeerAddress();
    // A provisional address taken from the room's peer; describe replaces it with the chat's own
    // address when there is a chat.
    conversation.address = peer ? QString::fromStdString(peer->asStringUriOnly()) : QString();
    // Constant for the conversation's life: safe to read here.
    conversation.isGroupChat = chat && chat->isGroupChat();
    // Both closures share ownership of the chat, so it outlives this call. Each run makes a new
    // ChatGui, or gives null when no chat could be made.
    conversation.makeChatHandle = [chat]() -> QObject * { return chat ? new ChatGui(chat) : nullptr; };
    // The title (the contact's name, else the party as presented) and the avatar are the
    // conversation's, read where it lives.
    conversation.describe = [chat](Conversation &shown) {
        if (!chat)
            return;
        shown.title = chat->getTitle();
        shown.avatarUri = chat->getAvatarUri();
        shown.address = chat->getChatRoomAddress();
    };
    return conversation;
}

void App::createNotifier() {
    // Does nothing if a notifier is already set or the engine does not exist yet, so repeated
    // calls are harmless.
    if (getNotifier() || !m_engine)
        return;
    // The port is made before the notifier, which receives it as a raw pointer while
    // m_notifierPort keeps the ownership.
    m_notifierPort = std::make_unique<AppNotifierPort>(this);
    m_notificationBackend = new NotificationBackend(QDBusConnection::sessionBus(), this);
    auto *notifier = new Notifier(m_engine, m_notifierPort.get(), m_notificationBackend);
    if (!notifier->scenesValid()) {
        // At start-up only: without its popups the program cannot announce calls.
        delete notifier;
        QCoreApplication::exit(-1);
        return;
    }
    // Published only after its scenes proved valid, so other code never obtains the notifier
    // deleted above.
    setNotifier(notifier);
    // The notifier goes with the engine; the SDK thread then finds none.
    connect(notifier, &QObject::destroyed, this, [this] { setNotifier(nullptr); });
}
