// The conversation's wiring: the UI's requests posted to its chat model, the model's answers
// and the room's events posted back (SDK thread → GUI thread).
#include "ChatCore.h"

#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageGui.h"
#include "model/chat/ChatMessageModel.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"
#include "sdk/Participant.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
using Caps = tavrel::ChatRoom::Capabilities;

// Qt's tr() hands the id back unchanged when no translation is loaded, so equality with the id
// means "not found". With no entry for info_toast_deleted_title, the popup shows "Deleted" rather
// than the raw id.
QString chatText(const char *id, const char *english) {
    const QString translated = ChatCore::tr(id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

// A room that gives no "me" participant counts as not admin. It asks SDK objects, so it is called
// from the model's handlers, before anything is posted to the GUI thread.
bool adminOf(const std::shared_ptr<tavrel::ChatRoom> &room) {
    const auto me = room->getMe();
    return me && me->isAdmin();
}
} // namespace

// Marks the conversation read at once if the last active window has the focus, otherwise on that
// window's next activation. Without a link to the model or a window, nothing is marked and nothing
// is remembered for later.
void ChatCore::markAsReadWhenActive() {
    if (!m_chatModelConnection)
        return;
    auto *window = qobject_cast<QWindow *>(Utils::getLastActiveWindow());
    if (!window)
        return;
    auto link = m_chatModelConnection;
    const auto model = m_chatModel.get();
    // The link and the model pointer are captured by value because this may run long after the
    // method has returned, from the window's signal. The work itself is posted to the model.
    auto mark = [link, model]() { link->invokeToModel([model]() { model->markAsRead(); }); };
    if (window->isActive()) {
        mark();
        return;
    }
    // Read only once the user can see the window: several asks while it is away end in one.
    disconnect(window, &QWindow::activeChanged, this, nullptr);
    // activeChanged fires on losing the focus as well as on gaining it, hence the test inside. The
    // window is also the context of the earlier disconnect, which drops this core's waiting slot
    // only and leaves those of other conversations in place.
    connect(window, &QWindow::activeChanged, this, [this, window, mark]() {
        if (!window->isActive())
            return;
        // Makes the wait one-shot: without it, every later return to the window would mark the
        // conversation read again.
        disconnect(window, &QWindow::activeChanged, this, nullptr);
        mark();
    });
}

// Connects this core to its chat model, then to the contacts of the core model. It needs the
// shared pointer that owns the core, so it can only run once that pointer exists, and it does
// nothing without a chat model. Requests run in the order GUI signal, toModel, SDK call; answers
// in the order model signal, toCore, setter.
void ChatCore::setSelf(const QSharedPointer<ChatCore> &self) {
    if (!m_chatModel)
        return;
    m_chatModelConnection = ModelLink::create(self, m_chatModel);
    auto link = m_chatModelConnection;
    ChatModel *model = m_chatModel.get();
    const auto room = m_chatModel->getMonitor();
    // The work is copied into the posted call, so whatever it captures must be held by value: the
    // GUI slot that asked has returned by the time it runs.
    auto toModel = [link, model](auto &&work) { link->invokeToModel([model, work]() { work(model); }); };
    auto toCore = [link](std::function<void()> work) { link->invokeToCore(std::move(work)); };
    // Compares pointers, not identifiers, and a null room is never ours.
    auto isOurs = [room](const std::shared_ptr<tavrel::ChatRoom> &other) { return other && other == room; };

    link->connectFromCore(&ChatCore::lDeleteHistory, [toModel]() { toModel([](ChatModel *m) { m->deleteHistory(); }); });
    // The handle is resolved to its message model here, before posting, because the QML engine may
    // have deleted the handle by the time the SDK thread runs the work. A handle, core or model
    // that is null ends the request silently.
    link->connectFromCore(&ChatCore::lDeleteMessage, [toModel](ChatMessageGui *gui) {
        const auto message = gui ? gui->getSharedCore() : nullptr;
        const auto messageModel = message ? message->getModel() : nullptr;
        if (!messageModel)
            return;
        toModel([messageModel](ChatModel *m) { m->deleteMessage(messageModel->getMonitor()); });
    });
    link->connectFromCore(&ChatCore::lLeave, [toModel]() { toModel([](ChatModel *m) { m->leave(); }); });
    // The events are cleared on the model's report and not on lDeleteHistory, so the view keeps
    // its rows until the deletion has been reported.
    link->connectFromModel(&ChatModel::historyDeleted, [this, toCore]() {
        toCore([this]() {
            emit eventListCleared();
            Utils::showInformationPopup(chatText("info_toast_deleted_title", "Deleted"),
                                        chatText("info_toast_deleted_message_history", "Message history has been deleted"), true);
        });
    });
    // A round trip: the count is read in the SDK thread and only the resulting number travels
    // back, so the setter and its signals stay in the GUI thread.
    link->connectFromCore(&ChatCore::lUpdateUnreadCount, [this, toModel, toCore]() {
        toModel([this, toCore](ChatModel *m) {
            const int count = m->getUnreadMessagesCount();
            toCore([this, count]() { setUnreadMessagesCount(count); });
        });
    });
    link->connectFromCore(&ChatCore::lUpdateLastUpdatedTime, [this, toModel, toCore]() {
        toModel([this, toCore](ChatModel *m) {
            const QDateTime time = m->getLastUpdateTime();
            toCore([this, time]() { setLastUpdatedTime(time); });
        });
    });
    link->connectFromCore(&ChatCore::lDelete, [toModel]() { toModel([](ChatModel *m) { m->deleteChatRoom(); }); });

    // --- Events of the room
    link->connectFromModel(&ChatModel::stateChanged, [this, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                   tavrel::ChatRoom::State newState) {
        const auto state = TavrelEnums::fromTavrel(newState);
        const bool readOnly = chatRoom->isReadOnly();
        if (newState == tavrel::ChatRoom::State::Deleted)
            emit deleted();
        toCore([this, state, readOnly]() {
            setChatRoomState(state);
            setIsReadOnly(readOnly);
        });
    });
    // Everything is read from the room first and then posted in two parts: the title, avatar and
    // conferenceJoined for a one-to-one room, then participants and admin right for every room.
    link->connectFromModel(&ChatModel::conferenceJoined, [this, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                       const std::shared_ptr<const tavrel::EventLog> &) {
        const auto participants = buildParticipants(chatRoom);
        if (chatRoom->hasCapability(int(Caps::OneToOne))) {
            const auto remote = chatRoom->getParticipants();
            // An empty list or a null first participant gives an empty name, which then becomes
            // both the title and the avatar's source.
            const QString name = remote.empty() || !remote.front() ? QString() : ToolModel::getDisplayName(remote.front()->getAddress());
            // The peer address is stored only when there is exactly one remote participant with an
            // address; with none or several, the previous value stays.
            if (remote.size() == 1 && remote.front() && remote.front()->getAddress()) {
                // This write happens in the SDK thread while the member belongs to a GUI object,
                // hence the lock around it.
                QMutexLocker locker(&m_peerAddressLock);
                m_peerAddress = Utils::coreStringToAppString(remote.front()->getAddress()->asStringUriOnly());
            }
            toCore([this, name]() {
                setTitle(name);
                setAvatarUri(name);
                emit conferenceJoined();
            });
        }
        const bool admin = adminOf(chatRoom);
        toCore([this, participants, admin]() {
            setParticipants(participants);
            setMeAdmin(admin);
        });
    });
    // An event of a kind that isEventHandled refuses adds no row but still refreshes the last
    // updated time, since that request is posted after the test. An event of another room, or a
    // null one, does neither.
    link->connectFromModel(&ChatModel::newEvent, [this, isOurs, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                        const std::shared_ptr<const tavrel::EventLog> &eventLog) {
        if (!isOurs(chatRoom) || !eventLog)
            return;
        if (EventLogCore::isEventHandled(eventLog, chatRoom)) {
            qDebug().noquote() << log().arg(u"EVENT LOG RECEIVED IN CHATROOM"_s) << this << m_chatModel->getTitle();
            const auto event = EventLogCore::create(eventLog, chatRoom);
            toCore([this, event]() { emit eventsInserted({event}); });
        }
        // Emitted from the GUI thread, this goes through the lUpdateLastUpdatedTime wiring above
        // and so comes back to the SDK thread to read the time.
        toCore([this]() { emit lUpdateLastUpdatedTime(); });
    });
    // Takes a whole batch of received events. The cores are built here, next to the SDK objects
    // they wrap, and handed over finished.
    link->connectFromModel(&ChatModel::chatMessagesReceived, [this, isOurs, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                                    const std::list<std::shared_ptr<tavrel::EventLog>> &events) {
        if (!m_chatModel) {
            qWarning().noquote() << log().arg(u"Chat model is null !"_s);
            return;
        }
        if (!m_chatModelConnection) {
            qWarning().noquote() << log().arg(u"Connection between Core and Model is null !"_s);
            return;
        }
        if (!isOurs(chatRoom))
            return;
        qInfo().noquote() << log().arg(u"Chat message received in chatroom"_s) << this;
        QList<QSharedPointer<EventLogCore>> list;
        for (const auto &event : events) {
            // A null entry is skipped without losing the rest: three events with the second one
            // null give a list of two.
            if (!event) {
                qWarning().noquote() << log().arg(u"Event log is null, continue"_s);
                continue;
            }
            list << EventLogCore::create(event, chatRoom);
        }
        // One batch, one insertion and one refresh of each count.
        toCore([this, list]() {
            emit eventsInserted(list);
            emit lUpdateUnreadCount();
            emit lUpdateLastUpdatedTime();
        });
    });
    // Passes the sending on to the core model, whose messageSent signal makes the conversation
    // list offer this room as a row. No event is inserted here, because sendMessage below already
    // does that and the message would show twice.
    link->connectFromModel(&ChatModel::chatMessageSent, [this, isOurs](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                       const std::shared_ptr<const tavrel::EventLog> &eventLog) {
        if (!m_chatModel || !m_chatModelConnection || !isOurs(chatRoom))
            return;
        qInfo().noquote() << log().arg(u"Chat message sent in chatroom"_s) << this;
        if (!eventLog) {
            qWarning().noquote() << log().arg(u"message sent : event log is null"_s);
            return;
        }
        if (const auto coreModel = CoreModel::getInstance())
            emit coreModel->messageSent(coreModel->getCore(), chatRoom, eventLog);
    });
    link->connectFromCore(&ChatCore::lMarkAsRead, [this]() { markAsReadWhenActive(); });
    // The handler already runs on the model's side, so it reads the count directly instead of
    // going through lUpdateUnreadCount and its extra round trip.
    link->connectFromModel(&ChatModel::messagesRead, [this, model, toCore]() {
        const int count = model->getUnreadMessagesCount();
        toCore([this, count]() { setUnreadMessagesCount(count); });
    });
    link->connectFromCore(&ChatCore::lUpdateLastMessage, [this, toModel, toCore]() {
        // m_lastMessage is a GUI-side member, so its model is picked up before posting; the
        // comparison with the room's last message then happens in the SDK thread.
        const auto current = m_lastMessage ? m_lastMessage->getModel() : nullptr;
        toModel([this, current, toCore](ChatModel *m) {
            const auto last = m->getLastChatMessage();
            // Nothing is posted when the room has no message or the last one is already shown, so
            // an unchanged message does not get a second core.
            if (!last || (current && current->getMonitor() == last))
                return;
            const auto core = ChatMessageCore::create(last);
            toCore([this, core]() { setLastMessage(core); });
        });
    });
    // The path shared by both kinds of sending: make builds the message in the SDK thread, where
    // it is sent and its event wrapped, and the finished event is inserted in the GUI thread.
    auto sendMessage = [this, toModel, toCore](std::function<std::shared_ptr<tavrel::ChatMessage>(ChatModel *)> make) {
        toModel([this, make, toCore](ChatModel *m) {
            const auto message = make(m);
            message->send();
            // The event log is asked for after send(). Without one, the message has still been
            // sent; only its row is not added here.
            const auto event = message->getEventLog();
            if (!event) {
                qWarning().noquote() << log().arg(u"associated event log is null, do not add"_s);
                return;
            }
            const auto core = EventLogCore::create(event, m->getMonitor());
            toCore([this, core]() { emit eventsInserted({core}); });
        });
    };
    link->connectFromCore(&ChatCore::lSendTextMessage, [sendMessage](QString text) {
        if (Utils::isEmptyMessage(text))
            return;
        sendMessage([text](ChatModel *m) { return m->createTextMessageFromText(text); });
    });
    // The attachments' models are gathered before posting, as the handles belong to the GUI side.
    // A list entry that is not a content handle, or whose core or model is null, is left out.
    link->connectFromCore(&ChatCore::lSendMessage, [sendMessage](QString text, QVariantList files) {
        QList<std::shared_ptr<ChatMessageContentModel>> contents;
        for (const auto &file : files)
            if (auto *gui = file.value<ChatMessageContentGui *>(); gui && gui->getCore() && gui->getCore()->getContentModel())
                contents << gui->getCore()->getContentModel();
        // Either part is enough: a blank text with one file is sent, a blank text with no usable
        // file is dropped.
        if (Utils::isEmptyMessage(text) && contents.isEmpty())
            return;
        sendMessage([text, contents](ChatModel *m) { return m->createMessage(text, contents); });
    });
    link->connectFromCore(&ChatCore::lCompose, [toModel]() { toModel([](ChatModel *m) { m->compose(); }); });
    link->connectFromModel(&ChatModel::isComposingReceived,
                           [isOurs, toCore, this](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                  const std::shared_ptr<const tavrel::Address> &remote, bool composing) {
                               if (!isOurs(chatRoom))
                                   return;
                               // An empty name means that nobody is composing. When composing ends
                               // the name is cleared, while the address still says whose notice it
                               // was; a null remote leaves the address empty.
                               const QString name = composing ? ToolModel::getDisplayName(remote) : QString();
                               const QString address = remote ? Utils::coreStringToAppString(remote->asStringUriOnly()) : QString();
                               toCore([this, name, address]() {
                                   setComposingName(name);
                                   setComposingAddress(address);
                               });
                           });
    // The request does not touch m_muted. The member changes only when the model answers with
    // mutedChanged, so the UI shows what the room reports.
    link->connectFromCore(&ChatCore::lSetMuted, [toModel](bool muted) { toModel([muted](ChatModel *m) { m->setMuted(muted); }); });
    link->connectFromModel(&ChatModel::mutedChanged, [this, toCore](bool muted) {
        toCore([this, muted]() {
            // An answer equal to the current value emits nothing, so a repeated report does not
            // re-evaluate the bindings. The two ephemeral handlers below keep the same rule.
            if (m_muted == muted)
                return;
            m_muted = muted;
            emit mutedChanged();
        });
    });
    link->connectFromModel(&ChatModel::ephemeralEnableChanged, [this, toCore](bool enable) {
        toCore([this, enable]() {
            if (m_ephemeralEnabled == enable)
                return;
            m_ephemeralEnabled = enable;
            emit ephemeralEnabledChanged();
        });
    });
    link->connectFromCore(&ChatCore::lSetEphemeralLifetime,
                          [toModel](int time) { toModel([time](ChatModel *m) { m->setEphemeralLifetime(time); }); });
    link->connectFromModel(&ChatModel::ephemeralLifetimeChanged, [this, toCore](int time) {
        toCore([this, time]() {
            if (m_ephemeralLifetime == time)
                return;
            m_ephemeralLifetime = time;
            emit ephemeralLifetimeChanged();
        });
    });
    link->connectFromCore(&ChatCore::lSetSubject,
                          [toModel](QString subject) { toModel([subject](ChatModel *m) { m->setSubject(subject); }); });
    // The title is worked out again from the room rather than taken from the event.
    link->connectFromModel(&ChatModel::subjectChanged, [this, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                                                     const std::shared_ptr<const tavrel::EventLog> &) {
        QString title;
        const bool basic = chatRoom->hasCapability(int(Caps::Basic));
        titleOf(chatRoom, title);
        toCore([this, basic, title]() {
            // The flag only goes one way here: a room that is no longer basic clears it, and
            // nothing in this handler sets it again.
            if (!basic)
                m_isBasic = false;
            setTitle(title);
        });
    });
    // Rebuilds the whole participant list for each change instead of patching it. The admin right
    // is read each time but applied only if withAdmin is true, so adding or removing somebody
    // leaves the current value alone.
    auto participantsMoved = [this, toCore](const std::shared_ptr<tavrel::ChatRoom> &chatRoom, bool withAdmin) {
        const auto participants = buildParticipants(chatRoom);
        const bool admin = adminOf(chatRoom);
        toCore([this, participants, admin, withAdmin]() {
            setParticipants(participants);
            if (withAdmin)
                setMeAdmin(admin);
        });
    };
    link->connectFromModel(&ChatModel::participantAdded,
                           [participantsMoved](const std::shared_ptr<tavrel::ChatRoom> &r, const std::shared_ptr<const tavrel::EventLog> &) {
                               participantsMoved(r, false);
                           });
    link->connectFromModel(&ChatModel::participantRemoved,
                           [participantsMoved](const std::shared_ptr<tavrel::ChatRoom> &r, const std::shared_ptr<const tavrel::EventLog> &) {
                               participantsMoved(r, false);
                           });
    link->connectFromModel(&ChatModel::participantAdminStatusChanged,
                           [participantsMoved](const std::shared_ptr<tavrel::ChatRoom> &r, const std::shared_ptr<const tavrel::EventLog> &) {
                               participantsMoved(r, true);
                           });
    // Only the outcome is passed on; the participant list itself is refreshed by the added and
    // removed handlers above.
    link->connectFromModel(&ChatModel::participantAddressesChanged, [this, toCore](std::shared_ptr<tavrel::ChatRoom>, bool success) {
        toCore([this, success]() { emit participantAddressesChanged(success); });
    });
    link->connectFromCore(&ChatCore::lRemoveParticipant,
                          [toModel](QString address) { toModel([address](ChatModel *m) { m->removeParticipant(address); }); });
    link->connectFromCore(&ChatCore::lSetParticipantsAddresses,
                          [toModel](QStringList addresses) { toModel([addresses](ChatModel *m) { m->setParticipantAddresses(addresses); }); });
    link->connectFromCore(&ChatCore::lToggleParticipantAdminStatus, [toModel](QString address) {
        toModel([address](ChatModel *m) { m->toggleParticipantAdminStatus(address); });
    });

    // --- Contacts behind the room
    const auto coreModel = CoreModel::getInstance();
    // Without a core model the room's wiring above still stands; only the contact updates are left
    // out.
    if (!coreModel)
        return;
    m_coreModelConnection = CoreModelLink::create(self, coreModel);
    auto contactLink = m_coreModelConnection;
    // Decided once, at wiring time: if the participant already has a contact, creations are not
    // listened to, and later changes to it come through friendUpdated.
    if (!ToolModel::findFriendByAddress(getParticipantAddress()))
        contactLink->connectFromModel(&CoreModel::friendCreated,
                                      [this](const std::shared_ptr<tavrel::Friend> &contact) { updateInfo(contact, false); });
    contactLink->connectFromModel(&CoreModel::friendUpdated,
                                  [this](const std::shared_ptr<tavrel::Friend> &contact) { updateInfo(contact, false); });
    // The same method handles creation, update and removal; the flag is true only for a removal.
    contactLink->connectFromModel(&CoreModel::friendRemoved,
                                  [this](const std::shared_ptr<tavrel::Friend> &contact) { updateInfo(contact, true); });
}
