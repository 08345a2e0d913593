/*
 * Turns an SDK message into plain values the GUI can read, and keeps them current. create() runs
 * in the SDK thread: the constructor copies the values, setSelf() wires both directions, and only
 * then does the object move to the GUI thread. After that, a model notice is read into values in
 * its handler and posted to a setter, whose signal refreshes QML. A request signal travels the
 * other way, as work posted to the model. New handlers must keep that split, so that the GUI side
 * never reads an SDK object.
 */
#include "ChatMessageCore.h"

#include "core/IGuiApplicationPort.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatList.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/EventLogCore.h"
#include "model/chat/ChatMessageModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/EventLog.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QWindow>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageCore)

namespace {
// translate() returns the id itself when it finds no translation, which is the cue for the English
// text: an untranslated "all_reactions_label" shows as "Reactions".
QString messageText(const char *id, const char *english) {
    const QString translated = QCoreApplication::translate("ChatMessageCore", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

QString uriOf(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}

// A copy stripped of what display leaves out (parameters, headers), as URI only.
QString cleanUriOf(const std::shared_ptr<const tavrel::Address> &address) {
    if (!address)
        return {};
    // clean() alters the address it is called on, and this one is const and shared, so the
    // stripping is done on a clone.
    const auto copy = address->clone();
    copy->clean();
    return Utils::coreStringToAppString(copy->asStringUriOnly());
}

constexpr int kConferenceCapability = 4;
constexpr int kOneToOneCapability = 32;
} // namespace

QSharedPointer<ChatMessageCore> ChatMessageCore::create(const std::shared_ptr<tavrel::ChatMessage> &message) {
    // The last reference may drop in either thread; deleteLater leaves the destruction to the
    // event loop of the thread the object lives in.
    QSharedPointer<ChatMessageCore> core(new ChatMessageCore(message), &QObject::deleteLater);
    core->setSelf(core);
    // Comes last because Qt lets an object be moved only from the thread it currently lives in,
    // and the wiring is done by then. Without an application thread the object stays where it was
    // made.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ChatMessageCore::ChatMessageCore(const std::shared_ptr<tavrel::ChatMessage> &message) {
    Thread::mustBeInTavrelThread(getClassName());
    // Without this, a QML engine given the bare pointer could collect an object that shared
    // pointers still own.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // A null message leaves the defaults and a null model, so setSelf() wires nothing and the
    // destructor has no listener to remove.
    if (!message)
        return;
    m_model = Utils::makeQObject_ptr<ChatMessageModel>(message);
    m_model->setSelf(m_model);
    m_text = ToolModel::getMessageFromMessage(message);
    m_utf8Text = m_model->getUtf8Text();
    m_hasTextContent = m_model->getHasTextContent();
    m_timestamp = QDateTime::fromSecsSinceEpoch(qint64(message->getTime()));

    const auto room = message->getChatRoom();
    // A message without a room counts as writable: the two flags below then rest on the direction
    // and the SDK's answer alone.
    const bool readOnlyRoom = room && room->isReadOnly();
    m_isOutgoing = message->isOutgoing();
    m_isRetractable = m_isOutgoing && message->isRetractable() && !readOnlyRoom;
    m_isRetracted = message->isRetracted();
    m_isEditable = m_isOutgoing && message->isEditable() && !readOnlyRoom;
    m_isEdited = message->isEdited();
    m_isRemoteMessage = !m_isOutgoing;

    m_peerAddress = uriOf(message->getPeerAddress());
    m_peerName = ToolModel::getDisplayName(message->getPeerAddress());
    m_fromAddress = uriOf(message->getFromAddress());
    m_fromName = ToolModel::getDisplayName(message->getFromAddress());
    m_toAddress = uriOf(message->getToAddress());
    // A room with both capabilities counts as one-to-one, so a group needs the first without the
    // second.
    m_isFromChatGroup = room && room->hasCapability(kConferenceCapability) && !room->hasCapability(kOneToOneCapability);

    m_isRead = message->isRead();
    m_messageState = TavrelEnums::fromTavrel(message->getState());
    m_isEphemeral = message->isEphemeral();
    if (m_isEphemeral) {
        const time_t expire = message->getEphemeralExpireTime();
        // Seconds left if an expiry is set, else the whole lifetime: an expiry 90 s from now gives
        // 90, while an expiry of 0 with a lifetime of 3600 gives 3600. An expiry already past
        // gives a negative number.
        m_ephemeralDuration = expire != 0 ? int(QDateTime::currentDateTime().secsTo(QDateTime::fromSecsSinceEpoch(qint64(expire))))
                                          : int(message->getEphemeralLifetime());
    }
    m_messageId = Utils::coreStringToAppString(message->getMessageId());

    for (const auto &content : message->getContents()) {
        if (!content)
            continue;
        const auto contentCore = ChatMessageContentCore::create(content, m_model);
        m_contents << contentCore;
        if (contentCore->isText()) {
            auto handle = std::make_unique<ChatMessageContentGui>(contentCore);
            QJSEngine::setObjectOwnership(handle.get(), QJSEngine::CppOwnership);
            // The variant holds only the bare pointer. Moving the unique_ptr afterwards leaves the
            // handle at the same address, so the entry stays valid as long as m_textContentHandles
            // keeps it.
            m_textContents << QVariant::fromValue(handle.get());
            m_textContentHandles.push_back(std::move(handle));
        }
        // Voice is tested apart because a recording may also report itself as a file; it then sets
        // m_isVoiceRecording and leaves m_hasFileContent alone.
        const bool voice = content->isVoiceRecording();
        if ((content->isFile() || content->isFileTransfer()) && !voice)
            m_hasFileContent = true;
        if (content->isIcalendar())
            m_isCalendarInvite = true;
        if (voice) {
            m_isVoiceRecording = true;
            m_voiceRecordingContent = contentCore;
        }
    }

    m_totalReactionsLabel = messageText("all_reactions_label", "Reactions");
    m_ownReaction = readOwnReaction(message);
    m_reactions = readReactions(message);
    // Built directly this once, as the signal is connected just below; from then on each
    // messageReactionChanged runs resetReactionsSingleton().
    m_reactionsSingleton = buildReactionSummary(m_reactions);
    connect(this, &ChatMessageCore::messageReactionChanged, this, &ChatMessageCore::resetReactionsSingleton);

    m_isForward = message->isForward();
    m_isReply = message->isReply();
    m_replyMessageId = Utils::coreStringToAppString(message->getReplyMessageId());
    if (m_isReply) {
        // A reply whose original cannot be fetched stays a reply, with its id but with empty text
        // and name.
        if (const auto replied = message->getReplyMessage()) {
            m_replyText = ToolModel::getMessageFromMessage(replied);
            if (m_isFromChatGroup)
                m_repliedToName = ToolModel::getDisplayName(replied->getFromAddress());
        }
    }
    m_imdnStatusList = computeDeliveryStatus(message);
}

ChatMessageCore::~ChatMessageCore() {
    // getModel() hands out shared ownership, so the model can outlive this object and has to be
    // told to drop its listener.
    if (m_model)
        emit m_model->removeListener();
}

QString ChatMessageCore::readOwnReaction(const std::shared_ptr<tavrel::ChatMessage> &message) {
    const auto own = message->getOwnReaction();
    return own ? Utils::coreStringToAppString(own->getBody()) : QString();
}

QList<Reaction> ChatMessageCore::readReactions(const std::shared_ptr<tavrel::ChatMessage> &message) {
    QList<Reaction> reactions;
    // Addresses are kept in the cleaned form because the reactionRemoved handler passes
    // removeReaction() an address cleaned the same way; another form here could keep the two from
    // matching.
    for (const auto &reaction : message->getReactions())
        if (reaction)
            reactions << Reaction(Utils::coreStringToAppString(reaction->getBody()), cleanUriOf(reaction->getFromAddress()));
    return reactions;
}

ChatMessageContentGui *ChatMessageCore::getVoiceRecordingContent() const {
    return new ChatMessageContentGui(m_voiceRecordingContent);
}

// --- Wiring

void ChatMessageCore::setSelf(const QSharedPointer<ChatMessageCore> &self) {
    if (!m_model)
        return;
    m_connection = SafeConnection<ChatMessageCore, ChatMessageModel>::create(self, m_model);
    wireRequests();
    wireNotices();
}

void ChatMessageCore::postMarkAsRead() {
    // Reached only from the lMarkAsRead wiring, so the connection and the model are set by now.
    auto connection = m_connection;
    ChatMessageModel *model = m_model.get();
    connection->invokeToModel([model]() { model->markAsRead(); });
}

void ChatMessageCore::wireRequests() {
    auto connection = m_connection;
    ChatMessageModel *model = m_model.get();
    // Wraps a request for the SDK thread. The work runs later, so its arguments must be captured
    // by value, as lSendReaction does with its string.
    auto toModel = [connection, model](std::function<void(ChatMessageModel *)> work) {
        connection->invokeToModel([model, work]() { work(model); });
    };
    connection->connectFromCore(&ChatMessageCore::lDelete,
                                [toModel]() { toModel([](ChatMessageModel *m) { m->deleteMessageFromChatRoom(true); }); });
    connection->connectFromCore(&ChatMessageCore::lRetract,
                                [toModel]() { toModel([](ChatMessageModel *m) { m->retractMessageFromChatRoom(); }); });
    connection->connectFromCore(&ChatMessageCore::lSendReaction, [toModel](QString reaction) {
        toModel([reaction](ChatMessageModel *m) { m->sendReaction(reaction); });
    });
    connection->connectFromCore(&ChatMessageCore::lRemoveReaction,
                                [toModel]() { toModel([](ChatMessageModel *m) { m->removeReaction(); }); });
    connection->connectFromCore(&ChatMessageCore::lMarkAsRead, [this]() {
        // An active window marks the message at once, a missing one drops the request, and an
        // inactive one defers it to the next activation.
        auto *window = qobject_cast<QWindow *>(Utils::getMainWindow());
        if (window && window->isActive()) {
            postMarkAsRead();
            return;
        }
        if (!window)
            return;
        // Read only once the user can see it: every ask while the window is away ends in one mark.
        connect(window, &QWindow::activeChanged, this, [this, window]() {
            if (!window->isActive())
                return;
            // The null slot removes every activeChanged connection from this window to this
            // object, not just the running one: after three asks, the first handler drops all
            // three and posts a single mark.
            disconnect(window, &QWindow::activeChanged, this, nullptr);
            postMarkAsRead();
        });
    });
    connection->connectFromCore(&ChatMessageCore::lSend, [toModel, connection](bool firstTime) {
        toModel([firstTime, connection](ChatMessageModel *m) {
            m->send();
            // With firstTime false the message is only sent; otherwise its event is also announced
            // to the chat it belongs to.
            if (!firstTime)
                return;
            const auto message = m->getMonitor();
            const auto room = message ? message->getChatRoom() : nullptr;
            const auto event = message ? message->getEventLog() : nullptr;
            if (!room || !event)
                return;
            // Made here, in the SDK thread, because it is built from SDK objects; only the
            // finished core and the room's identifier cross to the GUI thread.
            const auto eventCore = EventLogCore::create(event, room);
            const QString identifier = Utils::coreStringToAppString(room->getIdentifier());
            connection->invokeToCore([eventCore, identifier]() {
                IGuiApplicationPort *app = IGuiApplicationPort::instance();
                const auto chats = app ? app->getChatList() : nullptr;
                // The chat is looked up by identifier on arrival. If the application, its list or
                // the chat is not there, the send still stands and no insertion is announced.
                if (const auto chat = chats ? chats->findChatById(identifier) : nullptr)
                    emit chat->eventsInserted({eventCore});
            });
        });
    });
}

void ChatMessageCore::wireNotices() {
    auto connection = m_connection;
    // Posts work to the GUI thread. Whatever needs the SDK message is read in the handler before
    // this is called, and the posted lambda captures only the results.
    auto toCore = [connection](std::function<void()> work) { connection->invokeToCore(std::move(work)); };
    using Message = std::shared_ptr<tavrel::ChatMessage>;
    connection->connectFromModel(&ChatMessageModel::messageDeleted, [this, toCore](bool deletedByUser) {
        toCore([this, deletedByUser]() {
            if (deletedByUser)
                Utils::showInformationPopup(messageText("info_toast_deleted_title", "Deleted"),
                                            messageText("info_toast_deleted_message", "The message has been deleted"), true);
            // Emitted whoever deleted the message; only the popup depends on the user having done
            // it.
            emit deleted();
        });
    });
    connection->connectFromModel(&ChatMessageModel::messageRead, [this, toCore](Message message) {
        const bool read = message && message->isRead();
        toCore([this, read]() { setIsRead(read); });
    });
    connection->connectFromModel(&ChatMessageModel::msgStateChanged, [this, toCore](Message message, tavrel::ChatMessage::State state) {
        const auto delivery = computeDeliveryStatus(message);
        const auto mirrored = TavrelEnums::fromTavrel(state);
        const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(message ? message->getTime() : 0));
        toCore([this, delivery, mirrored, time]() {
            setImdnStatusList(delivery);
            setMessageState(mirrored);
            setTimestamp(time);
        });
    });
    connection->connectFromModel(&ChatMessageModel::participantImdnStateChanged,
                                 [this, toCore](Message message, std::shared_ptr<const tavrel::ParticipantImdnState>) {
                                     const auto delivery = computeDeliveryStatus(message);
                                     toCore([this, delivery]() { setImdnStatusList(delivery); });
                                 });
    connection->connectFromModel(&ChatMessageModel::newMessageReaction,
                                 [this, toCore](Message message, std::shared_ptr<const tavrel::ChatMessageReaction>) {
                                     if (!message)
                                         return;
                                     const QString own = readOwnReaction(message);
                                     const auto reactions = readReactions(message);
                                     // setOwnReaction() may refresh the summary while the old list
                                     // is still in place; setReactions() emits in any case, so the
                                     // last refresh sees the new list.
                                     toCore([this, own, reactions]() {
                                         setOwnReaction(own);
                                         setReactions(reactions);
                                     });
                                 });
    connection->connectFromModel(&ChatMessageModel::reactionRemoved,
                                 [this, toCore](Message message, std::shared_ptr<const tavrel::Address> address) {
                                     // A null message clears the own reaction, and the removal
                                     // still goes ahead since it needs only the address. The
                                     // newMessageReaction handler returns instead, having no list
                                     // to read.
                                     const QString own = message ? readOwnReaction(message) : QString();
                                     const QString who = cleanUriOf(address);
                                     toCore([this, own, who]() {
                                         removeReaction(who);
                                         setOwnReaction(own);
                                     });
                                 });
    connection->connectFromModel(&ChatMessageModel::retracted, [this, toCore](Message message) {
        const QString text = ToolModel::getMessageFromMessage(message);
        toCore([this, text]() {
            // The text is replaced first, so whoever reacts to isRetractedChanged already reads
            // the new one.
            setText(text);
            setRetracted();
        });
    });
    connection->connectFromModel(&ChatMessageModel::contentEdited, [this, toCore](Message) { toCore([this]() { setEdited(); }); });
    connection->connectFromModel(&ChatMessageModel::ephemeralMessageTimeUpdated, [this, toCore](Message, int expireTime) {
        // The notice brings an absolute time in epoch seconds, turned here into seconds left: 60
        // for an expiry one minute ahead. It is a snapshot; nothing here counts it down between
        // notices.
        const int left = int(QDateTime::currentDateTime().secsTo(QDateTime::fromSecsSinceEpoch(expireTime)));
        toCore([this, left]() { setEphemeralDuration(left); });
    });
    connection->connectFromModel(
        &ChatMessageModel::fileTransferProgressIndication,
        [this, toCore](Message, std::shared_ptr<tavrel::Content> content, size_t offset, size_t) {
            try {
                // The name crosses to the GUI thread in place of the SDK content. The first item
                // bearing it takes the offset, and a name that matches none changes nothing.
                const QString name = content ? Utils::coreStringToAppString(content->getName()) : QString();
                toCore([this, name, offset]() {
                    for (const auto &item : std::as_const(m_contents))
                        if (item->getName() == name) {
                            item->setFileOffset(offset);
                            return;
                        }
                });
            } catch (const std::exception &e) {
                // Losing a progress notice is not worth the whole program: logged, and it goes on.
                qCritical().noquote() << log().arg(
                    u"Exception has been catch in signal fileTransferProgressIndication : %1"_s.arg(QString::fromLocal8Bit(e.what())));
            }
        });
    connection->connectFromModel(&ChatMessageModel::fileTransferTerminated, [this, toCore](Message, std::shared_ptr<tavrel::Content> content) {
        const QString name = content ? Utils::coreStringToAppString(content->getName()) : QString();
        // Same lookup by name as for progress, ending at the first match.
        toCore([this, name]() {
            for (const auto &item : std::as_const(m_contents))
                if (item->getName() == name) {
                    item->setWasDownloaded(true);
                    return;
                }
        });
    });
    // This notice and the two after it only leave a log line; the contents' state follows from the
    // progress and terminated notices above.
    connection->connectFromModel(&ChatMessageModel::fileTransferRecv,
                                 [this](Message, std::shared_ptr<tavrel::Content>, std::shared_ptr<const tavrel::Buffer>) {
                                     qInfo().noquote() << log().arg(u"transfer received"_s);
                                 });
    connection->connectFromModel(&ChatMessageModel::fileTransferSend, [this](Message, std::shared_ptr<tavrel::Content>, size_t, size_t) {
        qInfo().noquote() << log().arg(u"transfer send"_s);
    });
    connection->connectFromModel(&ChatMessageModel::fileTransferSendChunk,
                                 [this](Message, std::shared_ptr<tavrel::Content>, size_t, size_t, std::shared_ptr<tavrel::Buffer>) {
                                     qInfo().noquote() << log().arg(u"transfer send chunk"_s);
                                 });
}

// --- Setters

void ChatMessageCore::setText(const QString &text) {
    // Equal text ends here, so a QML binding that writes its value back does not set off another
    // round of signals.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged(text);
}

void ChatMessageCore::setTimestamp(const QDateTime &timestamp) {
    if (m_timestamp == timestamp)
        return;
    m_timestamp = timestamp;
    emit timestampChanged();
}

void ChatMessageCore::setMessageState(TavrelEnums::ChatMessageState state) {
    if (m_messageState == state)
        return;
    m_messageState = state;
    emit messageStateChanged();
}

void ChatMessageCore::setIsRead(bool read) {
    if (m_isRead == read)
        return;
    m_isRead = read;
    emit isReadChanged(read);
}

void ChatMessageCore::setEphemeralDuration(int duration) {
    if (m_ephemeralDuration == duration)
        return;
    m_ephemeralDuration = duration;
    emit ephemeralDurationChanged(duration);
}

void ChatMessageCore::setOwnReaction(const QString &reaction) {
    if (m_ownReaction == reaction)
        return;
    m_ownReaction = reaction;
    // Shares its signal with the reaction list, so a change of the own reaction also refreshes the
    // summary.
    emit messageReactionChanged();
}

void ChatMessageCore::setImdnStatusList(const QList<ImdnStatus> &list) {
    m_imdnStatusList = list;
    emit imdnStatusListChanged();
}

void ChatMessageCore::setReactions(const QList<Reaction> &reactions) {
    Thread::mustBeInMainThread(log().arg(u"void ChatMessageCore::setReactions(const QList<Reaction>&)"_s));
    m_reactions = reactions;
    emit messageReactionChanged();
}

void ChatMessageCore::setRetracted() {
    if (m_isRetracted)
        return;
    m_isRetracted = true;
    emit isRetractedChanged();
    // m_messageState itself has not changed; the signal makes QML bindings on messageState
    // evaluate again now that the message is retracted.
    emit messageStateChanged();
}

void ChatMessageCore::setEdited() {
    // No early return as in setRetracted(): a message can be edited more than once, and each edit
    // is announced.
    m_isEdited = true;
    emit edited();
}

void ChatMessageCore::setLastEdit(const QSharedPointer<ChatMessageCore> &edit) {
    if (m_lastEdit == edit)
        return;
    // getLastEdit() returns a bare pointer that this reference keeps valid; assigning a new edit
    // gives up the hold on the previous one.
    m_lastEdit = edit;
    emit lastEditChanged();
}
