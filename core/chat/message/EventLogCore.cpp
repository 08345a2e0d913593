/*
 * Turns one SDK history event into a record the UI can read without going back to the SDK. create
 * builds it in the SDK thread, where the constructor reads the event, and then moves it to the
 * application thread. The constructor takes over the event's message or call if there is one; an
 * event left without an id gets a made-up one, and computeEvent fills its text and flags.
 * isEventHandled repeats the handled decision of computeEvent, so a change to one switch must be
 * made in the other too.
 */
#include "EventLogCore.h"

#include "core/chat/message/ChatMessageGui.h"
#include "core/history/CallHistoryCore.h"
#include "model/chat/EventLogModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/CallLog.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QMetaEnum>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventLogCore)

namespace {
using EventType = tavrel::EventLog::Type;

// translate returns the id itself when it finds no translation, and the English text then takes
// its place. Placeholders stay in the result for the caller to fill.
QString eventText(const char *id, const char *english) {
    const QString translated = QCoreApplication::translate("EventLogCore", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

// A room can have the Conference capability and still be one-to-one, so both are tested. A null
// room is no group.
bool isGroupRoom(const std::shared_ptr<tavrel::ChatRoom> &room) {
    return room && room->hasCapability(int(tavrel::ChatRoom::Capabilities::Conference)) &&
           !room->hasCapability(int(tavrel::ChatRoom::Capabilities::OneToOne));
}
} // namespace

QSharedPointer<EventLogCore> EventLogCore::create(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    QSharedPointer<EventLogCore> core(new EventLogCore(eventLog, chatRoom), &QObject::deleteLater);
    // Moved only once fully built: the constructor must run in the SDK thread, and an object can
    // be pushed to another thread only from its current one. The deleteLater of the shared pointer
    // then takes effect in the application thread.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

bool EventLogCore::isEventHandled(const std::shared_ptr<const tavrel::EventLog> &eventLog,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    Thread::mustBeInTavrelThread(u"EventLogCore::isEventHandled"_s);
    if (!eventLog)
        return false;
    switch (eventLog->getType()) {
    case EventType::ConferenceParticipantAdded:
    case EventType::ConferenceParticipantRemoved:
    case EventType::ConferenceParticipantSetAdmin:
    case EventType::ConferenceParticipantUnsetAdmin:
    case EventType::ConferenceSubjectChanged:
    case EventType::ConferenceEphemeralMessageEnabled:
    case EventType::ConferenceEphemeralMessageDisabled:
        return true;
    // A lifetime of 0 hides this event and any other value shows it; the enabled and disabled
    // events above are shown whatever the lifetime.
    case EventType::ConferenceEphemeralMessageLifetimeChanged:
        return eventLog->getEphemeralMessageLifetime() != 0;
    case EventType::ConferenceSecurityEvent:
        return eventLog->getSecurityEventType() == tavrel::EventLog::SecurityEventType::SecurityLevelDowngraded;
    // Joining or leaving is told only for groups, so a one-to-one room shows neither.
    case EventType::ConferenceCreated:
    case EventType::ConferenceTerminated:
        return isGroupRoom(chatRoom);
    default:
        return false;
    }
}

EventLogCore::EventLogCore(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    Thread::mustBeInTavrelThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // A null event leaves the defaults: type None, not handled, no text and no model.
    if (!eventLog)
        return;
    m_type = TavrelEnums::fromTavrel(eventLog->getType());
    m_model = Utils::makeQObject_ptr<EventLogModel>(eventLog);
    // Seconds become milliseconds, 1700000000 giving 1700000000000; the cast comes first so that
    // the product is computed in 64 bits.
    m_timestamp = QDateTime::fromMSecsSinceEpoch(qint64(eventLog->getCreationTime()) * 1000);
    if (const auto message = eventLog->getChatMessage()) {
        m_message = ChatMessageCore::create(message);
        m_eventLogId = Utils::coreStringToAppString(message->getMessageId());
        // The message's own time replaces the creation time of the event.
        m_timestamp = QDateTime::fromSecsSinceEpoch(qint64(message->getTime()));
    } else if (const auto callLog = eventLog->getCallLog()) {
        m_callHistory = CallHistoryCore::create(callLog);
        m_eventLogId = Utils::coreStringToAppString(callLog->getCallId());
    }
    // Messages and calls that brought an id skip this block, so their m_handled stays false and
    // their text empty. The others get the type's key followed by the creation time in seconds:
    // key K at 1700000000 gives K1700000000.
    if (m_eventLogId.isEmpty()) {
        const char *key = QMetaEnum::fromType<TavrelEnums::EventLogType>().valueToKey(int(m_type));
        // valueToKey returns null for a value the enum doesn't declare; the id is then the number
        // alone.
        m_eventLogId = QString::fromLatin1(key ? key : "") + QString::number(qint64(eventLog->getCreationTime()));
        computeEvent(eventLog, chatRoom);
    }
}

EventLogCore::~EventLogCore() = default;

ChatMessageGui *EventLogCore::getChatMessageGui() const {
    return m_message ? new ChatMessageGui(m_message) : nullptr;
}

// Starts from handled and not important, and each case changes only what differs. Text may be set
// even when m_handled ends up false, as for the creation of a one-to-one room, so readers must
// check the flag and not the text.
void EventLogCore::computeEvent(const std::shared_ptr<const tavrel::EventLog> &eventLog, const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    Thread::mustBeInTavrelThread(getClassName());
    m_handled = true;
    m_important = false;
    m_ephemeralRelated = false;
    m_eventDetails.clear();
    const auto participant = eventLog->getParticipantAddress();
    switch (eventLog->getType()) {
    case EventType::ConferenceCreated:
        m_handled = isGroupRoom(chatRoom);
        m_eventDetails = eventText("conference_created_event", "You have joined the group");
        break;
    case EventType::ConferenceTerminated:
        m_handled = isGroupRoom(chatRoom);
        m_important = true;
        m_eventDetails = eventText("conference_created_terminated", "You have left the group");
        break;
    case EventType::ConferenceParticipantAdded:
        // The name goes in after the translation, so a translated text must keep its %1.
        m_eventDetails = eventText("conference_participant_added_event", "%1 has joined").arg(ToolModel::getDisplayName(participant));
        break;
    case EventType::ConferenceParticipantRemoved:
        m_important = true;
        m_eventDetails = eventText("conference_participant_removed_event", "%1 is no longer in the conversation")
                             .arg(ToolModel::getDisplayName(participant));
        break;
    case EventType::ConferenceParticipantSetAdmin:
        m_eventDetails = eventText("conference_participant_set_admin_event", "%1 is now an admin").arg(ToolModel::getDisplayName(participant));
        break;
    case EventType::ConferenceParticipantUnsetAdmin:
        m_eventDetails =
            eventText("conference_participant_unset_admin_event", "%1 is no longer an admin").arg(ToolModel::getDisplayName(participant));
        break;
    case EventType::ConferenceSubjectChanged:
        m_eventDetails = eventText("conference_subject_changed_event", "New subject: %1").arg(QString::fromStdString(eventLog->getSubject()));
        break;
    case EventType::ConferenceSecurityEvent:
        if (eventLog->getSecurityEventType() == tavrel::EventLog::SecurityEventType::SecurityLevelDowngraded) {
            m_important = true;
            const auto faulty = eventLog->getSecurityEventFaultyDeviceAddress();
            // The faulty device is named first, the participant only in its absence. With neither,
            // the event stays handled and important but has no text.
            const auto named = faulty ? faulty : participant;
            if (named)
                m_eventDetails = eventText("conference_security_event", "Security level degraded by %1").arg(ToolModel::getDisplayName(named));
        } else {
            m_handled = false;
        }
        break;
    case EventType::ConferenceEphemeralMessageLifetimeChanged:
        // Must match isEventHandled: with a lifetime of 0 the text and the ephemeral flag are
        // still set, but the event is not handled.
        m_handled = eventLog->getEphemeralMessageLifetime() != 0;
        m_ephemeralRelated = true;
        m_eventDetails = eventText("conference_ephemeral_message_lifetime_changed_event", "Ephemeral messages updated\nExpiration : %1")
                             .arg(Utils::getEphemeralFormatedTime(int(eventLog->getEphemeralMessageLifetime())));
        break;
    case EventType::ConferenceEphemeralMessageEnabled:
        m_ephemeralRelated = true;
        m_eventDetails = eventText("conference_ephemeral_message_enabled_event", "Ephemeral messages enabled\nExpiration : %1")
                             .arg(Utils::getEphemeralFormatedTime(int(eventLog->getEphemeralMessageLifetime())));
        break;
    // The one ephemeral event marked important, and the one whose text gives no expiration.
    case EventType::ConferenceEphemeralMessageDisabled:
        m_important = true;
        m_ephemeralRelated = true;
        m_eventDetails = eventText("conference_ephemeral_message_disabled_event", "Ephemeral messages disabled");
        break;
    // Types without a case end here unhandled and without text, so a new type needs a case here
    // and in isEventHandled to be shown.
    default:
        m_handled = false;
        break;
    }
}
