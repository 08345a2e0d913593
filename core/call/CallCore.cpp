/*
 * Mirrors one SDK call as an object for the GUI, across two threads. The constructor copies the
 * call's facts in the SDK thread; setSelf then links core and model, which needs the shared
 * pointer that exists only after construction. Requests travel as signals of the core to the model
 * in the SDK thread. Model events read the SDK there and post finished values to setters in the
 * GUI thread. Facts are posted before the state they belong to, and an end state clears the round
 * trip and the key history.
 */
#include "CallCore.h"

#include "core/IGuiApplicationPort.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ConferenceGui.h"
#include "tool/number/ConfiguredCountry.h"
#include "model/call/GroupCallClock.h"
#include "model/call/LocalCallEnds.h"
#include "model/core/CoreModel.h"
#include "model/search/MagicSearchModel.h"
#include "model/setting/SettingsModel.h"
#include "model/supervisor/SpyCallPresentation.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "model/tool/ToolModel.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include "sdk/CallLog.h"
#include "sdk/CallParams.h"
#include "sdk/CallStats.h"
#include "sdk/VideoDefinition.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "sdk/MagicSearch.h"
#include "sdk/PayloadType.h"
#include "sdk/Vcard.h"
#include "sdk/c/tavrel_call_c.h"
#include "sdk/c/tavrel_friend_c.h"

#include <atomic>
#include <QCoreApplication>
#include <QFileInfo>
#include <QQmlEngine>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallCore)

namespace {
// A text of the call objects: the catalogue's translation of the key in the class's context,
// or the English text while the catalogue has none for it.
QString text(const char *key, const char *english) {
    // translate returns the key itself when the catalogue has no entry, and that is how a missing
    // translation is recognised here.
    const QString translated = QCoreApplication::translate("CallCore", key);
    return translated == QLatin1String(key) ? QString::fromUtf8(english) : translated;
}

// Only while the parameters carry video: an audio call keeps the default send-receive
// direction of its unused video stream.
bool sendsVideo(const std::shared_ptr<const tavrel::CallParams> &params) {
    // Missing parameters read as no video, so callers can pass on what the SDK gave them without a
    // check.
    if (!params || !params->videoEnabled())
        return false;
    const auto direction = params->getVideoDirection();
    return direction == tavrel::MediaDirection::SendOnly || direction == tavrel::MediaDirection::SendRecv;
}

bool isEndState(TavrelEnums::CallState state) {
    // Error counts as an end too, so a failed call loses its round trip and key history just like
    // one that was hung up.
    return state == TavrelEnums::CallState::Error || state == TavrelEnums::CallState::End ||
           state == TavrelEnums::CallState::Released;
}

QString uriOnly(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}

QString friendName(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return QString();
    // The full name of the vCard wins; a contact without a vCard, or with an empty name in it,
    // falls back to the name kept on the contact itself.
    const auto vcard = contact->getVcard();
    if (vcard && !vcard->getFullName().empty())
        return Utils::coreStringToAppString(vcard->getFullName());
    return Utils::coreStringToAppString(contact->getName());
}

QString bandwidthText(const std::shared_ptr<const tavrel::CallStats> &stats) {
    // Upload stands first and download second, each rounded to a whole number: 63.6 shows as 64.
    // Filling in a chain works because arrows and integers cannot contain a placeholder.
    return text("call_stats_bandwidth_label", "Bandwidth : %1 %2 kbits/s %3 %4 kbits/s")
        .arg(u"\u2191"_s)
        .arg(qlonglong(std::round(double(stats->getUploadBandwidth()))))
        .arg(u"\u2193"_s)
        .arg(qlonglong(std::round(double(stats->getDownloadBandwidth()))));
}

QString lossRateText(const std::shared_ptr<const tavrel::CallStats> &stats) {
    // The sign after each placeholder is plain text and survives the fill: 1.5 and 0 read "Loss
    // rate: 1.5% 0%".
    return text("call_stats_loss_rate_label", "Loss rate: %1% %2%")
        .arg(double(stats->getSenderLossRate()))
        .arg(double(stats->getReceiverLossRate()));
}

// SDK thread: a core over a copy of the call's screen-sharing source, or over none.
QSharedPointer<VideoSourceDescriptorCore> sourceCoreOf(const std::shared_ptr<tavrel::Call> &call) {
    const auto source = call ? call->getVideoSource() : nullptr;
    return VideoSourceDescriptorCore::create(source ? source->clone() : nullptr);
}

QString codecText(const std::shared_ptr<const tavrel::PayloadType> &payload) {
    // The clock rate is divided as an integer, so 48000 shows as 48 and 44100 as 44.
    return text("call_stats_codec_label", "Codec: %1 / %2 kHz")
        .arg(Utils::coreStringToAppString(payload->getMimeType()))
        .arg(payload->getClockRate() / 1000);
}
} // namespace

// --- Construction

QSharedPointer<CallCore> CallCore::create(const std::shared_ptr<tavrel::Call> &call) {
    // deleteLater takes the place of delete because the last reference may be dropped in the SDK
    // thread, while the destructor has to run in the GUI thread to which the object is moved.
    QSharedPointer<CallCore> core(new CallCore(call), &QObject::deleteLater);
    core->setSelf(core);
    // Moved last and from the thread that still owns the object, as Qt requires. After this the
    // SDK thread reaches the core through posted work.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

namespace {
// The encryption the call's media runs with (the SDK's current parameters); None before any.
TavrelEnums::MediaEncryption runningEncryption(const std::shared_ptr<tavrel::Call> &call) {
    const auto current = call ? call->getCurrentParams() : nullptr;
    return current ? TavrelEnums::fromTavrel(current->getMediaEncryption()) : TavrelEnums::MediaEncryption::None;
}

QString nextCallReference() {
    // The counter is atomic and raised before use, so two calls cannot share a reference within
    // one run. The text is hexadecimal: the tenth call gets "a" and the seventeenth "11".
    static std::atomic<quint64> s_lastCallReference{0};
    return QString::number(++s_lastCallReference, 16);
}
} // namespace

// Fills the fields directly instead of through setters, since setters such as setState demand the
// GUI thread and this runs in the SDK thread. A null call still gets a model, but the fields read
// from a call keep their defaults.
CallCore::CallCore(const std::shared_ptr<tavrel::Call> &call) : m_callReference(nextCallReference()) {
    // Keeps the QML engine from collecting the object, whose life belongs to the shared pointer
    // made in create.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    qDebug() << "[CallCore] new" << this;
    Thread::mustBeInTavrelThread(getClassName());
    // getVoicemailEligible depends on the state and on the conference, so a change of either is
    // announced as a voicemail change as well.
    connect(this, &CallCore::stateChanged, this, &CallCore::voicemailChanged);
    connect(this, &CallCore::conferenceChanged, this, &CallCore::voicemailChanged);

    m_model = Utils::makeQObject_ptr<CallModel>(call);
    if (!call)
        return;
    m_dir = TavrelEnums::fromTavrel(call->getDir());

    const auto coreModel = CoreModel::getInstance();
    const auto service = coreModel ? coreModel->getVoicemailService() : nullptr;
    m_voicemailBusy = service && service->dropping(call);
    m_voicemailStatus = m_voicemailBusy ? text("voicemail_dropping_status", "Dropping voicemail") : QString();

    m_duration = call->getDuration();
    m_groupDuration = GroupCallClock::duration(call);
    // The object may be made for a call that is already running; a duration above zero marks it as
    // started from the outset.
    m_isStarted = m_duration > 0;

    const auto params = call->getParams();
    m_localVideoEnabled = sendsVideo(params);
    // The camera counts only while video is being sent: a call that just receives video starts
    // with both flags false, even when its parameters have the camera enabled.
    m_cameraEnabled = m_localVideoEnabled && params && params->cameraEnabled();
    qDebug().noquote() << log().arg(u"create call with camera enabled %1 %2"_s.arg(
                              m_localVideoEnabled ? u"true"_s : u"false"_s, m_cameraEnabled ? u"true"_s : u"false"_s));
    const auto remoteParams = call->getRemoteParams();
    m_remoteVideoEnabled = sendsVideo(remoteParams);
    m_state = TavrelEnums::fromTavrel(call->getState());
    m_endedByUser = call->isEnded() && LocalCallEnds::endedHere(call);

    const auto callLog = call->getCallLog();
    const auto remote = callLog ? callLog->getRemoteAddress() : nullptr;
    m_remoteAddress = uriOnly(remote);
    m_remoteUsername = remote ? Utils::coreStringToAppString(remote->getUsername()) : QString();
    m_callId = callLog ? Utils::coreStringToAppString(callLog->getCallId()) : QString();

    // The list makes its core while the supervision dial is still being placed: the dialled
    // address marks it before the registry knows the call itself.
    m_isSupervision = SpyCallRegistry::isSpyCall(call) ||
                      (call->getDir() == tavrel::Call::Dir::Outgoing && SpyCallRegistry::isDialled(call->getRemoteAddress()));
    // A supervision call takes its name, address and user name from the supervision presentation,
    // over the values just read from the log, and goes through neither the contact book nor the
    // directories.
    if (m_isSupervision) {
        const auto display =
            quillet::supervisor::SpyCallPresentation::spyDisplay(SpyCallRegistry::agentDisplayName(call));
        m_remoteName = display.name;
        m_remoteAddress = display.address;
        m_remoteUsername = display.username;
        m_searchRemoteFriend = false;
    } else {
        const auto contact = remote ? ToolModel::findFriendByAddress(remote) : nullptr;
        const QString bookName = RemotePartySdkAdapter::contactBookName(contact ? toC(contact.get()) : nullptr);
        const auto presentation = RemotePartySdkAdapter::presentCall(toC(call.get()), bookName, ConfiguredCountry::get());
        // An empty presented address leaves the one taken from the call log in place.
        if (!presentation.address.isEmpty())
            m_remoteAddress = presentation.address;
        m_remoteIdentityHint = presentation.assertedIdentity;
        m_remoteName = presentation.presentation.primaryText;
        m_remoteNumber = presentation.presentation.secondaryText;
        const auto sdkCore = coreModel ? coreModel->getCore() : nullptr;
        // A directory search is worth starting only when the contact book has no match and at
        // least one remote directory exists. setSelf reads this flag after construction, since the
        // search needs the shared pointer.
        m_searchRemoteFriend = !contact && sdkCore && !sdkCore->getRemoteContactDirectories().empty();
    }

    m_localAddress = callLog ? uriOnly(callLog->getLocalAddress()) : QString();
    m_status = callLog ? TavrelEnums::fromTavrel(callLog->getStatus()) : TavrelEnums::CallStatus::Success;
    m_transferState = TavrelEnums::fromTavrel(call->getTransferState());
    m_localToken = m_model->getLocalAtuhenticationToken();
    m_remoteTokens = m_model->getRemoteAtuhenticationTokens();
    m_encryption = runningEncryption(call);
    m_isMismatch = call->getZrtpCacheMismatchFlag();
    // getEncryptionString reads the post-quantum flag from these details, so they are filled at
    // once when the call already runs with ZRTP.
    if (m_encryption == TavrelEnums::MediaEncryption::Zrtp)
        m_zrtpStats = zrtpStatsOf(call->getStats(int(tavrel::CallStats::Type::Audio)));

    if (const auto conference = call->getConference()) {
        m_isConference = true;
        m_conference = ConferenceCore::create(conference);
        const auto conferenceParams = conference->getCurrentParams();
        // Whatever is not end-to-end, missing parameters included, reads as point-to-point, so the
        // stronger level is not claimed without a source.
        m_conferenceSecurityLevel =
            conferenceParams && conferenceParams->getSecurityLevel() == tavrel::Conference::SecurityLevel::EndToEnd
                ? TavrelEnums::ConferenceSecurityLevel::EndToEnd
                : TavrelEnums::ConferenceSecurityLevel::PointToPoint;
        // Inside a conference the mute flag is the conference's own; the call's flag is read only
        // outside one.
        m_microphoneMuted = conference->getMicrophoneMuted();
    } else {
        m_microphoneMuted = call->getMicrophoneMuted();
    }
    m_speakerMuted = call->getSpeakerMuted();
    m_videoSourceDescriptor = sourceCoreOf(call);
    m_paused = m_state == TavrelEnums::CallState::Pausing || m_state == TavrelEnums::CallState::Paused ||
               m_state == TavrelEnums::CallState::PausedByRemote;
    m_recording = params && params->isRecording();
    m_remoteRecording = remoteParams && remoteParams->isRecording();
    m_microphoneVolume = call->getRecordVolume();
    m_recordable = m_state == TavrelEnums::CallState::StreamsRunning;
    if (const auto settings = SettingsModel::getInstance())
        m_conferenceVideoLayout = TavrelEnums::fromTavrel(settings->getDefaultConferenceLayout());
}

CallCore::~CallCore() {
    qDebug() << "[CallCore] delete" << this;
    // Holds because create gives the shared pointer a deleter that defers the deletion to the
    // object's own thread.
    Thread::mustBeInMainThread(u"~CallCore"_s);
    if (m_model) {
        // Both directions are cut first, because the model may outlive this object and must no
        // longer reach it through a direct connection.
        disconnect(m_model.get(), nullptr, this, nullptr);
        disconnect(this, nullptr, m_model.get(), nullptr);
    }
    if (m_friendSearchModel) {
        disconnect(m_friendSearchModel.get(), nullptr, this, nullptr);
        disconnect(this, nullptr, m_friendSearchModel.get(), nullptr);
    }
    // Comes last: the signal concerns the model alone and does not depend on the connections cut
    // above.
    if (m_model)
        emit m_model->removeListener();
}

// --- Wiring

void CallCore::setSelf(QSharedPointer<CallCore> me) {
    // Second half of construction, called by create before the move to the GUI thread: making the
    // connections and starting the directory search belong to the SDK thread.
    Thread::mustBeInTavrelThread(log().arg(u"void CallCore::setSelf()"_s));
    m_callModelConnection = SafeConnection<CallCore, CallModel>::create(me, m_model);
    connectRequests();
    connectModelEvents(me.toWeakRef());
    if (m_searchRemoteFriend)
        findRemoteFriend(me);
}

void CallCore::connectRequests() {
    auto connection = m_callModelConnection;
    CallModel *model = m_model.get();
    // Posts the call to the model in the SDK thread; dropped when either end is gone.
    auto toModel = [connection, model](auto &&work) {
        // The work is copied into the posted closure, since it runs later in the SDK thread, when
        // the frame that made the request is gone.
        connection->invokeToModel([model, work]() { work(model); });
    };
// Ties one request signal to the model method named last. The value is captured by copy, so an
// argument passed by reference, such as the token text, is still there when the other thread uses
// it.
#define CALL_REQUEST(Signal, Type, Operation)                                                                      \
    connection->connectFromCore(&CallCore::Signal, [toModel](Type value) {                                         \
        toModel([value](CallModel *m) { m->Operation(value); });                                                   \
    });
#define CALL_REQUEST0(Signal, Operation)                                                                           \
    connection->connectFromCore(&CallCore::Signal, [toModel]() { toModel([](CallModel *m) { m->Operation(); }); });

    // None of these lines changes a field of the core. New values come back through
    // connectModelEvents, for example with microphoneMutedChanged, so the GUI shows what the model
    // reports and not what was asked for.
    CALL_REQUEST(lAccept, bool, accept)
    CALL_REQUEST0(lDecline, decline)
    CALL_REQUEST0(lTerminate, terminate)
    CALL_REQUEST0(lTerminateAllCalls, terminateAllCalls)
    CALL_REQUEST(lSetSpeakerMuted, bool, setSpeakerMuted)
    CALL_REQUEST(lSetMicrophoneMuted, bool, setMicrophoneMuted)
    CALL_REQUEST(lSetCameraEnabled, bool, setCameraEnabled)
    CALL_REQUEST0(lStartRecording, startRecording)
    CALL_REQUEST0(lStopRecording, stopRecording)
    CALL_REQUEST(lCheckAuthenticationTokenSelected, const QString &, checkAuthenticationToken)
    CALL_REQUEST0(lSkipZrtpAuthentication, skipZrtpAuthentication)
    CALL_REQUEST(lSetConferenceVideoLayout, TavrelEnums::ConferenceLayout, changeConferenceVideoLayout)
    CALL_REQUEST(lCancelSupervisorDtmf, qulonglong, cancelSupervisorDtmf)
    CALL_REQUEST(lSetSupervisorTelephoneEventsNegotiated, bool, setSupervisorTelephoneEventsNegotiated)
#undef CALL_REQUEST
#undef CALL_REQUEST0

    // The handle is read here, in the GUI thread; only the SDK-side model of the source crosses.
    connection->connectFromCore(&CallCore::lSetVideoSourceDescriptor, [toModel](VideoSourceDescriptorGui *source) {
        // A null handle is not dropped: it travels on as a null source model.
        const auto core = source ? source->getSharedCore() : nullptr;
        const auto sourceModel = core ? core->getModel() : nullptr;
        toModel([sourceModel](CallModel *m) { m->setVideoSourceDescriptorModel(sourceModel); });
    });
    connection->connectFromCore(&CallCore::lSetPaused, [this, toModel](bool paused) {
        // Remembers the user's wish, because lResumeIfPaused leaves a call alone that was put on
        // hold this way. An explicit request also withdraws an automatic resume that is still
        // waiting for the SDK thread.
        m_pausedByUser = paused;
        if (m_pendingResume)
            m_pendingResume->store(false);
        toModel([paused](CallModel *m) { m->setPaused(paused); });
    });
    connection->connectFromCore(&CallCore::lResumeIfPaused, [this, toModel]() {
        // Does nothing in three cases: the call is not in the Paused state (PausedByRemote does
        // not count), the user asked for the pause, or a resume is already waiting.
        if (m_state != TavrelEnums::CallState::Paused || m_pausedByUser || (m_pendingResume && m_pendingResume->load()))
            return;
        // Each attempt gets its own flag, shared between this object and the posted work. If
        // lSetPaused stores false before the work runs, the resume is off.
        m_pendingResume = std::make_shared<std::atomic_bool>(true);
        toModel([flag = m_pendingResume](CallModel *m) {
            // exchange reads and clears in one step: a withdrawn resume does nothing, and after a
            // resume that ran the flag is down, so a later request can post again.
            if (flag->exchange(false))
                m->resumeIfPaused();
        });
    });
    connection->connectFromCore(&CallCore::lTransferCall, [this, connection, toModel](const QString &address) {
        toModel([this, connection, address](CallModel *m) {
            const auto target = ToolModel::interpretUrl(address);
            // Named from the address the transfer goes to, as the call list names a call to it:
            // a bare user name typed ("agent2") is a colleague, not a withheld number.
            const auto contact = target ? ToolModel::findFriendByAddress(target) : nullptr;
            // Without a contact the book name comes from a null contact, and the presentation then
            // works from the address alone.
            const QString bookName = RemotePartySdkAdapter::contactBookName(contact ? toC(contact.get()) : nullptr);
            const QString name =
                target ? RemotePartyFormatter::presentParty(uriOnly(target), bookName, QString(), QString(),
                                                            ConfiguredCountry::get())
                             .primaryText
                       : QString();
            // Posted before the transfer starts, so the name is on its way to the GUI ahead of the
            // transfer states that follow. A target that could not be interpreted gives an empty
            // name.
            connection->invokeToCore([this, name]() { setTransferTargetName(name); });
            m->transferTo(target);
        });
    });
    connection->connectFromCore(&CallCore::lTransferCallToAnother, [toModel](const QString &callId) {
        toModel([callId](CallModel *m) {
            const auto coreModel = CoreModel::getInstance();
            const auto sdkCore = coreModel ? coreModel->getCore() : nullptr;
            // Stays null for an empty call ID or without an SDK core, and is handed to the model
            // like that.
            std::shared_ptr<tavrel::Call> other;
            if (sdkCore && !callId.isEmpty())
                other = sdkCore->getCallByCallid(Utils::appStringToCoreString(callId));
            m->transferToAnother(other);
        });
    });
    connection->connectFromCore(&CallCore::lSetInputAudioDevice, [this, toModel](const QString &id) {
        // The log prefix is taken here, in the GUI thread, and travels as a copy, so the posted
        // work does not need the core.
        toModel([id, prefix = log()](CallModel *m) {
            qInfo().noquote() << prefix.arg(u"Set input audio device %1"_s.arg(id));
            // The ID is looked up in the SDK thread among the devices that can record; when none
            // matches, the model is not called and the device in use stays.
            if (const auto device = ToolModel::findAudioDevice(id, tavrel::AudioDevice::Capabilities::CapabilityRecord))
                m->setInputAudioDevice(device);
        });
    });
    connection->connectFromCore(&CallCore::lSetOutputAudioDevice, [this, toModel](const QString &id) {
        toModel([id, prefix = log()](CallModel *m) {
            qInfo().noquote() << prefix.arg(u"Set output audio device %1"_s.arg(id));
            if (const auto device = ToolModel::findAudioDevice(id, tavrel::AudioDevice::Capabilities::CapabilityPlay))
                m->setOutputAudioDevice(device);
        });
    });
    // Goes to the core first and not straight to the model, because the key history it fills
    // belongs to the GUI thread.
    connection->connectFromCore(&CallCore::lSendDtmf, [this](const QString &dtmf) { sendDtmf(dtmf); });
    // Unlike the keys of lSendDtmf, these digits do not enter the key history; their result comes
    // back as supervisorDtmfProcessed with an ID.
    connection->connectFromCore(&CallCore::lSendSupervisorDtmf, [toModel](qulonglong id, QChar digit) {
        toModel([id, digit](CallModel *m) { m->queueSupervisorDtmf(id, digit); });
    });
}

// The weak pointer tells the longer handlers whether the core still exists before they read from
// the SDK. A captured strong pointer would instead let the connection keep its own core alive.
void CallCore::connectModelEvents(const QWeakPointer<CallCore> &weak) {
    auto connection = m_callModelConnection;
    CallModel *model = m_model.get();
    // Posts the work to the core in the GUI thread; dropped when either end is gone.
    auto toCore = [connection](std::function<void()> work) { connection->invokeToCore(std::move(work)); };

// The handler runs in the SDK thread and posts a copy of the value; the setter itself runs in the
// GUI thread, where the fields are read.
#define CALL_EVENT(Signal, Type, Setter)                                                                           \
    connection->connectFromModel(&CallModel::Signal, [this, toCore](Type value) { toCore([this, value]() { Setter(value); }); });

    CALL_EVENT(microphoneMutedChanged, bool, setMicrophoneMuted)
    CALL_EVENT(speakerMutedChanged, bool, setSpeakerMuted)
    CALL_EVENT(remoteVideoEnabledChanged, bool, setRemoteVideoEnabled)
    CALL_EVENT(localVideoEnabledChanged, bool, setLocalVideoEnabled)
    CALL_EVENT(cameraEnabledChanged, bool, setCameraEnabled)
    CALL_EVENT(durationChanged, int, setDuration)
    CALL_EVENT(groupDurationChanged, int, setGroupDuration)
    CALL_EVENT(qualityUpdated, float, setCurrentQuality)
    CALL_EVENT(microphoneVolumeChanged, float, setMicrophoneVolume)
    CALL_EVENT(errorMessageChanged, const QString &, setLastErrorMessage)
    CALL_EVENT(conferenceVideoLayoutChanged, TavrelEnums::ConferenceLayout, setConferenceVideoLayout)
#undef CALL_EVENT

    connection->connectFromModel(&CallModel::videoDescriptorChanged, [this, toCore, model]() {
        // The source is copied here, in the SDK thread, so the GUI receives a finished object and
        // does not reach into the call.
        const auto source = sourceCoreOf(model->getCall());
        toCore([this, source]() { setVideoSourceDescriptor(source); });
    });
    connection->connectFromModel(&CallModel::voicemailChanged, [this, toCore](bool busy, const QString &status) {
        // The flag and its text travel in one post, so the GUI does not see a busy call with the
        // previous status text.
        toCore([this, busy, status]() { setVoicemailState(busy, status); });
    });
    connection->connectFromModel(&CallModel::statusChanged, [this, toCore](tavrel::Call::Status status) {
        toCore([this, status]() { setStatus(TavrelEnums::fromTavrel(status)); });
    });
    connection->connectFromModel(&CallModel::transferStateChanged,
                                 [this, toCore](const std::shared_ptr<tavrel::Call> &, tavrel::Call::State state) {
                                     toCore([this, state]() { setTransferState(TavrelEnums::fromTavrel(state)); });
                                 });
    connection->connectFromModel(&CallModel::dtmfProcessed, [this, toCore](int id, bool sent) {
        toCore([this, id, sent]() { onDtmfProcessed(id, sent); });
    });
    connection->connectFromModel(&CallModel::supervisorDtmfProcessed, [this, toCore](qulonglong id, bool sent) {
        toCore([this, id, sent]() { emit supervisorDtmfProcessed(id, sent); });
    });
    connection->connectFromModel(&CallModel::acceptBlocked, [this, toCore]() {
        toCore([this]() {
            emit acceptBlocked();
            IGuiApplicationPort *app = IGuiApplicationPort::instance();
            QObject *window = app ? app->getOrCreateCallsWindow() : nullptr;
            Utils::showInformationPopup(text("information_popup_error_title", "Error"),
                                        text("call_accept_blocked_message",
                                             "New calls are blocked until the application is updated."),
                                        false, window);
        });
    });

    // State: call facts first, then the refreshed mute flags on Connected, then the state, so
    // QML sees the facts before stateChanged.
    connection->connectFromModel(
        &CallModel::stateChanged,
        [this, weak, toCore](const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state, const QString &) {
            // Stops before any read from the SDK when the core is gone or there is no call to read
            // from.
            if (!weak.toStrongRef() || !call)
                return;
            const auto callLog = call->getCallLog();
            const QString callId = callLog ? Utils::coreStringToAppString(callLog->getCallId()) : QString();
            const auto conference = call->getConference();
            const bool inConference = bool(conference);
            // An invited call names the conference before it is in it; once ended it names none,
            // so the last word is kept (a call that ends no longer changes it).
            const std::optional<bool> invitation =
                conference && !conference->isHostedByFocus() ? std::optional<bool>(!conference->deviceOfCall(call))
                                                             : std::nullopt;
            const QString subject = conference ? Utils::coreStringToAppString(conference->getSubject()) : QString();
            // The mute flags may have changed since the constructor read them, so they are read
            // afresh when the call connects.
            if (state == tavrel::Call::State::Connected) {
                const bool mic = call->getMicrophoneMuted();
                const bool speaker = call->getSpeakerMuted();
                toCore([this, mic, speaker]() {
                    setMicrophoneMuted(mic);
                    setSpeakerMuted(speaker);
                });
            }
            const auto appState = TavrelEnums::fromTavrel(state);
            // What the media has now, not what was asked: an engine without the asked kind
            // sends the call unencrypted, and an offer answered without it is not encrypted.
            const auto encryption = runningEncryption(call);
            toCore([this, encryption]() { setEncryption(encryption); });
            // Who ended it, told before the end state: no frame reads a hang-up of ours as the peer's.
            const bool ended = state == tavrel::Call::State::End || state == tavrel::Call::State::Error;
            // The flag is only raised here. An end that did not come from this side leaves it as
            // it was.
            if (ended && LocalCallEnds::endedHere(call))
                toCore([this]() { setEndedByUser(true); });
            toCore([this, appState, callId, inConference, invitation, subject]() {
                // An empty call ID is passed over, so a state that arrives without one does not
                // wipe the ID already known.
                if (!callId.isEmpty() && callId != m_callId) {
                    m_callId = callId;
                    emit callIdChanged();
                }
                qDebug().noquote() << log().arg(u"::onStateChanged %1"_s.arg(int(appState)));
                setRecordable(appState == TavrelEnums::CallState::StreamsRunning);
                setPaused(appState == TavrelEnums::CallState::Paused ||
                          appState == TavrelEnums::CallState::PausedByRemote);
                if (m_conference)
                    m_conference->setSubject(subject);
                setIsConference(inConference);
                if (invitation)
                    setConferenceInvitation(*invitation);
            });
            toCore([this, appState]() { setState(appState); });
        });

    connection->connectFromModel(
        &CallModel::encryptionChanged,
        [this, weak, toCore, model](const std::shared_ptr<tavrel::Call> &call, bool, const QString &) {
            if (!weak.toStrongRef() || !call)
                return;
            const auto current = call->getCurrentParams();
            const auto encryption =
                current ? TavrelEnums::fromTavrel(current->getMediaEncryption()) : TavrelEnums::MediaEncryption::None;
            const bool verified = model->getAuthenticationTokenVerified();
            const bool mismatch = model->getZrtpCaseMismatch();
            const QString localToken = model->getLocalAtuhenticationToken();
            const QStringList remoteTokens = model->getRemoteAtuhenticationTokens();
            // The tokens and the two flags are set ahead of the encryption, so whoever reacts to
            // the encryption change finds the tokens that belong to it.
            toCore([this, encryption, verified, mismatch, localToken, remoteTokens]() {
                setLocalToken(localToken);
                setRemoteTokens(remoteTokens);
                setIsMismatch(mismatch);
                setTokenVerified(verified);
                setEncryption(encryption);
            });
            const ZrtpStats zrtp = buildZrtpStats(call);
            toCore([this, zrtp]() { setZrtpStats(zrtp); });
        });

    connection->connectFromModel(
        &CallModel::conferenceChanged, [this, weak, toCore](const std::shared_ptr<tavrel::Conference> &conference) {
            if (!weak.toStrongRef())
                return;
            // A null conference means that the call is in none any more; the core's conference is
            // cleared and no level is worked out.
            if (!conference) {
                toCore([this]() { setConference(nullptr); });
                return;
            }
            const auto conferenceCore = ConferenceCore::create(conference);
            const auto params = conference->getCurrentParams();
            if (params)
                qInfo().noquote() << log().arg(u"Conference security level: %1"_s.arg(
                                         TavrelEnums::toString(params->getSecurityLevel())));
            else
                qInfo().noquote() << log().arg(u"no conference params"_s);
            const auto level = params && params->getSecurityLevel() == tavrel::Conference::SecurityLevel::EndToEnd
                                   ? TavrelEnums::ConferenceSecurityLevel::EndToEnd
                                   : TavrelEnums::ConferenceSecurityLevel::PointToPoint;
            // The level goes ahead of the conference, so whoever reacts to the new conference
            // already reads the level that belongs to it.
            toCore([this, level]() { setConferenceSecurityLevel(level); });
            toCore([this, conferenceCore]() {
                setConference(conferenceCore);
                // The call list is updated after setConference, so that it sees this call's new
                // conference and not the one before.
                if (IGuiApplicationPort *app = IGuiApplicationPort::instance())
                    if (const auto list = app->getCallList())
                        list->updateHaveNonAdminMeeting();
            });
        });

    connection->connectFromModel(
        &CallModel::statsUpdated,
        [this, weak, toCore](const std::shared_ptr<tavrel::Call> &call,
                             const std::shared_ptr<const tavrel::CallStats> &stats) {
            if (!weak.toStrongRef() || !call || !stats)
                return;
            // The texts are built here, in the SDK thread. The round trip is taken from the audio
            // statistics alone, so a video update does not overwrite it.
            if (stats->getType() == tavrel::CallStats::Type::Audio) {
                const AudioStats audio = buildAudioStats(call);
                const int rtt = roundTripMs(double(stats->getRoundTripDelay()));
                toCore([this, audio, rtt]() {
                    setAudioStats(audio);
                    setMediaRttMs(rtt);
                });
            } else if (stats->getType() == tavrel::CallStats::Type::Video) {
                const VideoStats video = buildVideoStats(call);
                toCore([this, video]() { setVideoStats(video); });
            }
        });

    // The notice says a recording was saved only when one really ended and its file exists.
    connection->connectFromModel(
        &CallModel::recordingChanged,
        [this, weak, toCore, model](const std::shared_ptr<tavrel::Call> &, bool recording) {
            if (!weak.toStrongRef())
                return;
            const QString path = model->getRecordFile();
            toCore([this, recording, path]() {
                // Has to be worked out before setRecording changes m_recording; afterwards a
                // recording that just stopped could not be told from a repeated false.
                const bool ended = m_recording && !recording;
                setRecording(recording);
                if (!ended || path.isEmpty() || !QFileInfo::exists(path))
                    return;
                IGuiApplicationPort *app = IGuiApplicationPort::instance();
                QObject *window = app ? app->getOrCreateCallsWindow() : nullptr;
                Utils::showInformationPopup(text("call_record_end_message", "Recording ended"),
                                            text("call_record_saved_in_file_message",
                                                 "Recording has been saved in file : %1")
                                                .arg(path),
                                            true, window);
            });
        });

    connection->connectFromModel(
        &CallModel::remoteRecording, [this, weak, toCore](const std::shared_ptr<tavrel::Call> &call, bool recording) {
            if (!weak.toStrongRef())
                return;
            // Two separate facts are carried: whether the conference is being recorded, which is
            // false outside one, and whether the remote party records.
            const auto conference = call ? call->getConference() : nullptr;
            const bool conferenceRecording = conference && conference->isRecording();
            toCore([this, recording, conferenceRecording]() {
                if (m_conference)
                    m_conference->setRecording(conferenceRecording);
                setRemoteRecording(recording);
            });
        });

    connection->connectFromModel(&CallModel::authenticationTokenVerified,
                                 [this, toCore](const std::shared_ptr<tavrel::Call> &, bool verified) {
                                     // A refused token shows as a mismatch and an accepted one
                                     // clears it. The signal follows for either result, once both
                                     // flags hold their new values.
                                     toCore([this, verified]() {
                                         setTokenVerified(verified);
                                         setIsMismatch(!verified);
                                         emit tokenVerified();
                                     });
                                 });

    // Headset buttons.
    connection->connectFromModel(&CallModel::headsetAnswerCallRequested, [toCore]() {
        // Captures nothing of this call: the button answers the first incoming call waiting in the
        // list, which may be another one than the call whose model reported it.
        toCore([]() {
            IGuiApplicationPort *app = IGuiApplicationPort::instance();
            const auto list = app ? app->getCallList() : nullptr;
            const auto pending = list ? list->getFirstIncommingPendingCall() : nullptr;
            if (!pending)
                return;
            auto *handle = new CallGui(pending);
            // show is invoked directly, not queued, so the window has been shown before the accept
            // request goes out.
            if (QObject *window = app->getOrCreateCallsWindow(QVariant::fromValue(handle)))
                QMetaObject::invokeMethod(window, "show", Qt::DirectConnection);
            else
                delete handle; // no window took it
            emit pending->lAccept(false);
        });
    });
    connection->connectFromModel(&CallModel::headsetRejectCallRequested, [toCore]() {
        toCore([]() {
            IGuiApplicationPort *app = IGuiApplicationPort::instance();
            const auto list = app ? app->getCallList() : nullptr;
            // As with the answer button, the first waiting call of the list is meant; when none
            // waits, nothing happens.
            if (const auto pending = list ? list->getFirstIncommingPendingCall() : nullptr)
                emit pending->lDecline();
        });
    });
    connection->connectFromModel(&CallModel::headsetEndCallRequested, [this, toCore]() {
        toCore([this]() {
            // The window is marked before the terminate request goes out, so the mark is there
            // when the end of the call reaches the GUI.
            if (IGuiApplicationPort *app = IGuiApplicationPort::instance())
                if (QObject *window = app->getOrCreateCallsWindow())
                    window->setProperty("callTerminatedByUser", true);
            emit lTerminate();
        });
    });
    // Goes through lSetPaused like a hold from the GUI, so it counts as the user's own and keeps
    // lResumeIfPaused from taking the call back. The resume button clears that mark the same way.
    connection->connectFromModel(&CallModel::headsetHoldCallRequested,
                                 [this, toCore]() { toCore([this]() { emit lSetPaused(true); }); });
    connection->connectFromModel(&CallModel::headsetResumeCallRequested,
                                 [this, toCore]() { toCore([this]() { emit lSetPaused(false); }); });
    // Sent as a request, so the shown flag follows from the model's own event and not from the
    // button.
    connection->connectFromModel(&CallModel::headsetMicrophoneMuteToggled, [this, toCore](bool mute) {
        toCore([this, mute]() { emit lSetMicrophoneMuted(mute); });
    });
}

// --- Remote-party lookup

void CallCore::findRemoteFriend(QSharedPointer<CallCore> me) {
    // Started from setSelf when the constructor found no contact. The name chosen there stays on
    // view until a result gives a different one.
    Thread::mustBeInTavrelThread(log().arg(u"void CallCore::findRemoteFriend()"_s));
    const auto coreModel = CoreModel::getInstance();
    const auto sdkCore = coreModel ? coreModel->getCore() : nullptr;
    if (!sdkCore)
        return;
    auto search = sdkCore->createMagicSearch();
    search->setLimitedSearch(true);
    m_friendSearchModel = Utils::makeQObject_ptr<MagicSearchModel>(search);
    m_friendSearchConnection = SafeConnection<CallCore, MagicSearchModel>::create(me, m_friendSearchModel);
    auto connection = m_friendSearchConnection;
    const QWeakPointer<CallCore> weak = me.toWeakRef();
    // Copied now, because the handler runs in the SDK thread, while the field belongs to the GUI
    // thread once the core has moved.
    const QString remoteAddress = m_remoteAddress;
    connection->connectFromModel(
        &MagicSearchModel::searchResultsReceived,
        [this, weak, connection, remoteAddress](const std::list<std::shared_ptr<tavrel::SearchResult>> &results) {
            if (!weak.toStrongRef())
                return;
            Thread::mustBeInTavrelThread(log().arg(u"CallCore remote lookup results"_s));
            // The contact book is asked again first, as it may have changed during the search.
            // After it comes the contact of the first result, and then the display name in that
            // result's address.
            auto contact = ToolModel::findFriendByAddress(remoteAddress);
            const auto first = results.empty() ? nullptr : results.front();
            if (!contact && first)
                contact = first->getFriend();
            QString displayName;
            // A directory that answered a bare address names the party by its display name.
            if (!contact && first)
                if (const auto address = first->getAddress())
                    displayName = Utils::coreStringToAppString(address->getDisplayName());
            const QString name = friendName(contact);
            connection->invokeToCore([this, name, displayName]() {
                Thread::mustBeInMainThread(log().arg(u"CallCore remote lookup presentation"_s));
                const auto presentation = RemotePartyFormatter::presentParty(m_remoteAddress, name, displayName,
                                                                             m_remoteIdentityHint,
                                                                             ConfiguredCountry::get());
                // A result that changes neither text sends no signal, so the GUI is not made to
                // redraw the same name.
                if (presentation.primaryText == m_remoteName && presentation.secondaryText == m_remoteNumber)
                    return;
                // One signal stands for both texts, so both are stored before it is sent.
                m_remoteName = presentation.primaryText;
                m_remoteNumber = presentation.secondaryText;
                emit remoteNameChanged();
            });
        });
    const auto settings = SettingsModel::getInstance();
    const bool ldap = settings && settings->getUsernameOnlyForLdapLookupsInCalls();
    const bool cardDav = settings && settings->getUsernameOnlyForCardDAVLookupsInCalls();
    // The sources are joined as bits, so each setting adds its own. Either setting also changes
    // the search text from the whole address to the user name alone.
    int sources = int(TavrelEnums::MagicSearchSource::None);
    if (ldap)
        sources |= int(TavrelEnums::MagicSearchSource::LdapServers);
    if (cardDav)
        sources |= int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
    m_friendSearchModel->search(ldap || cardDav ? m_remoteUsername : m_remoteAddress, sources,
                                TavrelEnums::MagicSearchAggregation::Friend, -1);
}

// --- Statistics texts

AudioStats CallCore::buildAudioStats(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return AudioStats();
    const auto current = call->getCurrentParams();
    return audioStatsOf(current ? current->getUsedAudioPayloadType() : nullptr, call->getAudioStats());
}

// Each argument fills its own texts: without a payload type the codec stays empty, and without
// statistics the bandwidth, loss rate and jitter buffer do. A call whose media has not started
// therefore still gives a usable value.
AudioStats CallCore::audioStatsOf(const std::shared_ptr<const tavrel::PayloadType> &payload,
                                  const std::shared_ptr<const tavrel::CallStats> &audio) {
    AudioStats stats;
    if (payload)
        stats.codec = codecText(payload);
    if (audio) {
        stats.bandwidth = bandwidthText(audio);
        stats.lossRate = lossRateText(audio);
        stats.jitterBufferSize =
            text("call_stats_jitter_buffer_label", "Jitter buffer : %1 ms").arg(double(audio->getJitterBufferSizeMs()));
    }
    return stats;
}

VideoStats CallCore::buildVideoStats(const std::shared_ptr<tavrel::Call> &call) {
    return call ? videoStatsOf(call->getCurrentParams(), call->getVideoStats()) : VideoStats();
}

// Resolution and frame rate come from the call's parameters and not from the statistics, so they
// are filled even while no video statistics exist.
VideoStats CallCore::videoStatsOf(const std::shared_ptr<const tavrel::CallParams> &current,
                                  const std::shared_ptr<const tavrel::CallStats> &video) {
    VideoStats stats;
    if (current)
        if (const auto payload = current->getUsedVideoPayloadType())
            stats.codec = codecText(payload);
    if (video) {
        stats.bandwidth = bandwidthText(video);
        stats.lossRate = lossRateText(video);
    }
    if (current) {
        // A direction may have no definition, for instance when video flows one way; its place in
        // the text then stays empty.
        const auto name = [](const std::shared_ptr<const tavrel::VideoDefinition> &definition) {
            return definition ? Utils::coreStringToAppString(definition->getName()) : QString();
        };
        // One pass: a definition name cannot be read as a placeholder of the next fill.
        stats.resolution = text("call_stats_resolution_label", "Video resolution: %1 %2 %3 %4")
                               .arg(u"\u2191"_s, name(current->getSentVideoDefinition()), u"\u2193"_s,
                                    name(current->getReceivedVideoDefinition()));
        stats.fps = text("call_stats_fps_label", "FPS : %1 %2 %3 %4")
                        .arg(u"\u2191"_s)
                        .arg(double(current->getSentFramerate()))
                        .arg(u"\u2193"_s)
                        .arg(double(current->getReceivedFramerate()));
    }
    return stats;
}

ZrtpStats CallCore::buildZrtpStats(const std::shared_ptr<tavrel::Call> &call) {
    const auto params = call ? call->getParams() : nullptr;
    if (!params || params->getMediaEncryption() != tavrel::MediaEncryption::ZRTP)
        return ZrtpStats();
    return zrtpStatsOf(call->getAudioStats());
}

// The names are passed on as the SDK gives them, untranslated. Null statistics give the default
// value, for which no algorithm name is set.
ZrtpStats CallCore::zrtpStatsOf(const std::shared_ptr<const tavrel::CallStats> &stats) {
    ZrtpStats result;
    if (!stats)
        return result;
    result.cipherAlgo = Utils::coreStringToAppString(stats->getZrtpCipherAlgo());
    result.keyAgreementAlgo = Utils::coreStringToAppString(stats->getZrtpKeyAgreementAlgo());
    result.hashAlgo = Utils::coreStringToAppString(stats->getZrtpHashAlgo());
    result.authenticationAlgo = Utils::coreStringToAppString(stats->getZrtpAuthTagAlgo());
    result.sasAlgo = Utils::coreStringToAppString(stats->getZrtpSasAlgo());
    result.isPostQuantum = stats->isZrtpKeyAgreementAlgoPostQuantum();
    return result;
}

// Turns seconds into whole milliseconds: 0.0421 gives 42, and 0.0004 rounds to 0. A result of -1
// means that there is no usable figure, which covers zero, negative, infinite and not-a-number
// input. The upper limit lies half a unit below the largest int, so rounding cannot go past it.
int CallCore::roundTripMs(double seconds) {
    const double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || ms <= 0.0 || ms > 2147483646.5)
        return -1;
    return int(std::round(ms));
}

// The bounds belong to the higher level: 3.5 gives 2, 3.4 gives 1, 2.0 gives 1 and 1.9 gives 0.
// Not-a-number fails both comparisons and gives 0 as well.
int CallCore::qualityLevelFor(float quality) {
    if (quality >= 3.5f)
        return 2;
    if (quality >= 2.0f)
        return 1;
    return 0;
}

// --- Getters

// No message is ever dropped into a supervision call: the drop refuses it.
bool CallCore::getVoicemailEligible() const {
    // Worked out at each read, so a new condition here also needs a signal that announces its
    // change, as the constructor arranges for the state and the conference.
    return m_state == TavrelEnums::CallState::StreamsRunning && !m_conference && !m_voicemailBusy && !m_isSupervision;
}

// A conference call names the encryption its own media use: the conference does not make an
// unencrypted leg secure.
TavrelEnums::MediaEncryption CallCore::getEncryption() const {
    return m_encryption;
}

// ZRTP reads as post-quantum only when the key agreement in use says so.
QString CallCore::getEncryptionString() const {
    switch (m_encryption) {
    case TavrelEnums::MediaEncryption::None:
        return text("media_encryption_none", "None");
    case TavrelEnums::MediaEncryption::Srtp:
        return text("media_encryption_srtp", "SRTP");
    case TavrelEnums::MediaEncryption::Zrtp:
        return m_zrtpStats.isPostQuantum ? text("media_encryption_post_quantum", "Post quantum ZRTP")
                                         : text("media_encryption_zrtp", "ZRTP");
    case TavrelEnums::MediaEncryption::Dtls:
        return text("media_encryption_dtls", "DTLS");
    }
    // The switch has no default, which lets a compiler warn when an encryption kind is added to
    // the enumeration; a value outside the cases ends here with an empty text.
    return QString();
}

VideoSourceDescriptorGui *CallCore::getVideoSourceDescriptorGui() const {
    // Makes a new handle at each read, which the receiver has to own. Two reads give two pointers
    // around the same shared source.
    return new VideoSourceDescriptorGui(m_videoSourceDescriptor);
}

void CallCore::setVideoSourceDescriptor(const QSharedPointer<VideoSourceDescriptorCore> &source) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setVideoSourceDescriptor(source)"_s));
    // Compares the pointers and not the contents. Since sourceCoreOf makes a new core for each
    // event, an equal source that arrives again still counts as a change.
    if (m_videoSourceDescriptor == source)
        return;
    m_videoSourceDescriptor = source;
    emit videoSourceDescriptorChanged();
}

ConferenceGui *CallCore::getConferenceGui() const {
    // Unlike the video source handle, this one is null when there is nothing behind it, so a
    // reader can test it for a running conference.
    return m_conference ? new ConferenceGui(m_conference) : nullptr;
}

bool CallCore::isDtmfSendable() const {
    // The rule is the model's and speaks of SDK states, hence the conversion back from the
    // application's own.
    return CallModel::isDtmfSendable(TavrelEnums::toTavrel(m_state));
}

// --- DTMF history

void CallCore::sendDtmf(const QString &dtmf) {
    // Characters outside this set are skipped one by one and do not stop the rest: "1a2" sends 1
    // and 2.
    static const QString accepted = u"0123456789*#,"_s;
    QList<std::pair<int, QChar>> batch;
    for (QChar c : dtmf) {
        if (!accepted.contains(c))
            continue;
        // The counter is not reset when the history is cleared, so a late result cannot find a
        // newer key under its own ID.
        ++m_dtmfCounter;
        batch.append({m_dtmfCounter, c});
        m_dtmfHistory.append(QVariantMap{{u"id"_s, m_dtmfCounter}, {u"key"_s, QString(c)}, {u"status"_s, u"pending"_s}});
    }
    if (batch.isEmpty())
        return;
    // Sent once for the whole text and before the keys are posted, so they show as pending before
    // a result can arrive.
    emit dtmfHistoryChanged();
    // Without a model connection the keys stay pending until the call ends.
    if (!m_callModelConnection)
        return;
    CallModel *model = m_model.get();
    // The keys cross as one batch, which keeps them in the order typed and needs one post however
    // long the text is.
    m_callModelConnection->invokeToModel([model, batch]() { model->queueDtmfs(batch); });
}

// Finds the history entry that sendDtmf made under this ID. When the entry is gone, for instance
// because the call ended meanwhile, nothing changes and no signal is sent.
void CallCore::onDtmfProcessed(int id, bool sent) {
    for (qsizetype i = 0; i < m_dtmfHistory.size(); ++i) {
        QVariantMap entry = m_dtmfHistory[i].toMap();
        if (entry.value(u"id"_s).toInt() != id)
            continue;
        entry[u"status"_s] = sent ? u"sent"_s : u"failed"_s;
        // The list holds variants, so the map above is a copy; without putting it back the new
        // status would be lost.
        m_dtmfHistory[i] = entry;
        emit dtmfHistoryChanged();
        emit dtmfProcessed(entry.value(u"key"_s).toString(), sent);
        return;
    }
}

// Pending keys stay, since their results are still to come and need an entry to land in: with 1
// sent, 2 failed and 3 pending, 3 alone remains.
void CallCore::clearDtmfHistory() {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::clearDtmfHistory()"_s));
    const qsizetype before = m_dtmfHistory.size();
    m_dtmfHistory.removeIf(
        [](const QVariant &entry) { return entry.toMap().value(u"status"_s).toString() != u"pending"_s; });
    if (m_dtmfHistory.size() != before)
        emit dtmfHistoryChanged();
}

// --- State: the end of a call clears its round trip and its DTMF history

void CallCore::setMediaRttMs(int ms) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setMediaRttMs(int)"_s));
    // Statistics can still arrive after the call has ended; this keeps a late figure from showing
    // again.
    const int value = isEndState(m_state) ? -1 : ms;
    if (m_mediaRttMs == value)
        return;
    m_mediaRttMs = value;
    emit mediaRttMsChanged();
}

void CallCore::setState(TavrelEnums::CallState state) {
    Thread::mustBeInMainThread(log().arg(u"void CallCore::setState(state)"_s));
    if (m_state == state)
        return;
    // Stored before the clean-up, because setMediaRttMs judges by this field, and before the
    // signal, so listeners read the new state.
    m_state = state;
    // A call may pass through more than one end state, such as End and then Released. The second
    // time the round trip is already -1 and the history empty, so neither signals again.
    if (isEndState(state)) {
        setMediaRttMs(-1);
        if (!m_dtmfHistory.isEmpty()) {
            m_dtmfHistory.clear();
            emit dtmfHistoryChanged();
        }
    }
    // Comes last, so whoever reacts to the end finds the round trip and the key history already
    // cleared.
    emit stateChanged(state);
}
