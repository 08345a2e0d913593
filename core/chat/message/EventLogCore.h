// One entry of a conversation's history as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the chat messages issue: the event's kind, time and message, and the
// rule of which kinds the history shows. The chat messages issue completes it.
#pragma once

#include "core/chat/message/ChatMessageCore.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <memory>

namespace tavrel {
class ChatRoom;
class EventLog;
} // namespace tavrel
class EventLogModel;

class EventLogCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(TavrelEnums::EventLogType type READ getType CONSTANT)
    Q_PROPERTY(QDateTime timestamp READ getTimestamp CONSTANT)

public:
    // SDK thread; never null; moved to the application's thread.
    static QSharedPointer<EventLogCore> create(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                               const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    // SDK thread: whether the history shows an event of this kind in this room.
    static bool isEventHandled(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    EventLogCore(const std::shared_ptr<const tavrel::EventLog> &eventLog);
    ~EventLogCore() override;

    TavrelEnums::EventLogType getType() const { return m_type; }
    QDateTime getTimestamp() const { return m_timestamp; }
    // The message of a message event; null for the others.
    QSharedPointer<ChatMessageCore> getChatMessageCore() const { return m_message; }
    std::shared_ptr<EventLogModel> getModel() const { return m_model; }

private:
    TavrelEnums::EventLogType m_type;
    QDateTime m_timestamp;
    QSharedPointer<ChatMessageCore> m_message;
    std::shared_ptr<EventLogModel> m_model;
};
