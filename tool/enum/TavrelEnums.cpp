/*
 * Carries enum values between the QML-facing types and the SDK's, and turns some of them into
 * texts, maps for QML and back from text. Conversions to and from the SDK are casts by number,
 * except where the two sides differ, as for log levels and the audio-only layout. The toVariant
 * functions take their display text from the toString overloads, and the list functions apply
 * toVariant to each element. registerMetaTypes makes the types known to Qt and the namespace
 * reachable from QML, so it has to run before any QML that imports it is loaded.
 */
#include "tool/enum/TavrelEnums.h"

#include <QMetaEnum>
#include <QQmlEngine>

namespace TavrelEnums {

// This and the casts below carry the underlying number over without a check, so an enumerator
// needs the same number on both sides. One inserted in the middle of an SDK enum still compiles
// here but shifts the meaning of those after it.
tavrel::MediaEncryption toTavrel(const MediaEncryption &value) { return static_cast<tavrel::MediaEncryption>(value); }
MediaEncryption fromTavrel(const tavrel::MediaEncryption &value) { return static_cast<MediaEncryption>(value); }
tavrel::Friend::Capability toTavrel(const FriendCapability &value) { return static_cast<tavrel::Friend::Capability>(value); }
FriendCapability fromTavrel(const tavrel::Friend::Capability &value) { return static_cast<FriendCapability>(value); }
tavrel::EventLog::Type toTavrel(const EventLogType &value) { return static_cast<tavrel::EventLog::Type>(value); }
EventLogType fromTavrel(const tavrel::EventLog::Type &value) { return static_cast<EventLogType>(value); }
tavrel::ChatMessage::State toTavrel(const ChatMessageState &value) { return static_cast<tavrel::ChatMessage::State>(value); }
ChatMessageState fromTavrel(const tavrel::ChatMessage::State &value) { return static_cast<ChatMessageState>(value); }
tavrel::ChatRoom::State toTavrel(const ChatRoomState &value) { return static_cast<tavrel::ChatRoom::State>(value); }
ChatRoomState fromTavrel(const tavrel::ChatRoom::State &value) { return static_cast<ChatRoomState>(value); }
tavrel::Call::State toTavrel(const CallState &value) { return static_cast<tavrel::Call::State>(value); }
CallState fromTavrel(const tavrel::Call::State &value) { return static_cast<CallState>(value); }
tavrel::Call::Status toTavrel(const CallStatus &value) { return static_cast<tavrel::Call::Status>(value); }
CallStatus fromTavrel(const tavrel::Call::Status &value) { return static_cast<CallStatus>(value); }
tavrel::SecurityLevel toTavrel(const SecurityLevel &value) { return static_cast<tavrel::SecurityLevel>(value); }
SecurityLevel fromTavrel(const tavrel::SecurityLevel &value) { return static_cast<SecurityLevel>(value); }
ConferenceSecurityLevel fromTavrel(const tavrel::Conference::SecurityLevel &value) { return static_cast<ConferenceSecurityLevel>(value); }
tavrel::Call::Dir toTavrel(const CallDir &value) { return static_cast<tavrel::Call::Dir>(value); }
CallDir fromTavrel(const tavrel::Call::Dir &value) { return static_cast<CallDir>(value); }
tavrel::Reason toTavrel(const Reason &value) { return static_cast<tavrel::Reason>(value); }
Reason fromTavrel(const tavrel::Reason &value) { return static_cast<Reason>(value); }
// Not the inverse of toTavrel for the audio-only layout: AudioOnly goes out as the SDK's Grid, and
// Grid comes back as the enumerator with Grid's number. Whoever needs the audio-only choice has to
// keep it apart from the SDK's layout.
ConferenceLayout fromTavrel(const tavrel::Conference::Layout &value) { return static_cast<ConferenceLayout>(value); }
tavrel::ConferenceInfo::State toTavrel(const ConferenceInfoState &value) { return static_cast<tavrel::ConferenceInfo::State>(value); }
ConferenceInfoState fromTavrel(const tavrel::ConferenceInfo::State &value) { return static_cast<ConferenceInfoState>(value); }
tavrel::ConferenceScheduler::State toTavrel(const ConferenceSchedulerState &value) { return static_cast<tavrel::ConferenceScheduler::State>(value); }
ConferenceSchedulerState fromTavrel(const tavrel::ConferenceScheduler::State &value) { return static_cast<ConferenceSchedulerState>(value); }
tavrel::MagicSearch::Aggregation toTavrel(const MagicSearchAggregation &value) { return static_cast<tavrel::MagicSearch::Aggregation>(value); }
MagicSearchAggregation fromTavrel(const tavrel::MagicSearch::Aggregation &value) { return static_cast<MagicSearchAggregation>(value); }
tavrel::MagicSearch::Source toTavrel(const MagicSearchSource &value) { return static_cast<tavrel::MagicSearch::Source>(value); }
MagicSearchSource fromTavrel(const tavrel::MagicSearch::Source &value) { return static_cast<MagicSearchSource>(value); }
tavrel::ParticipantDevice::State toTavrel(const ParticipantDeviceState &value) { return static_cast<tavrel::ParticipantDevice::State>(value); }
ParticipantDeviceState fromTavrel(const tavrel::ParticipantDevice::State &value) { return static_cast<ParticipantDeviceState>(value); }
tavrel::Participant::Role toTavrel(const ParticipantRole &value) { return static_cast<tavrel::Participant::Role>(value); }
ParticipantRole fromTavrel(const tavrel::Participant::Role &value) { return static_cast<ParticipantRole>(value); }
tavrel::RegistrationState toTavrel(const RegistrationState &value) { return static_cast<tavrel::RegistrationState>(value); }
RegistrationState fromTavrel(const tavrel::RegistrationState &value) { return static_cast<RegistrationState>(value); }
tavrel::Tunnel::Mode toTavrel(const TunnelMode &value) { return static_cast<tavrel::Tunnel::Mode>(value); }
TunnelMode fromTavrel(const tavrel::Tunnel::Mode &value) { return static_cast<TunnelMode>(value); }
tavrel::Recorder::State toTavrel(const RecorderState &value) { return static_cast<tavrel::Recorder::State>(value); }
RecorderState fromTavrel(const tavrel::Recorder::State &value) { return static_cast<RecorderState>(value); }
tavrel::TransportType toTavrel(const TransportType &value) { return static_cast<tavrel::TransportType>(value); }
TransportType fromTavrel(const tavrel::TransportType &value) { return static_cast<TransportType>(value); }
tavrel::VideoSourceScreenSharingType toTavrel(const VideoSourceScreenSharingType &value) { return static_cast<tavrel::VideoSourceScreenSharingType>(value); }
VideoSourceScreenSharingType fromTavrel(const tavrel::VideoSourceScreenSharingType &value) { return static_cast<VideoSourceScreenSharingType>(value); }

// AudioOnly has to be caught before the cast, which would pass its number on to an SDK enum that
// has no such layout.
tavrel::Conference::Layout toTavrel(const ConferenceLayout &value) {
    // The SDK has no audio-only layout: it is a grid without video.
    return value == ConferenceLayout::AudioOnly ? tavrel::Conference::Layout::Grid
                                                : static_cast<tavrel::Conference::Layout>(value);
}

// The switch has no default, so a compiler that checks enum switches can point out a message type
// without a case.
tavrel::LogLevel toTavrel(const QtMsgType &type) {
    switch (type) {
    case QtDebugMsg: return tavrel::LogLevel::Debug;
    case QtInfoMsg: return tavrel::LogLevel::Message;
    case QtWarningMsg: return tavrel::LogLevel::Warning;
    case QtCriticalMsg: return tavrel::LogLevel::Error;
    case QtFatalMsg: return tavrel::LogLevel::Fatal;
    }
    // Reached only by a number outside the five types above, which is logged at Trace instead of
    // being dropped.
    return tavrel::LogLevel::Trace;
}

// Not an exact inverse of toTavrel: levels without a case of their own share QtInfoMsg. Message
// comes back as Message on a round trip, but Trace becomes QtInfoMsg and then Message.
QtMsgType fromTavrel(const tavrel::LogLevel &level) {
    switch (level) {
    case tavrel::LogLevel::Debug: return QtDebugMsg;
    case tavrel::LogLevel::Warning: return QtWarningMsg;
    case tavrel::LogLevel::Error: return QtCriticalMsg;
    case tavrel::LogLevel::Fatal: return QtFatalMsg;
    default: return QtInfoMsg;
    }
}

// The strings are catalogue ids, not texts: without a loaded translation tr() returns the id
// itself, and that is what the user would see. Only the chat message states fall back to English,
// through stateText.
QString toString(MediaEncryption value) {
    switch (value) {
    case MediaEncryption::None: return QObject::tr("media_encryption_none");
    case MediaEncryption::Srtp: return QObject::tr("media_encryption_srtp");
    case MediaEncryption::Zrtp: return QObject::tr("media_encryption_post_quantum");
    case MediaEncryption::Dtls: return QObject::tr("media_encryption_dtls");
    }
    // A number outside the enum, which an unchecked cast can produce, gives a null string.
    return {};
}

// A state's text from the catalogue, else its English text: the ids alone are no text to show.
static QString stateText(const char *id, const char *english) {
    // tr() returns its argument when the catalogue has no entry, so a result equal to the id means
    // untranslated. Without a catalogue "message_state_in_progress" comes back unchanged and
    // "delivery in progress" is returned. The English text is read as Latin-1, so it must stay
    // within that set.
    const QString translated = QObject::tr(id);
    return translated == QLatin1String(id) ? QString::fromLatin1(english) : translated;
}

QString toString(ChatMessageState value) {
    switch (value) {
    case ChatMessageState::StateIdle: return stateText("message_state_idle", "idle");
    case ChatMessageState::StateInProgress: return stateText("message_state_in_progress", "delivery in progress");
    case ChatMessageState::StateDelivered: return stateText("message_state_delivered", "sent");
    case ChatMessageState::StateNotDelivered: return stateText("message_state_not_delivered", "error");
    case ChatMessageState::StateFileTransferError: return stateText("message_state_file_transfer_error", "cannot get file from server");
    case ChatMessageState::StateFileTransferDone:
        return stateText("message_state_file_transfer_done", "file transfer has been completed successfully");
    case ChatMessageState::StateDeliveredToUser: return stateText("message_state_delivered_to_user", "received");
    case ChatMessageState::StateDisplayed: return stateText("message_state_displayed", "read");
    case ChatMessageState::StateFileTransferInProgress: return stateText("message_state_file_transfer__in_progress", "file transfer in progress");
    case ChatMessageState::StatePendingDelivery: return stateText("message_state_pending_delivery", "pending delivery");
    case ChatMessageState::StateFileTransferCancelling: return stateText("message_state_file_transfer_cancelling", "file transfer canceled");
    // A queued message has no text and leaves the switch for the empty string. Its case is still
    // listed so that the switch names the state and compiler warnings about unhandled enumerators
    // stay useful.
    case ChatMessageState::StateQueued: break;
    }
    return {};
}

// These texts bypass tr() and are the same in every language; EnumsToString::statusToString hands
// them to QML as they are.
QString toString(CallStatus value) {
    switch (value) {
    case CallStatus::Success: return QStringLiteral("Success");
    case CallStatus::Aborted: return QStringLiteral("Aborted");
    case CallStatus::Missed: return QStringLiteral("Missed");
    case CallStatus::Declined: return QStringLiteral("Declined");
    case CallStatus::EarlyAborted: return QStringLiteral("EarlyAborted");
    case CallStatus::AcceptedElsewhere: return QStringLiteral("AcceptedElsewhere");
    case CallStatus::DeclinedElsewhere: return QStringLiteral("DeclinedElsewhere");
    }
    return {};
}

// Takes the SDK's own enum, so the caller needs no fromTavrel first. The texts are fixed English,
// like those of CallStatus.
QString toString(tavrel::Conference::SecurityLevel value) {
    switch (value) {
    case tavrel::Conference::SecurityLevel::None: return QStringLiteral("None");
    case tavrel::Conference::SecurityLevel::PointToPoint: return QStringLiteral("Point to point");
    case tavrel::Conference::SecurityLevel::EndToEnd: return QStringLiteral("End to end");
    }
    return {};
}

// Translated, unlike the call status, so the result changes with the language and should not be
// compared with a fixed word. The ids are readable words here, which makes a missing translation
// harmless.
QString toString(CallDir value) {
    switch (value) {
    case CallDir::Outgoing: return QObject::tr("outgoing");
    case CallDir::Incoming: return QObject::tr("incoming");
    }
    return {};
}

// The default covers AudioOnly and also any number outside the enum, so a layout always gets a
// text; toVariant(ConferenceLayout) relies on that.
QString toString(ConferenceLayout value) {
    switch (value) {
    case ConferenceLayout::ActiveSpeaker: return QObject::tr("conference_layout_active_speaker");
    case ConferenceLayout::Grid: return QObject::tr("conference_layout_grid");
    default: return QObject::tr("conference_layout_audio_only");
    }
}

// Gives the enumerator's name as declared, untranslated, which fromString can read back. For a
// number without a name valueToKey returns null, and fromLatin1 turns that into a null string.
QString toString(Presence value) {
    return QString::fromLatin1(QMetaEnum::fromType<Presence>().valueToKey(int(value)));
}

// These names are the ones the transport fromString accepts, so a known transport survives the way
// to text and back.
QString toString(TransportType value) {
    switch (value) {
    case TransportType::Udp: return QStringLiteral("UDP");
    case TransportType::Tcp: return QStringLiteral("TCP");
    case TransportType::Tls: return QStringLiteral("TLS");
    case TransportType::Dtls: return QStringLiteral("DTLS");
    }
    return {};
}

// Looks the text up as an enumerator name, with case significant: "Undefined" is found,
// "undefined" is not. The ok flag decides, because the -1 that keyToValue returns for an unknown
// name could also be an enumerator's number. An unknown or empty text gives Presence::Undefined.
Presence fromString(const QString &text) {
    bool ok = false;
    const int value = QMetaEnum::fromType<Presence>().keyToValue(text.toUtf8().constData(), &ok);
    return ok ? Presence(value) : Presence::Undefined;
}

// Ignores case but not surrounding blanks: "tls" becomes "TLS" and gives Tls, while " tls" matches
// nothing. Unmatched text, the empty one included, gives Udp, so the caller cannot tell a bad name
// from "udp". A null target is left alone.
void fromString(const QString &text, TransportType *transport) {
    if (!transport)
        return;
    const QString upper = text.toUpper();
    if (upper == u"TCP")
        *transport = TransportType::Tcp;
    else if (upper == u"UDP")
        *transport = TransportType::Udp;
    else if (upper == u"TLS")
        *transport = TransportType::Tls;
    else if (upper == u"DTLS")
        *transport = TransportType::Dtls;
    else
        *transport = TransportType::Udp;
}

// Builds the entry a QML list shows: "id" holds the enum value to hand back, "display_name" its
// text. The cases share one return and serve as a filter, so a number outside the enum gives an
// empty map instead of an entry with a blank name.
QVariantMap toVariant(MediaEncryption value) {
    switch (value) {
    case MediaEncryption::None:
    case MediaEncryption::Srtp:
    case MediaEncryption::Zrtp:
    case MediaEncryption::Dtls:
        return {{QStringLiteral("id"), QVariant::fromValue(value)}, {QStringLiteral("display_name"), toString(value)}};
    }
    return {};
}

// Needs no filter like the one for MediaEncryption, since toString has a text for every layout
// value.
QVariantMap toVariant(ConferenceLayout value) {
    return {{QStringLiteral("id"), QVariant::fromValue(value)}, {QStringLiteral("display_name"), toString(value)}};
}

// Keeps order and duplicates, and a value toVariant does not know still adds an empty map. Entry i
// therefore belongs to values[i], and an index picked in QML can be used on the input list.
QVariantList mediaEncryptionsToVariant(const QList<MediaEncryption> &values) {
    QVariantList list;
    for (const auto value : values)
        list.append(QVariant(toVariant(value)));
    return list;
}

// Same order and length as the input; each entry has both keys, as toVariant(ConferenceLayout) has
// no empty result.
QVariantList conferenceLayoutsToVariant(const QList<ConferenceLayout> &values) {
    QVariantList list;
    for (const auto value : values)
        list.append(QVariant(toVariant(value)));
    return list;
}

// Registration lets these types be stored in QVariant and carried by queued signals under their
// names. A new enum of the bridge that travels that way belongs in this list.
void registerMetaTypes() {
    qRegisterMetaType<CallState>();
    qRegisterMetaType<CallStatus>();
    qRegisterMetaType<SecurityLevel>();
    qRegisterMetaType<ConferenceSecurityLevel>();
    qRegisterMetaType<ChatMessageState>();
    qRegisterMetaType<ChatRoomState>();
    qRegisterMetaType<ConferenceLayout>();
    qRegisterMetaType<ConferenceInfoState>();
    qRegisterMetaType<ConferenceSchedulerState>();
    qRegisterMetaType<EventLogType>();
    qRegisterMetaType<FriendCapability>();
    qRegisterMetaType<MediaEncryption>();
    qRegisterMetaType<ParticipantDeviceState>();
    qRegisterMetaType<PlaybackState>();
    qRegisterMetaType<RecorderState>();
    qRegisterMetaType<RegistrationState>();
    qRegisterMetaType<TunnelMode>();
    qRegisterMetaType<TransportType>();
    qRegisterMetaType<VideoSourceScreenSharingType>();
    qRegisterMetaType<Presence>();
    // Publishes the namespace's meta-object, so QML reads enumerators as TavrelEnums.Name after
    // importing Tavrel 1.0. There is no object to create: an attempt in QML fails with the message
    // given here.
    qmlRegisterUncreatableMetaObject(TavrelEnums::staticMetaObject, "Tavrel", 1, 0, "TavrelEnums",
                                     QStringLiteral("Only enums"));
}

} // namespace TavrelEnums
