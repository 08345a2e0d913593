/*
 * Mirrors one chat room for the UI. The constructor reads the room in the SDK thread; create()
 * then calls setSelf() and moves the object to the GUI thread, where the setters change members
 * and signal real changes. Some signals lead to others: an unread count of zero asks for the room
 * to be marked as read, inserted events ask for the last message, and a new participant list
 * recomputes the secured flag. Handles for QML are made from the participant and file lists and
 * belong to the conversation. updateInfo() works in the SDK thread and posts its result back.
 */
#include "ChatCore.h"

#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/conference/ParticipantGui.h"
#include "model/chat/ChatModel.h"
#include "model/tool/ToolModel.h"

#include "sdk/Account.h"
#include "sdk/ChatRoom.h"
#include "sdk/Friend.h"
#include "sdk/Participant.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>
#include <algorithm>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatCore)

namespace {
using Caps = tavrel::ChatRoom::Capabilities;

// A null address gives an empty string, so callers can pass on whatever the room returns.
QString chatUriOnly(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

QSharedPointer<ChatCore> ChatCore::create(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    if (!chatRoom)
        return nullptr;
    QSharedPointer<ChatCore> core(new ChatCore(chatRoom), &QObject::deleteLater);
    // Needs the shared pointer, so it cannot be part of the constructor, and it runs before the
    // move, while the object is still in the SDK thread.
    core->setSelf(core);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

// Basic is tested first, as a room can have that capability together with OneToOne and is then
// named after its peer address. A one-to-one room without participants still returns true, with an
// empty title. When the result is false, title is left as it was.
bool ChatCore::titleOf(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, QString &title) {
    if (chatRoom->hasCapability(int(Caps::Basic))) {
        title = ToolModel::getDisplayName(chatRoom->getPeerAddress());
        return true;
    }
    if (chatRoom->hasCapability(int(Caps::OneToOne))) {
        const auto participants = chatRoom->getParticipants();
        title = participants.empty() || !participants.front() ? QString() : ToolModel::getDisplayName(participants.front()->getAddress());
        return true;
    }
    if (chatRoom->hasCapability(int(Caps::Conference))) {
        title = Utils::coreStringToAppString(chatRoom->getSubject());
        return true;
    }
    return false;
}

ChatCore::ChatCore(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    qDebug() << "[ChatCore] new" << this;
    Thread::mustBeInTavrelThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The constructor writes its members directly, so a room that starts with nothing unread sends
    // no request; only a later change to zero through the setter does.
    connect(this, &ChatCore::unreadMessagesCountChanged, this, [this](int count) {
        if (count == 0)
            emit lMarkAsRead();
    });
    connect(this, &ChatCore::eventsInserted, this, [this]() { emit lUpdateLastMessage(); });
    connect(this, &ChatCore::participantsChanged, this, [this]() { setIsSecured(computeSecuredStatus()); });
    // A conversation without a room (a stand-in of the participant lists) stays empty.
    if (!chatRoom)
        return;
    m_lastUpdatedTime = QDateTime::fromSecsSinceEpoch(qint64(chatRoom->getLastUpdateTime()));
    // A room without a peer address (a group whose server gave none) has an empty one.
    const auto peer = chatRoom->getPeerAddress();
    m_chatRoomAddress = chatUriOnly(peer);
    if (chatRoom->hasCapability(int(Caps::Basic))) {
        m_title = m_avatarUri = ToolModel::getDisplayName(peer);
        m_peerAddress = chatUriOnly(peer);
        m_isBasic = true;
    } else {
        // These are the other participants; the local user comes from getMe().
        const auto participants = chatRoom->getParticipants();
        if (chatRoom->hasCapability(int(Caps::OneToOne))) {
            if (!participants.empty() && participants.front()) {
                // The title needs a first participant, the peer address exactly one. With two
                // participants the title is the first one's name and the peer address stays empty.
                m_title = m_avatarUri = ToolModel::getDisplayName(participants.front()->getAddress());
                if (participants.size() == 1 && participants.front()->getAddress())
                    m_peerAddress = chatUriOnly(participants.front()->getAddress());
            }
        } else if (chatRoom->hasCapability(int(Caps::Conference))) {
            // A group has no single peer, so m_peerAddress stays empty here.
            m_title = m_avatarUri = Utils::coreStringToAppString(chatRoom->getSubject());
            m_isGroupChat = true;
            const auto me = chatRoom->getMe();
            m_meAdmin = me && me->isAdmin();
        }
    }
    m_unreadMessagesCount = chatRoom->getUnreadMessagesCount();
    m_chatModel = Utils::makeQObject_ptr<ChatModel>(chatRoom);
    m_chatModel->setSelf(m_chatModel);
    if (const auto last = chatRoom->getLastMessageInHistory())
        m_lastMessage = ChatMessageCore::create(last);
    m_identifier = Utils::coreStringToAppString(chatRoom->getIdentifier());
    m_state = TavrelEnums::fromTavrel(chatRoom->getState());
    m_isEncrypted = chatRoom->hasCapability(int(Caps::Encrypted));
    const auto account = ToolModel::findAccount(chatRoom->getLocalAddress());
    m_localAddress = chatUriOnly(chatRoom->getLocalAddress());
    const auto params = account ? account->getParams() : nullptr;
    // An account that requires encryption makes its unencrypted rooms read-only even if the room
    // itself allows writing. For an encrypted room, or with no account found, only the room's own
    // flag counts. m_isEncrypted has to be set before this line.
    m_isReadOnly = chatRoom->isReadOnly() || (!m_isEncrypted && params && params->getInstantMessagingEncryptionMandatory());
    m_ephemeralEnabled = chatRoom->ephemeralEnabled();
    m_ephemeralLifetime = m_ephemeralEnabled ? int(chatRoom->getEphemeralLifetime()) : 0;
    m_muted = chatRoom->getMuted();
    m_participants = buildParticipants(chatRoom);
    // Reads m_participants, so it has to follow buildParticipants().
    m_isSecured = computeSecuredStatus();
}

ChatCore::~ChatCore() {
    qDebug() << "[ChatCore] delete" << this;
    Thread::mustBeInMainThread(getClassName() + u"~"_s);
    // The link is null if setSelf() never ran. Both directions are cut under its lock, so that
    // neither object signals the other while this one goes away.
    if (m_chatModelConnection && m_chatModelConnection->tryLock()) {
        disconnect(m_chatModel.get(), nullptr, this, nullptr);
        disconnect(this, nullptr, m_chatModel.get(), nullptr);
        m_chatModelConnection->unlock();
    }
    // Null for a conversation made without a room. The signal is the model's own, so the
    // disconnections above do not stop it from reaching the model's other receivers.
    if (m_chatModel)
        emit m_chatModel->removeListener();
}

QString ChatCore::getParticipantAddress() const {
    // The lock covers the copy into the return value, since the other thread may be replacing the
    // string.
    QMutexLocker locker(&m_peerAddressLock);
    return m_peerAddress;
}

QString ChatCore::getLastMessageText() const {
    return m_lastMessage ? m_lastMessage->getText() : QString();
}

ChatMessageGui *ChatCore::getLastMessage() const {
    // Makes a new handle at each read, around the same message core; null while there is no last
    // message.
    return m_lastMessage ? new ChatMessageGui(m_lastMessage) : nullptr;
}

TavrelEnums::ChatMessageState ChatCore::getLastMessageState() const {
    return m_lastMessage ? m_lastMessage->getMessageState() : TavrelEnums::ChatMessageState::StateIdle;
}

QVariantList ChatCore::getParticipantsGui() const {
    // The handles are made at the first read and reused afterwards: with three participants and no
    // handles yet, 0 differs from 3 and three are made; the next read finds three live ones and
    // keeps them. A null entry means a handle was deleted elsewhere, and then the whole set is
    // remade.
    const bool stale = m_participantsGui.size() != m_participants.size() ||
                       std::any_of(m_participantsGui.cbegin(), m_participantsGui.cend(), [](const auto &gui) { return gui.isNull(); });
    if (stale) {
        // Deleted later, not at once, because QML may still be using a handle during this read.
        for (const auto &gui : std::as_const(m_participantsGui))
            if (gui)
                gui->deleteLater();
        m_participantsGui.clear();
        for (const auto &participant : m_participants) {
            auto *gui = new ParticipantGui(participant);
            // The conversation is the handle's parent and frees it, so the QML engine must not
            // collect it as well.
            QJSEngine::setObjectOwnership(gui, QJSEngine::CppOwnership);
            gui->setParent(const_cast<ChatCore *>(this));
            m_participantsGui << gui;
        }
    }
    QVariantList list;
    for (const auto &gui : std::as_const(m_participantsGui))
        list << QVariant::fromValue(gui.data());
    return list;
}

// Same order as m_participants. The local user's address is in it too, as buildParticipants() adds
// that participant.
QStringList ChatCore::getParticipantsAddresses() const {
    QStringList list;
    for (const auto &participant : m_participants)
        list << participant->getSipAddress();
    return list;
}

// The signal comes with its arguments as the last macro parameter, as some signals carry the new
// value and others nothing. The member is assigned before the signal, so handlers that call the
// getter see the new value. For example, setUnreadMessagesCount(0) after 3 signals once and so
// asks for mark-as-read; a second call with 0 does nothing.
#define CHAT_SETTER(Setter, Member, Type, ...)                                                                         \
    void ChatCore::Setter(Type value) {                                                                                \
        if (Member == value)                                                                                           \
            return;                                                                                                    \
        Member = value;                                                                                                \
        emit __VA_ARGS__;                                                                                              \
    }
CHAT_SETTER(setTitle, m_title, const QString &, titleChanged(value))
CHAT_SETTER(setAvatarUri, m_avatarUri, const QString &, avatarUriChanged())
CHAT_SETTER(setLastUpdatedTime, m_lastUpdatedTime, const QDateTime &, lastUpdatedTimeChanged(value))
CHAT_SETTER(setChatRoomState, m_state, TavrelEnums::ChatRoomState, chatRoomStateChanged())
CHAT_SETTER(setIsReadOnly, m_isReadOnly, bool, readOnlyChanged())
CHAT_SETTER(setUnreadMessagesCount, m_unreadMessagesCount, int, unreadMessagesCountChanged(value))
CHAT_SETTER(setComposingName, m_composingName, const QString &, composingUserChanged())
CHAT_SETTER(setComposingAddress, m_composingAddress, const QString &, composingUserChanged())
CHAT_SETTER(setMeAdmin, m_meAdmin, bool, meAdminChanged())
CHAT_SETTER(setIsSecured, m_isSecured, bool, isSecuredChanged())
CHAT_SETTER(setSendingText, m_sendingText, const QString &, sendingTextChanged(value))
#undef CHAT_SETTER

void ChatCore::setLastMessage(const QSharedPointer<ChatMessageCore> &message) {
    // Compares pointers, not contents: the same message again is no change, and its state changes
    // are announced through the connection made below.
    if (message == m_lastMessage)
        return;
    // The old message may live on in other holders; without this its state changes would still be
    // announced as the last message's.
    if (m_lastMessage)
        disconnect(m_lastMessage.data(), &ChatMessageCore::messageStateChanged, this, nullptr);
    m_lastMessage = message;
    if (m_lastMessage)
        connect(m_lastMessage.data(), &ChatMessageCore::messageStateChanged, this, &ChatCore::lastMessageChanged);
    emit lastMessageChanged();
}

void ChatCore::setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants) {
    Thread::mustBeInMainThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    m_participants = participants;
    // The handles of the list before go with it.
    for (const auto &gui : std::as_const(m_participantsGui))
        if (gui)
            gui->deleteLater();
    // Cleared even when the new list is as long as the old one: getParticipantsGui() compares
    // sizes only and would otherwise go on returning handles of the former participants.
    m_participantsGui.clear();
    // Emitted once both lists are in their new state, because the handler set up in the
    // constructor computes the secured flag from m_participants.
    emit participantsChanged();
}

void ChatCore::resetFileList(const QList<QSharedPointer<ChatMessageContentCore>> &files) {
    m_fileList = files;
    for (const auto &gui : std::as_const(m_fileListGui))
        if (gui)
            gui->deleteLater();
    m_fileListGui.clear();
    // A null content stays in m_fileList but gets no handle, so positions in the two lists can
    // differ: three files with one null give two handles.
    for (const auto &content : files) {
        if (!content)
            continue;
        auto *gui = new ChatMessageContentGui(content);
        QJSEngine::setObjectOwnership(gui, QJSEngine::CppOwnership);
        gui->setParent(this);
        m_fileListGui << gui;
    }
    emit fileListChanged();
}

QVariantList ChatCore::getFileListGui() const {
    QVariantList list;
    // Handles are not remade here, unlike those of the participants; one that was deleted
    // elsewhere is left out until the next resetFileList().
    for (const auto &gui : std::as_const(m_fileListGui))
        if (gui)
            list << QVariant::fromValue(gui.data());
    return list;
}

QList<QSharedPointer<ParticipantCore>> ChatCore::buildParticipants(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) const {
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    QList<QSharedPointer<ParticipantCore>> list;
    // A participant for which no core could be made is left out, so the list can be shorter than
    // the room's.
    for (const auto &participant : chatRoom->getParticipants())
        if (auto core = ParticipantCore::create(participant))
            list << core;
    if (const auto me = chatRoom->getMe())
        if (auto core = ParticipantCore::create(me)) {
            // The room's own participant is the local user whatever the account's contact
            // address says; set before the core is handed on.
            core->setIsMe(true);
            list << core;
        }
    return list;
}

bool ChatCore::computeSecuredStatus() const {
    // Secured: every participant, ourselves included, end-to-end encrypted and verified (the
    // level each participant took from its contact); nobody in the room is not secured.
    if (m_participants.isEmpty())
        return false;
    // The check for an empty list above is needed, as all_of() is true for an empty range. One
    // participant below the top level is enough to fail: two verified and one merely encrypted
    // give false. A null entry fails too.
    return std::all_of(m_participants.cbegin(), m_participants.cend(), [](const QSharedPointer<ParticipantCore> &participant) {
        return participant && participant->getSecurityLevel() == TavrelEnums::SecurityLevel::EndToEndEncryptedAndVerified;
    });
}

void ChatCore::updateInfo(const std::shared_ptr<tavrel::Friend> &contact, bool removed) {
    Q_UNUSED(removed)
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    // Read through the getter for its lock, as this runs outside the GUI thread.
    const auto address = ToolModel::interpretUrl(getParticipantAddress());
    if (!address || !contact)
        return;
    const auto addresses = contact->getAddresses();
    // One matching address is enough, as a contact may have several.
    if (std::none_of(addresses.begin(), addresses.end(), [&address](const auto &a) { return a && a->weakEqual(address); }))
        return;
    const auto room = m_chatModel ? m_chatModel->getMonitor() : nullptr;
    if (!room)
        return;
    QString title;
    // titleOf() would succeed here with an empty title and wipe the name shown, so the present one
    // is kept.
    if (room->hasCapability(int(Caps::OneToOne)) && !room->hasCapability(int(Caps::Basic)) && room->getParticipants().empty())
        return;
    if (!room || !titleOf(room, title))
        return;
    // The room is read here, in the SDK thread, and only the finished string crosses to the GUI
    // thread.
    if (m_chatModelConnection)
        m_chatModelConnection->invokeToCore([this, title]() {
            // Title and avatar text are kept equal, as in the constructor; an unchanged name
            // causes no signal.
            setTitle(title);
            setAvatarUri(title);
        });
}
