// The core owner's other events passed on: audio devices, log upload, chat, presence, friend lists; SDK thread.
#include "CoreModel.h"

#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"

#include "model/core/IApplicationPort.h"
#include "tool/notification/Notifier.h"

using namespace Qt::StringLiterals;

// --- Event fan-out ------------------------------------------------------------------------

void CoreModel::onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &core) {
    emit audioDevicesListUpdated(core);
}

// Like the callbacks around it, a plain pass from the SDK's listener to a Qt signal: nothing is
// stored and the arguments go out as they came in.
void CoreModel::onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &core,
                                     const std::shared_ptr<tavrel::AudioDevice> &device) {
    emit audioDeviceChanged(core, device);
}

void CoreModel::onEcCalibrationResult(const std::shared_ptr<tavrel::Core> &core, int status, int delayMs) {
    emit ecCalibrationResult(core, status, delayMs);
}

void CoreModel::onLogCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                                  tavrel::LogCollectionUploadState state, const std::string &info) {
    emit logCollectionUploadStateChanged(core, state, info);
}

void CoreModel::onLogCollectionUploadProgressIndication(const std::shared_ptr<tavrel::Core> &core, size_t offset,
                                                        size_t total) {
    emit logCollectionUploadProgressIndication(core, offset, total);
}

// Passed on even while chat is off, as are the room state, conference and composing events below;
// in this file only messages and reactions are held back by chatFeatureDisabled().
void CoreModel::onChatRoomRead(const std::shared_ptr<tavrel::Core> &core,
                               const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit chatRoomRead(core, chatRoom);
}

void CoreModel::onChatRoomStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                       const std::shared_ptr<tavrel::ChatRoom> &chatRoom, tavrel::ChatRoom::State state) {
    emit chatRoomStateChanged(core, chatRoom, state);
}

void CoreModel::onConferenceInfoReceived(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<const tavrel::ConferenceInfo> &conferenceInfo) {
    emit conferenceInfoReceived(core, conferenceInfo);
}

void CoreModel::onIsComposingReceived(const std::shared_ptr<tavrel::Core> &core,
                                      const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit isComposingReceived(core, chatRoom);
}

// The settings model decides once it exists; until then the configuration is read directly. The
// core passed in is preferred and m_core serves only when that is null, so the answer does not
// depend on m_core being set already.
bool CoreModel::chatFeatureDisabled(const std::shared_ptr<tavrel::Core> &core) const {
    if (const auto settings = SettingsModel::getInstance())
        return settings->getDisableChatFeature();
    // Before the settings model exists: the same key with the same default (chat off).
    const auto config = core ? core->getConfig() : (m_core ? m_core->getConfig() : nullptr);
    // Anything but an explicit 0 means off: a missing key reads as 1 and gives true, a stored 0
    // gives false, and without a configuration the answer is true.
    return !config || config->getInt(SettingsModel::UiSection, "disable_chat_feature", 1) != 0;
}

// Decides like chatFeatureDisabled(), with its own key: settings model first, then the
// configuration, and off when neither gives an answer. applyChatFeature() combines the two to let
// invitations through without chat.
bool CoreModel::meetingsFeatureDisabled(const std::shared_ptr<tavrel::Core> &core) const {
    if (const auto settings = SettingsModel::getInstance())
        return settings->getDisableMeetingsFeature();
    const auto config = core ? core->getConfig() : (m_core ? m_core->getConfig() : nullptr);
    return !config || config->getInt(SettingsModel::UiSection, "disable_meetings_feature", 1) != 0;
}

// True only for a local account that is registered at this moment: an address with no account, or
// an account in any state other than Ok, gives false and its messages are not announced.
bool CoreModel::messageAccountRegistered(const std::shared_ptr<const tavrel::Address> &to) const {
    const auto account = ToolModel::findAccount(to);
    return account && account->getState() == tavrel::RegistrationState::Ok;
}

// Announces a single message once it has passed three filters: chat on, recipient account
// registered, message incoming. The order of the signals is fixed here: the unread change first,
// then the desktop notification, then the message itself.
void CoreModel::onMessageReceived(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<tavrel::ChatMessage> &message) {
    if (chatFeatureDisabled(core))
        return;
    // The null test comes first because the recipient is read from the message; a null message
    // ends with the same log line as an unregistered account.
    if (!message || !messageAccountRegistered(message->getToAddress())) {
        qInfo().noquote() << log().arg(u"Account not registered, do not display message notification."_s);
        return;
    }
    // The user's own messages also arrive here and end without a signal or a notification.
    if (message->isOutgoing())
        return;
    emit unreadNotificationsChanged();
    // Without a registered application, or before its UI has made a notifier, the notification is
    // skipped and the signal below still goes out.
    if (IApplicationPort *application = IApplicationPort::instance()) {
        if (Notifier *notifier = application->getNotifier())
            notifier->notifyReceivedMessages(chatRoom, {message});
    }
    emit messageReceived(core, chatRoom, message);
}

// The batch form of onMessageReceived(). Outgoing and null entries are taken out first, so
// listeners get incoming messages only: a batch of one incoming, one outgoing and one null entry
// is passed on as a list of one. Here the signals go out before the notifier is called.
void CoreModel::onMessagesReceived(const std::shared_ptr<tavrel::Core> &core,
                                   const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) {
    if (chatFeatureDisabled(core))
        return;
    std::list<std::shared_ptr<tavrel::ChatMessage>> incoming;
    for (const auto &message : messages) {
        if (message && !message->isOutgoing())
            incoming.push_back(message);
    }
    if (!incoming.empty()) {
        // The first incoming message stands for the whole batch: its recipient decides whether all
        // are announced or none. Leaving here also skips the notifier.
        if (!messageAccountRegistered(incoming.front()->getToAddress())) {
            qInfo().noquote() << log().arg(u"Account not registered, do not display messages notification."_s);
            return;
        }
        emit unreadNotificationsChanged();
        emit messagesReceived(core, chatRoom, incoming);
    }
    // Also reached when the batch held nothing incoming; the notifier is then handed an empty
    // list.
    if (IApplicationPort *application = IApplicationPort::instance()) {
        if (Notifier *notifier = application->getNotifier())
            notifier->notifyReceivedMessages(chatRoom, incoming);
    }
}

// Held back only by the chat switch. Unlike a message, a reaction is not tested for a registered
// account and raises neither the unread signal nor a desktop notification; onReactionRemoved()
// behaves the same way.
void CoreModel::onNewMessageReaction(const std::shared_ptr<tavrel::Core> &core,
                                     const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                     const std::shared_ptr<tavrel::ChatMessage> &message,
                                     const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) {
    if (!chatFeatureDisabled(core))
        emit newMessageReaction(core, chatRoom, message, reaction);
}

void CoreModel::onReactionRemoved(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<tavrel::ChatMessage> &message,
                                  const std::shared_ptr<const tavrel::Address> &address) {
    if (!chatFeatureDisabled(core))
        emit reactionRemoved(core, chatRoom, message, address);
}

void CoreModel::onNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<tavrel::Core> &core,
                                                    const std::shared_ptr<tavrel::Friend> &contact,
                                                    const std::string &uriOrTel,
                                                    const std::shared_ptr<const tavrel::PresenceModel> &presenceModel) {
    emit notifyPresenceReceivedForUriOrTel(core, contact, uriOrTel, presenceModel);
}

void CoreModel::onNotifyPresenceReceived(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<tavrel::Friend> &contact) {
    emit notifyPresenceReceived(core, contact);
}

void CoreModel::onQrcodeFound(const std::shared_ptr<tavrel::Core> &core, const std::string &result) {
    emit qrcodeFound(core, result);
}

// Both texts are read as UTF-8 and leave as QString, so receivers of this signal need no SDK
// types.
void CoreModel::onHistoryMovedAside(const std::shared_ptr<tavrel::Core> &, const std::string &label,
                                    const std::string &aside) {
    emit historyMovedAside(QString::fromStdString(label), QString::fromStdString(aside));
}

// The timers hold the core and the list; this object is their context, so a pending one is
// dropped with it and each fires in the SDK thread.
void CoreModel::onFriendListCreated(const std::shared_ptr<tavrel::Core> &core,
                                    const std::shared_ptr<tavrel::FriendList> &friendList) {
    // The contacts are read when the timer fires, not when it is set, so those added to the list
    // during the delay are announced too. The list goes out before its contacts.
    QTimer::singleShot(FriendListDelayMs, this, [this, core, friendList] {
        emit friendListCreated(core, friendList);
        // A null list still produces the list signal, but no contact signals.
        if (friendList) {
            for (const auto &contact : friendList->getFriends())
                emit friendCreated(contact);
        }
    });
}

void CoreModel::onFriendListRemoved(const std::shared_ptr<tavrel::Core> &core,
                                    const std::shared_ptr<tavrel::FriendList> &friendList) {
    // The captured pointer keeps the removed list alive until the timer fires, so its contacts can
    // still be read and reported one by one after the list.
    QTimer::singleShot(FriendListDelayMs, this, [this, core, friendList] {
        emit friendListRemoved(core, friendList);
        if (friendList) {
            for (const auto &contact : friendList->getFriends())
                emit friendRemoved(contact);
        }
    });
}
