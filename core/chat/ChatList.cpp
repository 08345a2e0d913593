/*
 * Keeps the GUI's conversation rows in step with the default account's rooms. A reload filters the
 * rooms and builds their cores in the SDK thread, then swaps all rows in the GUI thread; between
 * reloads, offer lets in one room at a time after a message, a reaction or a creation. The rows
 * belong to the GUI thread, so the SDK thread works from two locked copies: the filter text and a
 * snapshot of the rows. One reload runs at a time, guarded by m_isUpdating. A list must come from
 * create, since the wiring needs its shared pointer.
 */
#include "ChatList.h"

#include "core/IGuiApplicationPort.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/chat/ChatGui.h"
#include "model/core/CoreModel.h"

#include "sdk/Account.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatList)

QSharedPointer<ChatList> ChatList::create() {
    // deleteLater as the deleter lets the last reference be dropped in any thread: the destructor
    // then runs from the event loop of the list's own thread, as its check demands.
    QSharedPointer<ChatList> list(new ChatList(), &QObject::deleteLater);
    list->setSelf(list);
    return list;
}

ChatList::ChatList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(u"ChatList"_s);
    // Without this, the QML engine could take ownership of a list returned to it and collect it
    // while C++ still holds it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Every change of the rows, whoever makes it, republishes what findChatById reads.
    connect(this, &QAbstractItemModel::rowsInserted, this, &ChatList::publishSnapshot);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ChatList::publishSnapshot);
    connect(this, &QAbstractItemModel::modelReset, this, &ChatList::publishSnapshot);
}

ChatList::~ChatList() {
    Thread::mustBeInMainThread(u"~ChatList"_s);
    // The base's own reset at its destruction must not reach this half-destroyed list.
    disconnect(this, nullptr, this, nullptr);
    // Both directions between the list and the core model are cut only while the connection's lock
    // is held; if it cannot be taken, this step is skipped rather than waited for.
    if (m_modelConnection && m_modelConnection->tryLock()) {
        if (const auto coreModel = CoreModel::getInstance()) {
            disconnect(coreModel.get(), nullptr, this, nullptr);
            disconnect(this, nullptr, coreModel.get(), nullptr);
        }
        m_modelConnection->unlock();
    }
}

// The rows are copied before the lock is taken, so a search in the other thread waits only for the
// assignment.
void ChatList::publishSnapshot() {
    const auto rows = getSharedList<ChatCore>();
    QMutexLocker locker(&m_snapshotLock);
    m_snapshot = rows;
}

// Returns a copy because the filter is written in the GUI thread and read in the SDK thread.
QString ChatList::filterCopy() const {
    QMutexLocker locker(&m_filterLock);
    return m_filter;
}

// Wires the list to its own requests and to the core model, then asks for the first load. Without
// a core model the SDK signals are not connected.
void ChatList::setSelf(const QSharedPointer<ChatList> &self) {
    const auto coreModel = CoreModel::getInstance();
    m_modelConnection = SafeConnection<ChatList, CoreModel>::create(self, coreModel);
    // With a direct connection, reload runs inside the emit, before the code that asked goes on.
    connect(this, &ChatList::lUpdate, this, &ChatList::reload, Qt::DirectConnection);
    connect(this, &ChatList::filterChanged, this, [this](QString filter) {
        {
            // The new text is stored before lUpdate, because the reload reads it back through
            // filterCopy. The inner scope releases the lock before anything else is called.
            QMutexLocker locker(&m_filterLock);
            m_filter = filter;
        }
        emit lUpdate();
    });
    if (coreModel) {
        auto link = m_modelConnection;
        link->connectFromModel(&CoreModel::defaultAccountChanged,
                               [this, link](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                                   link->invokeToCore([this]() { emit lUpdate(); });
                               });
        link->connectFromModel(&CoreModel::messageReceived,
                               [this](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                      const std::shared_ptr<tavrel::ChatMessage> &) { offer(core, room, false); });
        link->connectFromModel(&CoreModel::messagesReceived,
                               [this](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                      const std::list<std::shared_ptr<tavrel::ChatMessage>> &) { offer(core, room, false); });
        // A sent message is offered with announce set, so writing in a room that has no row yet
        // also emits chatAdded; received messages and reactions add the row quietly.
        link->connectFromModel(&CoreModel::messageSent,
                               [this](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                      const std::shared_ptr<const tavrel::EventLog> &) { offer(core, room, true); });
        link->connectFromModel(&CoreModel::newMessageReaction,
                               [this](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                      const std::shared_ptr<tavrel::ChatMessage> &,
                                      const std::shared_ptr<const tavrel::ChatMessageReaction> &) { offer(core, room, false); });
        link->connectFromModel(&CoreModel::chatRoomStateChanged,
                               [this](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                      tavrel::ChatRoom::State state) {
                                   // A room is offered only once it is fully created. It is
                                   // announced only if it is the one the core model holds as
                                   // lastCreatedChatRoom, so a room created from elsewhere just
                                   // appears.
                                   if (state != tavrel::ChatRoom::State::Created)
                                       return;
                                   const auto coreModel = CoreModel::getInstance();
                                   offer(core, room, coreModel && coreModel->lastCreatedChatRoom == room);
                               });
    }
    emit lUpdate();
}

// Replaces all rows: sets the updating flag, collects the rooms in the SDK thread, then ends in
// apply, or in clear when there is no default account. Each of these ends the update, which lets a
// deferred reload start.
void ChatList::reload() {
    if (m_isUpdating) {
        // Any number of asks during a reload make one more, once this one is applied.
        connect(this, &ListProxy::isUpdatingChanged, this, [this]() {
            if (m_isUpdating)
                return;
            disconnect(this, &ListProxy::isUpdatingChanged, this, nullptr);
            emit lUpdate();
        });
        return;
    }
    m_isUpdating = true;
    emit isUpdatingChanged();
    auto link = m_modelConnection;
    const bool posted = link && link->invokeToModel([this, link]() {
        Thread::mustBeInTavrelThread(u"ChatList"_s);
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        const auto account = core ? core->getDefaultAccount() : nullptr;
        if (!account) {
            link->invokeToCore([this]() { clear(); });
            return;
        }
        QList<QSharedPointer<ChatCore>> chats;
        // The filter is read when the work runs, not when it was asked for, so a text typed in
        // between is already taken into account.
        for (const auto &room : account->filterChatRooms(Utils::appStringToCoreString(filterCopy()))) {
            const auto state = room->getState();
            std::string subject = room->getSubject();
            const char *kind = "group";
            // The subject and kind serve the log lines only. A room with no subject is logged as
            // 1-1 under its peer address, or as EMPTY if it has none.
            if (subject.empty()) {
                kind = "1-1";
                subject = room->getPeerAddress() ? room->getPeerAddress()->asStringUriOnly() : "EMPTY";
            }
            using State = tavrel::ChatRoom::State;
            // Rooms not yet usable or on their way out get no row. One that reaches Created later
            // comes in through chatRoomStateChanged.
            if (state == State::Instantiated || state == State::CreationPending || state == State::CreationFailed ||
                state == State::TerminationPending) {
                qWarning().noquote() << log().arg(u"Chatroom %1 is in state %2, ignore it."_s.arg(QString::fromStdString(subject))
                                                      .arg(int(state)));
                continue;
            }
            qInfo().noquote() << log().arg(u"Add %1 chatroom to list : %2"_s.arg(QLatin1String(kind), QString::fromStdString(subject)));
            chats << createChatCore(room);
        }
        link->invokeToCore([this, chats]() { apply(chats); });
    });
    // A reload that cannot be posted (the list or the core owner is going) would leave the list
    // updating for good and defer every later ask: it ends here.
    if (!posted)
        endUpdating();
}

void ChatList::endUpdating() {
    if (!m_isUpdating)
        return;
    // Cleared before the signal, because a deferred reload tests the flag in its slot and would
    // otherwise keep waiting.
    m_isUpdating = false;
    emit isUpdatingChanged();
}

// The old cores are disconnected first, so one that is still held elsewhere no longer refreshes or
// removes rows here. endResetModel publishes the new snapshot before endUpdating lets the next
// reload begin.
void ChatList::apply(const QList<QSharedPointer<ChatCore>> &chats) {
    Thread::mustBeInMainThread(u"ChatList"_s);
    for (const auto &chat : getSharedList<ChatCore>())
        disconnectItem(chat);
    beginResetModel();
    m_list.clear();
    for (const auto &chat : chats) {
        connectItem(chat);
        m_list << chat.objectCast<QObject>();
    }
    endResetModel();
    endUpdating();
}

void ChatList::clear() {
    for (const auto &chat : getSharedList<ChatCore>())
        disconnectItem(chat);
    beginResetModel();
    m_list.clear();
    endResetModel();
    endUpdating();
}

QSharedPointer<ChatCore> ChatList::createChatCore(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    return ChatCore::create(chatRoom);
}

// Decides in the SDK thread whether a room deserves a row: it must belong to the default account,
// not be a conference, match the filter and not be listed yet. Only then is a core built and
// posted to the GUI thread.
void ChatList::offer(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom, bool announce) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    const auto account = core ? core->getDefaultAccount() : nullptr;
    if (!account || !chatRoom)
        return;
    if (chatRoom->getAccount() != account) {
        qInfo() << log().arg(u"Chat room to add does not refer to current account, return"_s);
        return;
    }
    if (chatRoom->getConferenceInfo()) {
        qWarning().noquote() << log().arg(u"Chatroom to add is a conference, return"_s);
        return;
    }
    // The filter is not re-implemented here: the account filters its rooms again and the offered
    // one is looked up by identifier. With a filter that keeps rooms A and B, an offer of C ends
    // here.
    const auto matching = account->filterChatRooms(Utils::appStringToCoreString(filterCopy()));
    if (std::none_of(matching.begin(), matching.end(),
                     [&chatRoom](const auto &room) { return room->getIdentifier() == chatRoom->getIdentifier(); })) {
        qInfo().noquote() << log().arg(u"Chat room to add does not match the current filter, return"_s);
        return;
    }
    // Reads the snapshot, not the rows, as this is the SDK thread. It spares building a core for a
    // listed room, which is the usual case for an incoming message.
    if (findChatById(Utils::coreStringToAppString(chatRoom->getIdentifier())))
        return;
    const auto chat = ChatCore::create(chatRoom);
    if (m_modelConnection)
        m_modelConnection->invokeToCore([this, chat, announce]() { addChatInList(chat, announce); });
}

// Appends one row in the GUI thread and returns whether it did. A null core, an empty identifier
// or a room already listed gives false.
bool ChatList::addChatInList(QSharedPointer<ChatCore> chatCore, bool announce) {
    Thread::mustBeInMainThread(log().arg(QString::fromLatin1(Q_FUNC_INFO)));
    if (!chatCore || chatCore->getIdentifier().isEmpty()) {
        qWarning() << "ChatRoom with invalid identifier cannot be added to the list, return";
        return false;
    }
    // Checked again because two offers of the same room can both pass the first test before either
    // is inserted; the second one stops here.
    if (findChatById(chatCore->getIdentifier()))
        return false;
    connectItem(chatCore);
    qInfo().noquote() << u"Add ChatRoom"_s << chatCore->getTitle();
    // The new row goes last: with three rows, it is inserted as row 3, and both bounds are 3.
    const int row = int(m_list.size());
    beginInsertRows(QModelIndex(), row, row);
    m_list << chatCore.objectCast<QObject>();
    endInsertRows();
    if (announce) {
        // lastCreatedChatRoom is read in the SDK thread, so it is also reset there. Once reset, it
        // no longer causes an announcement.
        if (m_modelConnection)
            m_modelConnection->invokeToModel([]() {
                if (const auto coreModel = CoreModel::getInstance())
                    coreModel->lastCreatedChatRoom.reset();
            });
        emit chatAdded(chatCore);
    }
    return true;
}

// Waits for the next turn of the event loop, then looks the row up again, since the chat may have
// moved or gone meanwhile. The empty role list tells views that all roles may have changed.
void ChatList::scheduleRefresh(const QSharedPointer<ChatCore> &chat) {
    QTimer::singleShot(0, this, [this, chat]() {
        int row = -1;
        if (!get(chat.data(), &row) || row < 0)
            return;
        const QModelIndex changed = index(row, 0);
        if (changed.isValid())
            emit dataChanged(changed, changed, {});
    });
}

// Makes the row follow its core: a deleted conversation leaves the list, and a change of time,
// last message or unread count refreshes the row. disconnectItem must undo every connection made
// here.
void ChatList::connectItem(const QSharedPointer<ChatCore> &chat) {
    if (!chat)
        return;
    ChatCore *core = chat.data();
    connect(core, &ChatCore::deleted, this, [this, core]() {
        // The refresh signals are cut before the removal, so a core that lives on elsewhere cannot
        // ask for a row it no longer has.
        disconnect(core, &ChatCore::unreadMessagesCountChanged, this, nullptr);
        disconnect(core, &ChatCore::lastUpdatedTimeChanged, this, nullptr);
        disconnect(core, &ChatCore::lastMessageChanged, this, nullptr);
        ListProxy::remove(core);
    }, Qt::SingleShotConnection);
    // The slot is stored in the core's own connections, so a strong pointer in it would keep the
    // core alive for as long as it is connected, that is, by itself.
    QWeakPointer<ChatCore> weak = chat;
    auto refresh = [this, weak]() {
        if (const auto strong = weak.toStrongRef())
            scheduleRefresh(strong);
    };
    connect(core, &ChatCore::lastUpdatedTimeChanged, this, refresh);
    connect(core, &ChatCore::lastMessageChanged, this, refresh);
    connect(core, &ChatCore::unreadMessagesCountChanged, this, [refresh]() {
        refresh();
        auto *port = IGuiApplicationPort::instance();
        const auto accounts = port ? port->getOrCreateAccountList() : nullptr;
        const auto account = accounts ? accounts->getDefaultAccountCore() : nullptr;
        // The account's notifications are refreshed only while it is registered; any missing link
        // on the way from the port to the account skips this step but not the row's refresh.
        if (account && account->getRegistrationState() == TavrelEnums::RegistrationState::Ok)
            emit account->lRefreshNotifications();
    });
}

void ChatList::disconnectItem(const QSharedPointer<ChatCore> &chat) {
    if (!chat)
        return;
    disconnect(chat.data(), &ChatCore::deleted, this, nullptr);
    disconnect(chat.data(), &ChatCore::unreadMessagesCountChanged, this, nullptr);
    disconnect(chat.data(), &ChatCore::lastUpdatedTimeChanged, this, nullptr);
    disconnect(chat.data(), &ChatCore::lastMessageChanged, this, nullptr);
}

// Works from either thread, as it searches the locked snapshot. The returned shared pointer keeps
// the chat alive even if its row is removed right after.
QSharedPointer<ChatCore> ChatList::findChatById(const QString &identifier) const {
    if (identifier.isEmpty())
        return nullptr;
    QMutexLocker locker(&m_snapshotLock);
    for (const auto &chat : m_snapshot)
        if (chat && chat->getIdentifier() == identifier)
            return chat;
    return nullptr;
}

// Compares identifiers, not pointers: after a reload the rows hold new cores, and a handle made
// before it still finds its conversation. It reads the live rows, so it belongs to the GUI thread.
// Returns -1 if not found.
int ChatList::findChatIndex(ChatGui *chatGui) const {
    if (!chatGui || !chatGui->getCore())
        return -1;
    const QString identifier = chatGui->getCore()->getIdentifier();
    const auto rows = getSharedList<ChatCore>();
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row] && rows[row]->getIdentifier() == identifier)
            return row;
    return -1;
}

QVariant ChatList::data(const QModelIndex &index, int role) const {
    // Role 0 is Qt::DisplayRole, the only one answered.
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.model() != this || index.row() >= m_list.size())
        return QVariant();
    const auto chat = m_list[index.row()].objectCast<ChatCore>();
    // Each call makes a new handle over the shared core and gives it to m_handles to keep.
    return chat ? QVariant::fromValue(m_handles.keep(new ChatGui(chat))) : QVariant();
}
