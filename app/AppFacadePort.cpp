/*
 * Passes requests on to the application object, ToolModel and the SDK core, and wraps accounts,
 * contacts and conversations in new handles for QML. Windows, the settings object and the call
 * list are reached through m_app, while lookups go to the models. Conversation lookups share one
 * path: stop if chat is off, find or make the room, then let chatValue() pair it with the
 * application's own conversation object. Work changes threads as queued calls, with postToSdk()
 * towards the SDK and the application object as the receiver on the way back.
 */
#include "AppFacadePort.h"

#include <QJSEngine>

#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountGui.h"
#include "core/call/CallFailureNotifier.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/chat/ChatMessageSender.h"
#include "core/history/CallHistoryGui.h"
#include "model/history/CallHistoryModel.h"
#include "sdk/ChatRoom.h"
#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "core/setting/SettingsCore.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "model/media/RecorderModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Address.h"
#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "tool/Utils.h"
#include "tool/thread/VariantObject.h"

#include <QQmlApplicationEngine>

using namespace Qt::StringLiterals;

namespace {

// The SDK core when it is On, else null: contacts are only searched in a running core.
std::shared_ptr<tavrel::Core> runningCore() {
    // Both the model and its core may be absent, early in the start for instance; callers see that
    // as the same null as a core that is not On.
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    return core && core->getGlobalState() == tavrel::GlobalState::On ? core : nullptr;
}

// The contact stored for the address, searched across every contact list; null when the core is
// not On, the application's list cannot be had, or the address cannot be interpreted.
std::shared_ptr<tavrel::Friend> storedFriend(const std::shared_ptr<tavrel::Core> &core,
                                             const std::shared_ptr<const tavrel::Address> &address) {
    // A null core or address is accepted, so callers can hand over the results of runningCore()
    // and interpretUrl() without testing them first.
    if (!core || !address || !ToolModel::getAppFriendList())
        return nullptr;
    return core->findFriend(address);
}

// Whether a contact event concerns the address: the contact's primary address weakly equals it.
bool friendMatches(const std::shared_ptr<tavrel::Friend> &contact, const QString &address) {
    // A removed, incomplete or unreadable party never matches: no contact, no primary address, or
    // text that cannot be interpreted all give false.
    if (!contact)
        return false;
    const auto own = contact->getAddress();
    if (!own)
        return false;
    const auto interpreted = ToolModel::interpretUrl(address);
    return interpreted && own->weakEqual(interpreted);
}

} // namespace

// The application object is held by reference and used without a test, so it must outlive this
// port.
AppFacadePort::AppFacadePort(App &app) : m_app(app) {}

bool AppFacadePort::coreStarted() const {
    return m_app.getCoreStarted();
}

QQmlEngine *AppFacadePort::engine() const {
    return m_app.getEngine();
}

QLocale AppFacadePort::locale() const {
    return m_app.getLocale();
}

QObject *AppFacadePort::getMainWindow() const {
    return m_app.getMainWindow();
}

QObject *AppFacadePort::getLastActiveWindow() const {
    return m_app.getLastActiveWindow();
}

void AppFacadePort::setLastActiveWindow(QObject *window) {
    m_app.setLastActiveWindow(window);
}

QObject *AppFacadePort::getOrCreateCallsWindow(QObject *call) {
    // A null call still makes a valid QVariant that holds a null pointer, which is not the same as
    // an empty QVariant to code that tests isValid().
    return m_app.getOrCreateCallsWindow(QVariant::fromValue<QObject *>(call));
}

QObject *AppFacadePort::existingCallsWindow() const {
    return m_app.getCallsWindow();
}

void AppFacadePort::closeCallsWindow() {
    m_app.closeCallsWindow();
}

bool AppFacadePort::keepCallsWindowInBackground() const {
    // Without settings the answer is false.
    const auto settings = m_app.getSettings();
    return settings && settings->getKeepCallViewInBackground();
}

// An empty optional means the settings are not there, which keeps that case apart from a stored
// choice of no encryption.
std::optional<TavrelEnums::MediaEncryption> AppFacadePort::defaultMediaEncryption() const {
    const auto settings = m_app.getSettings();
    if (!settings)
        return std::nullopt;
    // The setting is a map whose "id" entry carries the enum's number; a map without that entry
    // would read as 0.
    return TavrelEnums::MediaEncryption(settings->getMediaEncryption().value(u"id"_s).toInt());
}

void AppFacadePort::callFailed(const QString &address) {
    // The list and its notifier may each be missing, and the failure is then not reported here.
    if (const auto list = m_app.getCallList())
        if (CallFailureNotifier *notifier = list->failureNotifier())
            notifier->createCallFailed(address);
}

void AppFacadePort::playDtmf(char key, int durationMs) {
    // The core is looked up inside the step, so it is the one present when the step runs; key and
    // duration are copied into it because the arguments are gone by then.
    m_app.postModelSync([key, durationMs]() {
        const auto model = CoreModel::getInstance();
        if (const auto core = model ? model->getCore() : nullptr)
            core->playDtmf(key, durationMs);
    });
}

void AppFacadePort::followAccounts(VariantObject *lookUp) {
    // Without a model there is nothing to connect to, and the lookup is left without these
    // updates.
    if (const auto model = CoreModel::getInstance()) {
        lookUp->makeUpdate(model.get(), &CoreModel::accountAdded);
        lookUp->makeUpdate(model.get(), &CoreModel::accountRemoved);
    }
}

void AppFacadePort::followContacts(VariantObject *lookUp, const QString &address) {
    const auto model = CoreModel::getInstance();
    if (!model)
        return;
    // The address is captured as a copy, since the filter is used long after this call has
    // returned. It is interpreted again for each event, so no SDK object is kept in between.
    const auto accept = [address](const std::shared_ptr<tavrel::Friend> &contact) {
        return friendMatches(contact, address);
    };
    // All three signals matter for one address: a new contact can give it a name, an edit can
    // change that name, and a removal takes it away. The filter goes with each of them.
    lookUp->makeUpdate(model.get(), &CoreModel::friendCreated, accept);
    lookUp->makeUpdate(model.get(), &CoreModel::friendUpdated, accept);
    lookUp->makeUpdate(model.get(), &CoreModel::friendRemoved, accept);
}

bool AppFacadePort::filesEncrypted() const {
    // Without a settings model the files are reported as not encrypted.
    const auto settings = SettingsModel::getInstance();
    return settings && settings->getVfsEncrypted();
}

// Returns false when there is no core model, and the step is then dropped. True means only that
// the step is queued: it never runs inside this call, not even when called from the model's own
// thread, and it is discarded if the model is destroyed first.
bool AppFacadePort::postToSdk(std::function<void()> step) {
    const auto model = CoreModel::getInstance();
    if (!model)
        return false;
    QMetaObject::invokeMethod(model.get(), std::move(step), Qt::QueuedConnection);
    return true;
}

bool AppFacadePort::createCall(const QString &target, const QVariantMap &options,
                               const QString &prepareTransfertAddress, const QHash<QString, QString> &headers,
                               TavrelEnums::MediaEncryption mediaEncryption, QString *error, bool targetIsAddress) {
    return ToolModel::createCall(target, options, prepareTransfertAddress, headers,
                                 TavrelEnums::toTavrel(mediaEncryption), error, targetIsAddress);
}

bool AppFacadePort::createGroupCall(const QString &subject, const QStringList &participantAddresses,
                                    QString *error) {
    return ToolModel::createGroupCall(subject, participantAddresses, error);
}

QVariant AppFacadePort::displayName(const QString &address) {
    return ToolModel::getDisplayName(address);
}

bool AppFacadePort::isMe(const QString &address) {
    return ToolModel::isMe(address);
}

bool AppFacadePort::isLocal(const QString &address) {
    return ToolModel::isLocal(address);
}

bool AppFacadePort::haveAccount() {
    // Asks the core in whatever state it is, where the contact lookups want it On.
    const auto model = CoreModel::getInstance();
    const auto core = model ? model->getCore() : nullptr;
    return core && !core->getAccountList().empty();
}

// Text that cannot be interpreted comes back unchanged, so the result alone does not tell whether
// it is an address.
QString AppFacadePort::interpretUrl(const QString &uri) {
    const auto address = ToolModel::interpretUrl(uri);
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : uri;
}

QVariant AppFacadePort::localAccount(const QString &address) {
    const auto account = ToolModel::findAccount(address);
    if (!account)
        return QVariant();
    // Each call makes a new core object and handle for the account, so two answers for one address
    // are different objects.
    return VariantObject::ownedValue(new AccountGui(AccountCore::create(account)));
}

bool AppFacadePort::hasContact(const QString &address) {
    return ToolModel::findFriendByAddress(address) != nullptr;
}

QVariant AppFacadePort::contact(const QString &address) {
    // Tested before the search, so a core that is not On gives the same empty answer as an unknown
    // address.
    if (!runningCore())
        return QVariant();
    const auto contact = ToolModel::findFriendByAddress(address);
    if (!contact)
        return QVariant();
    return VariantObject::ownedValue(new FriendGui(FriendCore::create(contact, true, 0)));
}

// Three answers are kept apart: an empty QVariant when contacts cannot be searched yet, an empty
// text when no contact is found or it has no photo, and otherwise the photo.
QVariant AppFacadePort::contactAvatar(const QString &address) {
    const auto core = runningCore();
    // The list is tested here although storedFriend() tests it too, because its null would not
    // tell a missing list from a missing contact.
    if (!core || !ToolModel::getAppFriendList())
        return QVariant();
    const auto contact = storedFriend(core, ToolModel::interpretUrl(address));
    return contact ? Utils::coreStringToAppString(contact->getPhoto()) : QString();
}

QVariant AppFacadePort::contactSecurityLevel(const QString &address, bool forAddress) {
    const auto core = runningCore();
    const auto interpreted = core ? ToolModel::interpretUrl(address) : nullptr;
    const auto contact = storedFriend(core, interpreted);
    // This one test covers every failure, since storedFriend() gives null for a null core or
    // address. Past it, interpreted is known to be set.
    if (!contact)
        return QVariant();
    // A contact may have several addresses: forAddress asks for the level of this one, otherwise
    // the contact as a whole is rated.
    const auto level = forAddress ? contact->getSecurityLevelForAddress(interpreted) : contact->getSecurityLevel();
    return QVariant::fromValue(TavrelEnums::fromTavrel(level));
}

// --- Conversations (SDK thread)

namespace {
// The application's conversation object for the room, or a new one; as a new handle.
QVariant chatValue(App *app, const std::shared_ptr<tavrel::ChatRoom> &room, const char *missing) {
    // Callers may pass a lookup's result untested; no room gives an empty QVariant.
    if (!room)
        return QVariant();
    const auto list = app ? app->getChatList() : nullptr;
    // Matched by the room's identifier, so that handles for a listed room share one ChatCore. A
    // room not in the list gets a new ChatCore, which is not added to the list here; missing is
    // only the text logged for that case.
    QSharedPointer<ChatCore> chat = list ? list->findChatById(Utils::coreStringToAppString(room->getIdentifier())) : nullptr;
    if (!chat) {
        qWarning().noquote() << QString::fromLatin1(missing);
        chat = ChatCore::create(room);
    }
    return chat ? VariantObject::ownedValue(new ChatGui(chat)) : QVariant();
}

QString chatAddressUri(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}

// Chat is off by default: then no conversation is looked up or made, and none is stored.
bool chatOff() {
    // A missing settings model counts as chat being off.
    const auto settings = SettingsModel::getInstance();
    return !settings || settings->getDisableChatFeature();
}
} // namespace

QVariant AppFacadePort::chatForAddress(const QString &text) {
    if (chatOff())
        return QVariant();
    auto address = ToolModel::interpretUrl(text);
    if (!address)
        return QVariant();
    // Changes the address in place, so the lookup and a later creation work from the same form.
    // The lookup gets a clone, which leaves this object untouched for the creation.
    address->clean();
    if (const auto room = ToolModel::lookupChatForAddress(address->clone()))
        return chatValue(&m_app, room, "Utils::getChatForAddress : chat was not found in chat list, create one");
    qInfo().noquote() << u"[Utils] Did not find existing chat room, create one"_s;
    const auto room = ToolModel::createChatForAddress(address);
    if (!room) {
        qWarning().noquote() << u"[Utils] Failed to create 1-1 conversation with"_s << chatAddressUri(address) << "!";
        const QString uri = chatAddressUri(address);
        // The popup belongs to the GUI thread, so only the address text is handed over and no SDK
        // object.
        QMetaObject::invokeMethod(&m_app, [uri]() {
            const QString title = QCoreApplication::translate("Utils", "information_popup_error_title");
            QString text = QCoreApplication::translate("Utils", "information_popup_chatroom_creation_error_message");
            // translate() returns the identifier itself when no translation is found; comparing
            // with it brings in the English text, where %1 takes the address.
            if (text == u"information_popup_chatroom_creation_error_message"_s)
                text = u"Failed to create 1-1 conversation with %1 !"_s;
            Utils::showInformationPopup(title == u"information_popup_error_title"_s ? u"Error"_s : title, text.arg(uri), false,
                                        Utils::getOrCreateCallsWindow(nullptr));
        });
        return QVariant();
    }
    qInfo().noquote() << u"[Utils] Chatroom created with"_s << chatAddressUri(address);
    return chatValue(&m_app, room, "Utils::getChatForAddress : chat was not found in chat list, create one");
}

QVariant AppFacadePort::chatForCallLog(QObject *callLog) {
    if (chatOff())
        return QVariant();
    // The cast gives null for a null object or one of another type, and the chain then ends in an
    // empty answer.
    auto *gui = qobject_cast<CallHistoryGui *>(callLog);
    const auto model = gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
    if (!model)
        return QVariant();
    // Makes no SDK room itself: it wraps the one the call log's model returns, and none gives an
    // empty answer.
    return chatValue(&m_app, model->getChatRoom(), "Utils::getChatForCallLog : chat was not found in chat list, create one");
}

QVariant AppFacadePort::currentCallChat(QObject *call) {
    if (chatOff())
        return QVariant();
    auto *gui = qobject_cast<CallGui *>(call);
    const auto model = gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
    if (!model)
        return QVariant();
    auto room = ToolModel::lookupCurrentCallChat(model);
    // A room is made only for a call outside a conference. A conference without a room goes on to
    // the failure below.
    if (!room && !model->getConference()) {
        qInfo().noquote() << u"[Utils] Did not find existing chat room, create one"_s;
        room = ToolModel::createCurrentCallChat(model);
    }
    if (!room) {
        qWarning().noquote() << u"[Utils] Failed to create 1-1 conversation with"_s << chatAddressUri(model->getRemoteAddress()) << "!";
        return QVariant();
    }
    qInfo().noquote() << u"[Utils] Chatroom created with"_s << chatAddressUri(model->getRemoteAddress());
    return chatValue(&m_app, room, "Utils::getCurrentCallChat : chat was not found in chat list, create one");
}

QVariant AppFacadePort::createGroupChat(const QString &subject, const QStringList &participantAddresses) {
    if (chatOff())
        return QVariant();
    // Addresses that cannot be interpreted are logged and left out, and the group is made with the
    // rest: of three texts with one unreadable, two are invited.
    std::list<std::shared_ptr<tavrel::Address>> addresses;
    for (const QString &text : participantAddresses) {
        if (auto address = ToolModel::interpretUrl(text))
            addresses.push_back(address);
        else
            qWarning().noquote() << u"Could not interpret address"_s << text;
    }
    const auto room = ToolModel::createGroupChatRoom(subject, addresses);
    // Only a refusal known at this point counts as failure. A room still being created passes, and
    // its handle is returned before the creation has finished.
    if (!room || room->getState() == tavrel::ChatRoom::State::CreationFailed) {
        // Refused at once (no account, no conference server): the answer is false rather than
        // empty, so that the form waiting for it can tell "refused" from "not answered yet" and
        // say so where the user is. The room that never came to be is not kept.
        if (room) {
            const auto model = CoreModel::getInstance();
            if (const auto core = model ? model->getCore() : nullptr)
                core->deleteChatRoom(room);
        }
        return QVariant(false);
    }
    return chatValue(&m_app, room, "Utils::createGroupChat : chat was not found in chat list, create one");
}

// Goes from the calling thread to the SDK thread, which makes the conversation's account the
// default one if needed, and back to the GUI thread, where open runs. If the object is no
// conversation, or there is no model or account, open is never called.
void AppFacadePort::openChatOnItsAccount(QObject *chat, std::function<void(QObject *chat)> open) {
    auto *gui = qobject_cast<ChatGui *>(chat);
    // Shared ownership keeps the conversation alive through both hops, even if the handle passed
    // in is deleted meanwhile.
    const QSharedPointer<ChatCore> core = gui ? gui->getSharedCore() : nullptr;
    if (!core)
        return;
    const QString localAddress = core->getLocalAddress();
    // Only the address crosses: the conversation stays with the GUI thread, kept here, and open
    // gets a handle of its own to it there.
    App *app = &m_app;
    auto openOnGui = [app, open, core]() {
        QMetaObject::invokeMethod(
            app,
            [open, core]() {
                // The handle has no parent, so ownership goes to the JavaScript engine, which
                // deletes it once nothing there refers to it.
                auto *handle = new ChatGui(core);
                QJSEngine::setObjectOwnership(handle, QJSEngine::JavaScriptOwnership);
                open(handle);
            },
            Qt::QueuedConnection);
    };
    postToSdk([localAddress, openOnGui]() {
        const auto account = ToolModel::findAccount(localAddress);
        const auto model = CoreModel::getInstance();
        const auto sdkCore = model ? model->getCore() : nullptr;
        if (!account || !sdkCore) {
            qWarning().noquote() << u"[Utils] no account for the conversation to open, not opened"_s;
            return;
        }
        const auto current = sdkCore->getDefaultAccount();
        // With no default account at all, the conversation is opened without setting one.
        if (!current || current == account) {
            openOnGui();
            return;
        }
        // Opened once, when the change is reported: a later change of the default account
        // does not open it again.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(model.get(), &CoreModel::defaultAccountChanged, model.get(),
                                 [once, openOnGui](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                                     // The connection is shared through a pointer because the
                                     // handler has to name it before connect() has returned it. It
                                     // is cut before opening, so this handler opens the
                                     // conversation once.
                                     QObject::disconnect(*once);
                                     openOnGui();
                                 });
        // Comes after the connection, or a change reported from within this call would be missed
        // and the conversation would not open.
        sdkCore->setDefaultAccount(account);
    });
}

// Returns a step to run later and not the targets themselves. For an object that is no
// conversation, or has no model, the function is empty and must be tested before it is called.
std::function<MentionTargets()> AppFacadePort::mentionTargets(QObject *chat) {
    auto *gui = qobject_cast<ChatGui *>(chat);
    const auto model = gui && gui->getCore() ? gui->getCore()->getModel() : nullptr;
    if (!model)
        return nullptr;
    // The model is held by the step, so the room it reads lives while the step waits.
    return [model]() { return ToolModel::getMentionTargets(model->getMonitor()); };
}

void AppFacadePort::sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    ChatMessageSender::sendReplyMessage(message, chat, text, files);
}

void AppFacadePort::sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {
    ChatMessageSender::sendReplaceMessage(message, chat, text, files);
}

void AppFacadePort::forwardMessageTo(QObject *message, QObject *chat) {
    ChatMessageSender::forwardMessageTo(message, chat);
}

void AppFacadePort::sendVoiceRecordingMessage(QObject *recorder, QObject *chat) {
    ChatMessageSender::sendVoiceRecordingMessage(recorder, chat);
}

std::function<QVariant()> AppFacadePort::voiceRecordingMessageStep(QObject *recorder, QObject *chat) {
    return ChatMessageSender::voiceRecordingMessageStep(recorder, chat);
}

// The path is copied into the step. Without a core model the step is dropped and the file is not
// removed.
void AppFacadePort::discardVoiceRecording(const QString &path) {
    // In the SDK thread, behind the recorder's own requests: a close still queued runs first.
    postToSdk([path]() { RecorderModel::removeOwnRecording(path); });
}
