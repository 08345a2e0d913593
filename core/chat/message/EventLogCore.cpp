#include "EventLogCore.h"

#include "model/chat/EventLogModel.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

DEFINE_ABSTRACT_OBJECT(EventLogCore)

QSharedPointer<EventLogCore> EventLogCore::create(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                                  const std::shared_ptr<tavrel::ChatRoom> &) {
    QSharedPointer<EventLogCore> core(new EventLogCore(eventLog), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

bool EventLogCore::isEventHandled(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    using Type = tavrel::EventLog::Type;
    if (!eventLog)
        return false;
    switch (eventLog->getType()) {
    case Type::ConferenceParticipantAdded:
    case Type::ConferenceParticipantRemoved:
    case Type::ConferenceParticipantSetAdmin:
    case Type::ConferenceParticipantUnsetAdmin:
    case Type::ConferenceSubjectChanged:
    case Type::ConferenceEphemeralMessageEnabled:
    case Type::ConferenceEphemeralMessageDisabled:
        return true;
    case Type::ConferenceEphemeralMessageLifetimeChanged:
        return eventLog->getEphemeralMessageLifetime() != 0;
    case Type::ConferenceSecurityEvent:
        return eventLog->getSecurityEventType() == tavrel::EventLog::SecurityEventType::SecurityLevelDowngraded;
    case Type::ConferenceCreated:
    case Type::ConferenceTerminated:
        return chatRoom && chatRoom->hasCapability(int(tavrel::ChatRoom::Capabilities::Conference)) &&
               !chatRoom->hasCapability(int(tavrel::ChatRoom::Capabilities::OneToOne));
    default:
        return false;
    }
}

EventLogCore::EventLogCore(const std::shared_ptr<const tavrel::EventLog> &eventLog)
    : m_type(eventLog ? TavrelEnums::fromTavrel(eventLog->getType()) : TavrelEnums::EventLogType(0)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    if (!eventLog)
        return;
    m_timestamp = QDateTime::fromSecsSinceEpoch(qint64(eventLog->getCreationTime()));
    m_model = Utils::makeQObject_ptr<EventLogModel>(eventLog);
    if (eventLog->getChatMessage())
        m_message = ChatMessageCore::create(eventLog->getChatMessage());
}

EventLogCore::~EventLogCore() = default;
