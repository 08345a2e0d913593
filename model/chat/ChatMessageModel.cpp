/*
 * Wraps one SDK chat message for the Qt side: calls go down to the message, and the SDK's listener
 * callbacks come back up as signals. The model also listens to some of its own signals, so the
 * callbacks for ephemeral messages drive its one-second countdown and the final deletion. Read
 * state travels both ways through the core model: markAsRead announces the room there, and a room
 * read elsewhere comes back as messageRead for this message.
 */
#include "ChatMessageModel.h"

#include "model/chat/ChatDownloadName.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"

#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QFile>
#include <exception>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageModel)

namespace {
// A missing address becomes an empty string, so the address getters need no null check of their
// own.
QString messageUriOf(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}
} // namespace

ChatMessageModel::ChatMessageModel(const std::shared_ptr<tavrel::ChatMessage> &chatMessage, QObject *parent)
    : ::Listener<tavrel::ChatMessage, tavrel::ChatMessageListener>(chatMessage) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(u"ChatMessageModel"_s);
    m_countdown.setInterval(1000);
    m_countdown.setSingleShot(false);
    // A message whose expiry time is already set ticks from the start; for the others the
    // countdown begins with ephemeralMessageTimerStarted, connected below.
    if (m_monitor && m_monitor->getEphemeralExpireTime() != 0)
        m_countdown.start();
    // The room is held weakly, to be compared with the rooms the core reports without being kept
    // alive by its messages.
    if (m_monitor)
        m_room = m_monitor->getChatRoom();
    connect(&m_countdown, &QTimer::timeout, this, [this]() {
        if (m_monitor)
            emit ephemeralMessageTimeUpdated(m_monitor, int(m_monitor->getEphemeralExpireTime()));
    });
    connect(this, &ChatMessageModel::ephemeralMessageTimerStarted, this, [this]() { m_countdown.start(); });
    // The false tells receivers of messageDeleted that the message expired and was not deleted by
    // the user. The countdown stops first, so it no longer ticks for a message that has left its
    // room.
    connect(this, &ChatMessageModel::ephemeralMessageDeleted, this, [this]() {
        m_countdown.stop();
        deleteMessageFromChatRoom(false);
    });
    if (const auto coreModel = CoreModel::getInstance())
        connect(coreModel.get(), &CoreModel::chatRoomRead, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::ChatRoom> &room) {
                    // The core model reports each room that was read to all message models, so
                    // those of other rooms drop out here. Own is tested for null first: a room
                    // that is gone would otherwise equal a null one in the signal.
                    const auto own = m_room.lock();
                    if (!m_monitor || !own || room != own)
                        return;
                    // The room's signal is not proof for this message, so the SDK is asked before
                    // messageRead is emitted.
                    if (m_monitor->isRead())
                        emit messageRead(m_monitor);
                });
}

ChatMessageModel::~ChatMessageModel() {
    Thread::mustBeInTavrelThread(u"~ChatMessageModel"_s);
}

// This getter and those below use m_monitor unchecked, so they need a model that was built with a
// message.
QString ChatMessageModel::getUtf8Text() const {
    return Utils::coreStringToAppString(m_monitor->getUtf8Text());
}

QString ChatMessageModel::getMessageId() const {
    return Utils::coreStringToAppString(m_monitor->getMessageId());
}

QDateTime ChatMessageModel::getTimestamp() const {
    return QDateTime::fromSecsSinceEpoch(qint64(m_monitor->getTime()));
}

bool ChatMessageModel::isRead() const {
    return m_monitor->isRead();
}

tavrel::ChatMessage::State ChatMessageModel::getState() const {
    return m_monitor->getState();
}

QString ChatMessageModel::getPeerAddress() const {
    return messageUriOf(m_monitor->getPeerAddress());
}

QString ChatMessageModel::getToAddress() const {
    return messageUriOf(m_monitor->getToAddress());
}

QString ChatMessageModel::getFromAddress() const {
    return messageUriOf(m_monitor->getFromAddress());
}

QString ChatMessageModel::getOwnReaction() const {
    const auto reaction = m_monitor->getOwnReaction();
    return reaction ? Utils::coreStringToAppString(reaction->getBody()) : QString();
}

// One text part is enough, so a message with a file and a caption counts as having text.
bool ChatMessageModel::getHasTextContent() const {
    for (const auto &content : m_monitor->getContents())
        if (content && content->isText())
            return true;
    return false;
}

// The text comes from ToolModel here, while getUtf8Text returns the SDK's own text of the message.
QString ChatMessageModel::getText() const {
    return ToolModel::getMessageFromMessage(m_monitor);
}

void ChatMessageModel::send() {
    m_monitor->send();
}

// The SDK is told first, so receivers of both signals run after the message was marked. The second
// signal goes out on the core model, where listeners that do not know this message can hear that
// its room changed.
void ChatMessageModel::markAsRead() {
    m_monitor->markAsRead();
    emit messageRead(m_monitor);
    if (const auto coreModel = CoreModel::getInstance())
        emit coreModel->messageReadInChatRoom(m_monitor->getChatRoom());
}

void ChatMessageModel::sendReaction(const QString &body) {
    if (const auto reaction = m_monitor->createReaction(Utils::appStringToCoreString(body)))
        reaction->send();
}

// Withdrawing a reaction means sending one with an empty body.
void ChatMessageModel::removeReaction() {
    sendReaction(QString());
}

// Without a room nothing is deleted and messageDeleted is not emitted, so callers should not wait
// for that signal as a sure answer.
void ChatMessageModel::deleteMessageFromChatRoom(bool deletedByUser) {
    const auto room = m_monitor->getChatRoom();
    if (!room)
        return;
    room->deleteMessage(m_monitor);
    emit messageDeleted(deletedByUser);
}

void ChatMessageModel::retractMessageFromChatRoom() {
    const auto room = m_monitor->getChatRoom();
    if (!room)
        return;
    const QString folder = ChatDownloadName::downloadFolder();
    // The files are removed before the retraction because their paths are read from the message's
    // contents. With /home/u/Downloads/ as the folder, /home/u/Downloads/a.pdf is deleted while
    // /home/u/Downloads/sub/a.pdf stays, its parent being another folder. An empty path is logged
    // and passed over.
    for (const auto &content : m_monitor->getContents()) {
        const QString path = content ? Utils::coreStringToAppString(content->getFilePath()) : QString();
        qInfo().noquote() << log().arg(u"Remove content at path : %1"_s.arg(path));
        // Only files directly in the download folder, judged by their real place: a path that
        // names the folder and climbs out of it, or a link leading elsewhere, is left alone.
        if (ChatDownloadName::isInFolder(path, folder)) {
            QFile file(path);
            qInfo().noquote() << log().arg(u"Removing file from cache folder %1"_s.arg(file.fileName()));
            file.remove();
        }
    }
    // This method emits nothing itself; the signal retracted comes from the SDK's callback
    // onRetracted.
    room->retractMessage(m_monitor);
}

void ChatMessageModel::onMsgStateChanged(const std::shared_ptr<tavrel::ChatMessage> &message, tavrel::ChatMessage::State state) {
    emit msgStateChanged(message, state);
}
void ChatMessageModel::onNewMessageReaction(const std::shared_ptr<tavrel::ChatMessage> &message,
                                            const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) {
    emit newMessageReaction(message, reaction);
}
void ChatMessageModel::onReactionRemoved(const std::shared_ptr<tavrel::ChatMessage> &message,
                                         const std::shared_ptr<const tavrel::Address> &address) {
    emit reactionRemoved(message, address);
}
void ChatMessageModel::onFileTransferTerminated(const std::shared_ptr<tavrel::ChatMessage> &message,
                                                const std::shared_ptr<tavrel::Content> &content) {
    emit fileTransferTerminated(message, content);
}
void ChatMessageModel::onFileTransferRecv(const std::shared_ptr<tavrel::ChatMessage> &message, const std::shared_ptr<tavrel::Content> &content,
                                          const std::shared_ptr<const tavrel::Buffer> &buffer) {
    emit fileTransferRecv(message, content, buffer);
}
std::shared_ptr<tavrel::Buffer> ChatMessageModel::onFileTransferSend(const std::shared_ptr<tavrel::ChatMessage> &message,
                                                                     const std::shared_ptr<tavrel::Content> &content, size_t offset,
                                                                     size_t size) {
    // A signal brings no data back, so receivers learn the offset and size asked for, and the SDK
    // gets a null buffer from this callback.
    emit fileTransferSend(message, content, offset, size);
    return nullptr;
}
void ChatMessageModel::onFileTransferSendChunk(const std::shared_ptr<tavrel::ChatMessage> &message,
                                               const std::shared_ptr<tavrel::Content> &content, size_t offset, size_t size,
                                               const std::shared_ptr<tavrel::Buffer> &buffer) {
    emit fileTransferSendChunk(message, content, offset, size, buffer);
}
void ChatMessageModel::onFileTransferProgressIndication(const std::shared_ptr<tavrel::ChatMessage> &message,
                                                        const std::shared_ptr<tavrel::Content> &content, size_t offset, size_t total) {
    // Directly connected slots run inside the emit, so what they throw arrives here and would
    // otherwise pass on into the SDK code that made the call. Exceptions not derived from
    // std::exception are not caught.
    try {
        emit fileTransferProgressIndication(message, content, offset, total);
    } catch (const std::exception &e) {
        // A lost progress notice is not worth the program: logged, and it goes on.
        qCritical().noquote() << log().arg(
            u"Exception has been catch in signal fileTransferProgressIndication : %1"_s.arg(QString::fromLocal8Bit(e.what())));
    }
}
void ChatMessageModel::onParticipantImdnStateChanged(const std::shared_ptr<tavrel::ChatMessage> &message,
                                                     const std::shared_ptr<const tavrel::ParticipantImdnState> &state) {
    emit participantImdnStateChanged(message, state);
}
// The constructor connected this signal to the countdown, so emitting it also starts the
// one-second ticks.
void ChatMessageModel::onEphemeralMessageTimerStarted(const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit ephemeralMessageTimerStarted(message);
}
// The constructor's own handler was connected first and so runs before those of outside receivers:
// by the time they hear of it, the countdown has stopped and the message has been deleted from its
// room, if it still had one.
void ChatMessageModel::onEphemeralMessageDeleted(const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit ephemeralMessageDeleted(message);
}
void ChatMessageModel::onRetracted(const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit retracted(message);
}
void ChatMessageModel::onContentEdited(const std::shared_ptr<tavrel::ChatMessage> &message) {
    emit contentEdited(message);
}
