// One SDK chat message in the SDK thread: send, read, react, delete for me, retract for all, its
// answers to the message objects and its listener callbacks as signals, the ephemeral countdown; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace tavrel {
// These types appear below only behind shared or weak pointers, so naming them is enough; code
// that looks inside one must include its own SDK header. ChatMessage itself is included in full
// because its nested State is used here.
class Address;
class Buffer;
class ChatMessageReaction;
class ChatRoom;
class Content;
class ParticipantImdnState;
} // namespace tavrel

// Owned through a shared pointer whose deleter calls deleteLater; listens once that owner
// registers it (Listener::setSelf). The countdown of an ephemeral message ticks every second
// from the SDK's timer start until the SDK's deletion.
class ChatMessageModel : public ::Listener<tavrel::ChatMessage, tavrel::ChatMessageListener>,
                         public tavrel::ChatMessageListener,
                         public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The QObject part has to come through Listener, the first base, because moc expects QObject
    // on the first one. The SDK listener interface and AbstractObject must stay behind it in the
    // base list.
    ChatMessageModel(const std::shared_ptr<tavrel::ChatMessage> &chatMessage, QObject *parent = nullptr);
    ~ChatMessageModel() override;

    // Returned by value, so a caller that keeps it shares ownership of the SDK message and may
    // hold it beyond the life of this model. m_monitor comes from the Listener base.
    std::shared_ptr<tavrel::ChatMessage> getMonitor() const { return m_monitor; }
    QString getUtf8Text() const;
    QString getMessageId() const;
    QDateTime getTimestamp() const;
    bool isRead() const;
    tavrel::ChatMessage::State getState() const;
    QString getPeerAddress() const;
    QString getToAddress() const;
    QString getFromAddress() const;
    QString getOwnReaction() const;
    bool getHasTextContent() const;
    // The one-line summary shown in lists.
    QString getText() const;

    // Gives no result back, so the progress of a sending has to be followed through
    // msgStateChanged.
    void send();
    void markAsRead();
    void sendReaction(const QString &body);
    void removeReaction();
    void deleteMessageFromChatRoom(bool deletedByUser);
    // Removes the message's files that lie in the download folder (by canonical path), then
    // withdraws the message for every participant.
    void retractMessageFromChatRoom();

    // From here on the SDK calls in through tavrel::ChatMessageListener. The signatures must match
    // the base exactly, which the override keyword lets the compiler check when the SDK headers
    // change.
    void onMsgStateChanged(const std::shared_ptr<tavrel::ChatMessage> &message, tavrel::ChatMessage::State state) override;
    void onNewMessageReaction(const std::shared_ptr<tavrel::ChatMessage> &message,
                              const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) override;
    void onReactionRemoved(const std::shared_ptr<tavrel::ChatMessage> &message, const std::shared_ptr<const tavrel::Address> &address) override;
    void onFileTransferTerminated(const std::shared_ptr<tavrel::ChatMessage> &message, const std::shared_ptr<tavrel::Content> &content) override;
    void onFileTransferRecv(const std::shared_ptr<tavrel::ChatMessage> &message, const std::shared_ptr<tavrel::Content> &content,
                            const std::shared_ptr<const tavrel::Buffer> &buffer) override;
    // The one callback here with a result: the SDK takes the buffer from the return value, so the
    // answer must be ready when the call ends. The fileTransferSend signal returns void and cannot
    // supply it.
    std::shared_ptr<tavrel::Buffer> onFileTransferSend(const std::shared_ptr<tavrel::ChatMessage> &message,
                                                       const std::shared_ptr<tavrel::Content> &content, size_t offset,
                                                       size_t size) override;
    void onFileTransferSendChunk(const std::shared_ptr<tavrel::ChatMessage> &message, const std::shared_ptr<tavrel::Content> &content,
                                 size_t offset, size_t size, const std::shared_ptr<tavrel::Buffer> &buffer) override;
    void onFileTransferProgressIndication(const std::shared_ptr<tavrel::ChatMessage> &message,
                                          const std::shared_ptr<tavrel::Content> &content, size_t offset, size_t total) override;
    void onParticipantImdnStateChanged(const std::shared_ptr<tavrel::ChatMessage> &message,
                                       const std::shared_ptr<const tavrel::ParticipantImdnState> &state) override;
    void onEphemeralMessageTimerStarted(const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onEphemeralMessageDeleted(const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onRetracted(const std::shared_ptr<tavrel::ChatMessage> &message) override;
    void onContentEdited(const std::shared_ptr<tavrel::ChatMessage> &message) override;

signals:
    // The one signal here that carries no message, so a receiver must know from its connection
    // which message is meant.
    void messageDeleted(bool deletedByUser);
    // The message travels by value as a shared pointer, which keeps it alive while a queued signal
    // waits for its receiver in another thread.
    void messageRead(std::shared_ptr<tavrel::ChatMessage> chatMessage);
    void msgStateChanged(std::shared_ptr<tavrel::ChatMessage> message, tavrel::ChatMessage::State state);
    void newMessageReaction(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<const tavrel::ChatMessageReaction> reaction);
    void reactionRemoved(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<const tavrel::Address> address);
    void fileTransferTerminated(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<tavrel::Content> content);
    void fileTransferRecv(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<tavrel::Content> content,
                          std::shared_ptr<const tavrel::Buffer> buffer);
    void fileTransferSend(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<tavrel::Content> content, size_t offset,
                          size_t size);
    void fileTransferSendChunk(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<tavrel::Content> content, size_t offset,
                               size_t size, std::shared_ptr<tavrel::Buffer> buffer);
    void fileTransferProgressIndication(std::shared_ptr<tavrel::ChatMessage> message, std::shared_ptr<tavrel::Content> content,
                                        size_t offset, size_t total);
    void participantImdnStateChanged(std::shared_ptr<tavrel::ChatMessage> message,
                                     std::shared_ptr<const tavrel::ParticipantImdnState> state);
    void ephemeralMessageTimerStarted(std::shared_ptr<tavrel::ChatMessage> message);
    void ephemeralMessageDeleted(std::shared_ptr<tavrel::ChatMessage> message);
    // Has no listener callback of the same name: it belongs to the countdown, while the signals
    // around it match SDK events.
    void ephemeralMessageTimeUpdated(std::shared_ptr<tavrel::ChatMessage> message, int expireTime);
    void retracted(std::shared_ptr<tavrel::ChatMessage> message);
    void contentEdited(std::shared_ptr<tavrel::ChatMessage> message);

private:
    // A plain member, so it ends with the model and cannot fire afterwards. A QTimer has to be
    // started and stopped in the thread it lives in, and needs that thread's event loop to run.
    QTimer m_countdown;
    // Weak, so the model does not keep the room alive. Any use needs lock() and a null check,
    // since the room may be gone by then.
    std::weak_ptr<tavrel::ChatRoom> m_room;
};
