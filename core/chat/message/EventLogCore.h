// One entry of a conversation's history as the UI sees it (a message, a call, or a room event
// told as one line of text); GUI thread (made in the SDK thread, never changed afterwards).
#pragma once

#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/history/CallHistoryCore.h"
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
    // Its TavrelEnums properties must not bring that namespace's values into QML unscoped.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(TavrelEnums::EventLogType type READ getType CONSTANT)
    Q_PROPERTY(ChatMessageGui *chatMessageGui READ getChatMessageGui CONSTANT)
    Q_PROPERTY(CallHistoryCore *callLog READ getCallHistoryCorePointer CONSTANT)
    Q_PROPERTY(bool important READ isImportant CONSTANT)
    Q_PROPERTY(bool handled READ isHandled CONSTANT)
    Q_PROPERTY(QString eventDetails READ getEventDetails CONSTANT)
    Q_PROPERTY(QDateTime timestamp READ getTimestamp CONSTANT)

public:
    // SDK thread; never null; moved to the application's thread.
    static QSharedPointer<EventLogCore> create(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                               const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    // SDK thread: whether the history shows a room event of this kind in this room (the same
    // decision as `handled`, without building the object). False for message events.
    static bool isEventHandled(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    EventLogCore(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    ~EventLogCore() override;

    TavrelEnums::EventLogType getType() const { return m_type; }
    QDateTime getTimestamp() const { return m_timestamp; }
    QString getEventLogId() const { return m_eventLogId; }
    bool isHandled() const { return m_handled; }
    bool isImportant() const { return m_important; }
    bool isEphemeralRelated() const { return m_ephemeralRelated; }
    QString getEventDetails() const { return m_eventDetails; }
    // The message of a message event; null for the others.
    QSharedPointer<ChatMessageCore> getChatMessageCore() const { return m_message; }
    ChatMessageCore *getChatMessageCorePointer() const { return m_message.data(); }
    // A new handle, owned by the QML engine, at every read; null without a message.
    ChatMessageGui *getChatMessageGui() const;
    QSharedPointer<CallHistoryCore> getCallHistoryCore() const { return m_callHistory; }
    CallHistoryCore *getCallHistoryCorePointer() const { return m_callHistory.data(); }
    std::shared_ptr<EventLogModel> getModel() const { return m_model; }

private:
    void computeEvent(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);

    QString m_eventLogId;
    TavrelEnums::EventLogType m_type = TavrelEnums::EventLogType::None;
    bool m_handled = false;
    bool m_important = false;
    bool m_ephemeralRelated = false;
    QString m_eventDetails;
    QDateTime m_timestamp;
    QSharedPointer<ChatMessageCore> m_message;
    QSharedPointer<CallHistoryCore> m_callHistory;
    std::shared_ptr<EventLogModel> m_model;
};
