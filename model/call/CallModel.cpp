/*
 * Wraps one SDK call: methods test that the call exists and act on it, and SDK callbacks come back
 * as Qt signals. Changes to media parameters are made on a fresh set of parameters that is then
 * handed to the call as an update. A transfer is tracked by its target, a listener on that target
 * and a generation number, and closes through one reporting method. DTMF digits pass through a
 * pacing queue that calls back into this object to send them. State changes drive the duration
 * timer, fail waiting digits and refresh the conference and video signals.
 */
#include "CallModel.h"
#include "GroupCallClock.h"
#include "LocalCallEnds.h"

#include "model/history/CallAttempts.h"

#include "model/core/IApplicationPort.h"
#include "model/core/CoreModel.h"
#include "model/media/VideoSourceDescriptorModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/DialCompliance.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/CallLog.h"
#include "sdk/Core.h"
#include "sdk/ErrorInfo.h"

#include <QDebug>
#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallModel)

// Follows the progress of a transfer on another call than the model's own. Keeps only a guarded
// pointer to the model: a report after the model went, or for an older transfer, does nothing.
class TransferStateListener : public tavrel::CallListener {
public:
    using Callback = std::function<void(const std::shared_ptr<tavrel::Call> &, tavrel::Call::State)>;
    explicit TransferStateListener(Callback callback) : m_callback(std::move(callback)) {}

    void onTransferStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) override {
        m_callback(call, state);
    }
    // A target that ends without a transfer report would leave the transfer open for good, so its
    // end states are passed on as the outcome. Its other call states say nothing about the
    // transfer and are dropped.
    void onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state,
                        const std::string &) override {
        if (state == tavrel::Call::State::Error || state == tavrel::Call::State::End ||
            state == tavrel::Call::State::Released)
            m_callback(call, state);
    }

private:
    Callback m_callback;
};

namespace {
// Used both to close a transfer and to refuse starting one on a call that is already over.
bool isEndState(tavrel::Call::State state) {
    return state == tavrel::Call::State::Error || state == tavrel::Call::State::End ||
           state == tavrel::Call::State::Released;
}
bool isSendingDirection(tavrel::MediaDirection direction) {
    return direction == tavrel::MediaDirection::SendOnly || direction == tavrel::MediaDirection::SendRecv;
}
} // namespace

// Keypad and supervisor digits are spaced 200 ms apart and a comma holds the next one back for
// 2000 ms. The queue only stores the reference to this object as its sender, which matters because
// the object is still being built at that point.
CallModel::CallModel(const std::shared_ptr<tavrel::Call> &call, QObject *parent)
    : ::Listener<tavrel::Call, tavrel::CallListener>(call), m_dtmfQueue(*this, 200, 2000) {
    setParent(parent);
    // Not owning: the listener base removes it from the call before this object is freed.
    setSelf(std::shared_ptr<tavrel::CallListener>(static_cast<tavrel::CallListener *>(this),
                                                  [](tavrel::CallListener *) {}));
    // The signal names the call it is about, so reports for other calls are filtered out against
    // m_monitor. The direct connection runs the handler at once in the emitting thread instead of
    // queueing it.
    if (const auto coreModel = CoreModel::getInstance()) {
        connect(coreModel.get(), &CoreModel::voicemailStateChanged, this,
                [this](const std::shared_ptr<tavrel::Call> &changed, bool busy, const QString &status) {
                    if (changed && changed == m_monitor)
                        emit voicemailChanged(busy, status);
                },
                Qt::DirectConnection);
    }
    qDebug() << "[CallModel] new" << this << " / SDKModel=" << call.get();
    Thread::mustBeInTavrelThread(getClassName());

    m_durationTimer.setInterval(1000);
    m_durationTimer.setSingleShot(false);
    // One tick a second reports the call's own duration, the group's duration and the current
    // quality, so a receiver gets the three values in step.
    connect(&m_durationTimer, &QTimer::timeout, this, [this]() {
        if (!m_monitor)
            return;
        emit durationChanged(m_monitor->getDuration());
        emit groupDurationChanged(GroupCallClock::duration(m_monitor));
        emit qualityUpdated(m_monitor->getCurrentQuality());
    });
    // Twenty levels a second, running from construction on whatever the call's state; without a
    // call a tick does nothing.
    m_microphoneVolumeTimer.setInterval(50);
    m_microphoneVolumeTimer.setSingleShot(false);
    connect(&m_microphoneVolumeTimer, &QTimer::timeout, this, [this]() {
        if (m_monitor)
            emit microphoneVolumeChanged(microphoneLevel(m_monitor->getRecordVolume()));
    });
    m_microphoneVolumeTimer.start();

    // The queue's results are passed straight on as this model's signals, so receivers need not
    // know the queue.
    connect(&m_dtmfQueue, &CallDtmfQueue::keypadProcessed, this, &CallModel::dtmfProcessed);
    connect(&m_dtmfQueue, &CallDtmfQueue::supervisorProcessed, this, &CallModel::supervisorDtmfProcessed);

    // A model may be built for a call already under way, whose Connected callback has gone by. A
    // duration above zero also catches an answered call that is in neither of the two states at
    // this moment.
    if (call && (call->getState() == tavrel::Call::State::Connected ||
                 call->getState() == tavrel::Call::State::StreamsRunning || call->getDuration() > 0))
        m_durationTimer.start();
}

CallModel::~CallModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
    // This listener sits on the transfer target, which can be another call and outlive this model,
    // so it has to be taken off there before the model goes.
    clearTransferListener();
    setSelf(nullptr);
}

// --- State, answer, hang-up, hold

void CallModel::accept(bool withVideo) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::accept(bool)"_s));
    if (!m_monitor)
        return;
    const auto params = createAcceptParams(m_monitor, withVideo);
    if (!params)
        return;
    qInfo().noquote() << log().arg(u"Accept call with params : enableVideo = %1 | enableCamera = %2"_s.arg(
                             params->videoEnabled() ? 1 : 0)
                                       .arg(params->cameraEnabled() ? 1 : 0));
    // Tested after the parameters are built but before the answer. When blocked, the call is
    // neither answered nor declined here; acceptBlocked leaves the next step to the receiver.
    const auto app = IApplicationPort::instance();
    if (app && app->newCallsBlocked()) {
        qWarning().noquote() << log().arg(u"Call not answered: new calls are blocked until the application is updated"_s);
        emit acceptBlocked();
        return;
    }
    m_monitor->acceptWithParams(params);
    // Announced from the request, ahead of the media. Once streams run, onStateChanged sends the
    // same two signals again from the call's actual parameters.
    emit localVideoEnabledChanged(withVideo);
    emit cameraEnabledChanged(withVideo && params->cameraEnabled());
}

// Builds the answer's parameters: a recording path, the account that was called, and the video and
// camera choice. Null when there is no core or no call, and accept then gives up without
// answering.
std::shared_ptr<tavrel::CallParams> CallModel::createAcceptParams(const std::shared_ptr<tavrel::Call> &call,
                                                                  bool withVideo) {
    const auto core = CoreModel::instanceCore();
    if (!core || !call)
        return nullptr;
    auto params = core->createCallParams(call);
    const auto to = call->getToAddress();
    const QString user = to ? Utils::coreStringToAppString(to->getUsername()) : QString();
    // The path is set now because startRecording passes none later. The file name is built from
    // the called user name, which is empty when the call has no To address.
    params->setRecordFile(
        Utils::appStringToCoreString(Paths::getCapturesDirPath() + Utils::generateSavedFilename(user, QString()) +
                                     u".mkv"_s));
    const auto log = call->getCallLog();
    // The call is answered with the account it was addressed to: the log's local address is
    // compared with each account's identity and the first match wins. With no match the parameters
    // keep the account the core gave them.
    const auto local = log ? log->getLocalAddress() : nullptr;
    if (local) {
        for (const auto &account : core->getAccountList()) {
            const auto accountParams = account->getParams();
            const auto identity = accountParams ? accountParams->getIdentityAddress() : nullptr;
            if (identity && identity->weakEqual(local)) {
                params->setAccount(account);
                break;
            }
        }
    }
    activateLocalVideo(params, withVideo);
    // activateLocalVideo sets the stream and its direction but not the camera, so the camera needs
    // its own call.
    params->enableCamera(withVideo);
    return params;
}

void CallModel::decline() {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::decline()"_s));
    if (!m_monitor)
        return;
    // 603 is SIP's global Decline: it refuses on behalf of the called user as a whole, where a
    // busy answer would speak for one device only.
    LocalCallEnds::terminateWithErrorInfo(m_monitor,
                                          tavrel::ErrorInfo::create(tavrel::Reason::Declined, 603, "Decline"));
}

void CallModel::terminate() {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::terminate()"_s));
    if (m_monitor)
        LocalCallEnds::terminate(m_monitor);
}

// Ends every call of the core this call belongs to, not just this one. Without a call there is no
// core to ask, and nothing happens.
void CallModel::terminateAllCalls() {
    if (!m_monitor)
        return;
    if (const auto core = m_monitor->getCore())
        LocalCallEnds::terminateAll(core);
}

void CallModel::setPaused(bool paused) {
    if (voicemailDropping())
        return;
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setPaused(bool)"_s));
    if (!m_monitor)
        return;
    // In a conference, hold means that the local side leaves it; the call itself is paused only
    // outside one. Resuming enters the conference first, if there is one, and then resumes the
    // call in both cases.
    const auto conference = m_monitor->getConference();
    if (paused) {
        const auto remote = m_monitor->getRemoteAddress();
        qInfo().noquote() << "Pausing call"
                          << (remote ? Utils::coreStringToAppString(remote->asStringUriOnly())
                                     : u"no remote address"_s);
        if (conference)
            conference->leave();
        else
            m_monitor->pause();
    } else {
        if (conference)
            conference->enter();
        m_monitor->resume();
    }
}

// Acts in state Paused alone, so a call to it on a running call does not enter a conference or
// resume a second time.
void CallModel::resumeIfPaused() {
    if (m_monitor && m_monitor->getState() == tavrel::Call::State::Paused)
        setPaused(false);
}

// --- Transfers

bool CallModel::beginTransfer(const std::shared_ptr<tavrel::Call> &target) {
    // One transfer at a time: a second request is refused until reportTransferState has closed the
    // first. The refusal sends no signal; the callers simply return.
    if (voicemailDropping() || m_transferActive)
        return false;
    // The target is checked as well as the own call, because an attended transfer would take it
    // away in the middle of a voicemail drop.
    if (target) {
        const auto coreModel = CoreModel::getInstance();
        const auto service = coreModel ? coreModel->getVoicemailService() : nullptr;
        if (service && service->dropping(target))
            return false;
    }
    clearTransferListener();
    m_transferActive = true;
    m_transferTarget = target;
    // Stamps the listener made below: one created under generation 3 ignores its reports once a
    // later transfer has counted up to 4.
    const quint64 generation = ++m_transferGeneration;
    // The model already listens to its own call and gets its reports in onTransferStateChanged; a
    // second listener there would deliver each of them twice.
    if (target && target != m_monitor) {
        QPointer<CallModel> guard(this);
        m_transferListener = std::make_shared<TransferStateListener>(
            [guard, this, generation](const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
                if (!guard || m_transferGeneration != generation)
                    return;
                reportTransferState(call, state);
            });
        target->addListener(m_transferListener);
    }
    // Opens the sequence before anything is attempted, so a start that fails still shows
    // OutgoingInit followed by Error. The signal names the model's own call even when the target
    // is another one.
    emit transferStateChanged(m_monitor, tavrel::Call::State::OutgoingInit);
    return true;
}

// Every outcome comes through here: SDK reports on either call, a start that failed, and the end
// of the model's own call. Reports for a call other than the current target are dropped. A null
// target matches a null call, so the Error for a missing call still gets through.
void CallModel::reportTransferState(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    if (!m_transferActive || call != m_transferTarget)
        return;
    // Connected counts as success and the end states as failure; either closes the transfer. It is
    // closed before the signal goes out, so a receiver may start the next transfer from its
    // handler.
    if (state == tavrel::Call::State::Connected || isEndState(state)) {
        m_transferActive = false;
        clearTransferListener();
    }
    emit transferStateChanged(m_monitor, state);
}

// A transfer on the own call has a target but no listener, so nothing is removed from the call
// then and only the pointers are cleared.
void CallModel::clearTransferListener() {
    if (m_transferTarget && m_transferListener)
        m_transferTarget->removeListener(m_transferListener);
    m_transferTarget.reset();
    m_transferListener.reset();
}

void CallModel::transferTo(const std::shared_ptr<tavrel::Address> &address) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::transferTo(address)"_s));
    // In a blind transfer the SDK reports progress on this very call, so the model's call is
    // itself the target.
    if (!beginTransfer(m_monitor))
        return;
    // The transferee would call the target on our behalf: the same gate as a call of our own.
    const auto core = CoreModel::getInstance() ? CoreModel::getInstance()->getCore() : nullptr;
    // A missing address is not put to the compliance check; the next condition turns it away.
    const bool refused = address && !DialCompliance::refusal(address, core).isEmpty();
    // A zero return means that the request was taken, and the outcome follows through
    // onTransferStateChanged. A missing address, a refusal, a finished call or a non-zero return
    // falls through to the Error below, which also frees the slot beginTransfer took.
    if (address && !refused && m_monitor && !isEndState(m_monitor->getState()) && m_monitor->transferTo(address) == 0)
        return;
    qWarning().noquote() << log().arg(u"Transfer could not start"_s);
    reportTransferState(m_monitor, tavrel::Call::State::Error);
}

// Attended transfer: the other call is asked to transfer itself to this one, so progress arrives
// on that other call, which is why beginTransfer puts a listener on it.
void CallModel::transferToAnother(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::transferToAnother(call)"_s));
    if (!beginTransfer(call))
        return;
    if (call && call != m_monitor && !isEndState(call->getState()) && m_monitor &&
        !isEndState(m_monitor->getState()) && call->transferToAnother(m_monitor) == 0)
        return;
    qWarning().noquote() << log().arg(u"Attended transfer could not start"_s);
    // Must be reported even though nothing started: beginTransfer has set the transfer active, and
    // without a closing state later transfers would be refused.
    reportTransferState(call, tavrel::Call::State::Error);
}

// The guard used by hold, transfer, conference change, microphone mute and the start of a
// recording, so that none of them disturbs a drop in progress. Without a service or a call the
// answer is false and those actions go ahead.
bool CallModel::voicemailDropping() const {
    const auto coreModel = CoreModel::getInstance();
    const auto service = coreModel ? coreModel->getVoicemailService() : nullptr;
    return service && m_monitor && service->dropping(m_monitor);
}

std::shared_ptr<tavrel::Conference> CallModel::getConference() const {
    return m_monitor ? m_monitor->getConference() : nullptr;
}

std::shared_ptr<const tavrel::Address> CallModel::getRemoteAddress() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getRemoteAddress()"_s));
    return m_monitor ? m_monitor->getRemoteAddress() : nullptr;
}

// --- ZRTP

QString CallModel::getLocalAtuhenticationToken() const {
    return m_monitor ? Utils::coreStringToAppString(m_monitor->getLocalAuthenticationToken()) : QString();
}

QStringList CallModel::getRemoteAtuhenticationTokens() const {
    QStringList tokens;
    if (m_monitor) {
        for (const auto &token : m_monitor->getRemoteAuthenticationTokens())
            tokens << Utils::coreStringToAppString(token);
    }
    return tokens;
}

bool CallModel::getAuthenticationTokenVerified() const {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getAuthenticationTokenVerified()"_s));
    return m_monitor && m_monitor->getAuthenticationTokenVerified();
}

// Reads the SDK's ZRTP cache mismatch flag, raised when the secret kept from earlier calls does
// not match the peer's.
bool CallModel::getZrtpCaseMismatch() const {
    return m_monitor && m_monitor->getZrtpCacheMismatchFlag();
}

void CallModel::skipZrtpAuthentication() {
    if (m_monitor)
        m_monitor->skipZrtpAuthentication();
}

// Nothing is returned here; the verdict on the token is carried by onAuthenticationTokenVerified.
void CallModel::checkAuthenticationToken(const QString &token) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::checkAuthenticationToken(QString)"_s));
    if (m_monitor)
        m_monitor->checkAuthenticationTokenSelected(Utils::appStringToCoreString(token));
}

// --- Video and conference

void CallModel::activateLocalVideo(const std::shared_ptr<tavrel::CallParams> &params, bool enabled) {
    if (!params)
        return;
    qInfo().noquote() << u"[%1]: %2"_s.arg(
        u"CallModel"_s, u"Updating call with video enabled = %1 and media direction set to %2"_s
                            .arg(params->videoEnabled() ? 1 : 0)
                            .arg(int(params->getVideoDirection())));
    const auto settings = SettingsModel::getInstance();
    // The stream follows the video setting, while the argument only chooses the direction. With
    // the setting on, enabled false and no screen sharing, the result is video on and RecvOnly, so
    // the other side stays visible. Screen sharing keeps SendRecv even with enabled false, since
    // RecvOnly would stop the shared picture.
    params->enableVideo(settings && settings->getVideoEnabled());
    params->setVideoDirection(enabled || params->screenSharingEnabled() ? tavrel::MediaDirection::SendRecv
                                                                         : tavrel::MediaDirection::RecvOnly);
    qInfo().noquote() << u"[%1]: %2"_s.arg(u"CallModel"_s,
                                           u"Call updated with video enabled = %1 media direction set to %2"_s
                                               .arg(params->videoEnabled() ? 1 : 0)
                                               .arg(int(params->getVideoDirection())));
}

void CallModel::setConference(const std::shared_ptr<tavrel::Conference> &conference) {
    if (voicemailDropping())
        return;
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setConference(conference)"_s));
    // onStateChanged comes here each time the streams start running, which happens again after a
    // hold or an update; the test keeps such repeats from sending the signal.
    if (conference == m_conference)
        return;
    m_conference = conference;
    emit conferenceChanged(conference);
}

// Works out the layout in three steps, each overriding the one before: the call's own layout,
// AudioOnly without video, ActiveSpeaker without a conference. A plain audio call thus goes from
// Grid to AudioOnly and ends as ActiveSpeaker.
void CallModel::updateConferenceVideoLayout() {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::updateConferenceVideoLayout()"_s));
    const auto params = m_monitor ? m_monitor->getCurrentParams() : nullptr;
    auto layout = params ? TavrelEnums::fromTavrel(params->getConferenceVideoLayout())
                         : TavrelEnums::ConferenceLayout::Grid;
    if (!params || !params->videoEnabled())
        layout = TavrelEnums::ConferenceLayout::AudioOnly;
    // Tests the stored conference rather than the call's, so setConference has to run first, as it
    // does in onStateChanged.
    if (!m_conference)
        layout = TavrelEnums::ConferenceLayout::ActiveSpeaker;
    if (layout == m_conferenceVideoLayout)
        return;
    qDebug().noquote() << log().arg(u"Updating layout from %1 into %2"_s.arg(
                              TavrelEnums::toString(m_conferenceVideoLayout), TavrelEnums::toString(layout)));
    m_conferenceVideoLayout = layout;
    emit conferenceVideoLayoutChanged(layout);
}

// Gives the layout in the call's current parameters as it stands, without the AudioOnly and
// ActiveSpeaker overrides, so it can differ from the value last announced by
// conferenceVideoLayoutChanged.
TavrelEnums::ConferenceLayout CallModel::getConferenceVideoLayout() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getConferenceVideoLayout()"_s));
    const auto params = m_monitor ? m_monitor->getCurrentParams() : nullptr;
    return params ? TavrelEnums::fromTavrel(params->getConferenceVideoLayout()) : TavrelEnums::ConferenceLayout::Grid;
}

void CallModel::changeConferenceVideoLayout(TavrelEnums::ConferenceLayout layout) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::changeConferenceVideoLayout(layout)"_s));
    const auto params = newParams();
    if (!params)
        return;
    // AudioOnly is not just a layout: it turns off the video stream and the camera too, and any
    // other layout turns both on.
    const bool video = layout != TavrelEnums::ConferenceLayout::AudioOnly;
    params->setConferenceVideoLayout(TavrelEnums::toTavrel(layout));
    params->enableVideo(video);
    params->enableCamera(video);
    // Screen sharing travels in the video stream, so it is switched off along with it. The flag is
    // read back from the parameters after the change above.
    if (!params->videoEnabled() && params->screenSharingEnabled())
        params->enableScreenSharing(false);
    m_monitor->update(params);
}

bool CallModel::videoEnabled() const {
    const auto params = m_monitor ? m_monitor->getCurrentParams() : nullptr;
    return params && params->videoEnabled();
}

// Switches the whole video stream, receiving included, regardless of the video setting. To stop
// only the own picture, setLocalVideoEnabled changes the direction instead.
void CallModel::enableVideo(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::enableVideo(bool)"_s));
    const auto params = newParams();
    if (!params)
        return;
    params->enableVideo(enabled);
    m_monitor->update(params);
}

// Changes the direction and leaves the camera flag as newParams delivered it; setCameraEnabled
// changes both.
void CallModel::setLocalVideoEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setLocalVideoEnabled(bool)"_s));
    const auto params = newParams();
    if (!params)
        return;
    activateLocalVideo(params, enabled);
    m_monitor->update(params);
}

void CallModel::setCameraEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setCameraEnabled(bool)"_s));
    const auto params = newParams();
    if (!params)
        return;
    // The direction has to change together with the camera: an enabled camera on a RecvOnly stream
    // would send nothing.
    activateLocalVideo(params, enabled);
    qInfo().noquote() << log().arg(u"Enable camera : %1"_s.arg(enabled ? u"true"_s : u"false"_s));
    params->enableCamera(enabled);
    m_monitor->update(params);
}

// Without a video source the type reads as Display, so the type alone does not prove that a screen
// is shared.
TavrelEnums::VideoSourceScreenSharingType CallModel::getVideoSourceType() const {
    const auto source = m_monitor ? m_monitor->getVideoSource() : nullptr;
    return TavrelEnums::fromTavrel(source ? source->getScreenSharingType()
                                          : tavrel::VideoSourceScreenSharingType::Display);
}

// -1 stands both for no source and for a source that is not a display. Together with
// getVideoSourceType it tells the two apart: type Display with index -1 means that there is no
// source.
int CallModel::getScreenSharingIndex() const {
    const auto source = m_monitor ? m_monitor->getVideoSource() : nullptr;
    return source && source->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Display
               ? source->getScreenSharing()
               : -1;
}

// The signal goes out even without a call, when nothing was set.
void CallModel::setVideoSource(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor) {
    if (m_monitor)
        m_monitor->setVideoSource(descriptor);
    emit videoDescriptorChanged();
}

// A null model is not ignored: it hands the call a null descriptor.
void CallModel::setVideoSourceDescriptorModel(const std::shared_ptr<VideoSourceDescriptorModel> &model) {
    setVideoSource(model ? model->getVideoSourceDescriptor() : nullptr);
}

// --- Audio

void CallModel::setMicrophoneMuted(bool muted) {
    if (voicemailDropping())
        return;
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setMicrophoneMuted(bool)"_s));
    if (!m_monitor)
        return;
    // In a conference the microphone belongs to the conference and is muted there instead of on
    // the call. The signal carries the state read back afterwards, not the one asked for.
    if (const auto conference = m_monitor->getConference()) {
        conference->setMicrophoneMuted(muted);
        emit microphoneMutedChanged(conference->getMicrophoneMuted());
    } else {
        m_monitor->setMicrophoneMuted(muted);
        emit microphoneMutedChanged(m_monitor->getMicrophoneMuted());
    }
}

// Unlike the microphone, the speaker is muted on the call even inside a conference, and the
// requested value is what gets announced.
void CallModel::setSpeakerMuted(bool muted) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setSpeakerMuted(bool)"_s));
    if (!m_monitor)
        return;
    m_monitor->setSpeakerMuted(muted);
    emit speakerMutedChanged(muted);
}

float CallModel::getMicrophoneVolume() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getMicrophoneVolume()"_s));
    // -120 dB stands for silence when there is no call; microphoneLevel turns it into 0.
    return m_monitor ? m_monitor->getRecordVolume() : -120.0f;
}

// Maps the range from -20 to 0 dB linearly onto 0 to 1 and clamps the rest: -10 dB gives 0.5, -5
// dB gives 0.75, -35 dB gives 0.
float CallModel::microphoneLevel(float volumeDb) {
    if (volumeDb < -20.0f)
        return 0.0f;
    if (volumeDb > 0.0f)
        return 1.0f;
    return (volumeDb + 20.0f) / 20.0f;
}

void CallModel::setInputAudioDevice(const std::shared_ptr<tavrel::AudioDevice> &device) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setInputAudioDevice(device)"_s));
    if (!m_monitor)
        return;
    m_monitor->setInputAudioDevice(device);
    // A null device is still passed to the call, and the signal then carries an empty name.
    const QString name = device ? Utils::coreStringToAppString(device->getDeviceName()) : QString();
    qInfo().noquote() << log().arg(u"Set input audio device %1"_s.arg(name));
    emit inputAudioDeviceChanged(name);
}

void CallModel::setOutputAudioDevice(const std::shared_ptr<tavrel::AudioDevice> &device) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setOutputAudioDevice(device)"_s));
    if (!m_monitor)
        return;
    m_monitor->setOutputAudioDevice(device);
    const QString name = device ? Utils::coreStringToAppString(device->getDeviceName()) : QString();
    qInfo().noquote() << log().arg(u"Set output audio device %1"_s.arg(name));
    emit outputAudioDeviceChanged(name);
}

std::shared_ptr<tavrel::AudioDevice> CallModel::getInputAudioDevice() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getInputAudioDevice()"_s));
    return m_monitor ? m_monitor->getInputAudioDevice() : nullptr;
}

std::shared_ptr<tavrel::AudioDevice> CallModel::getOutputAudioDevice() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getOutputAudioDevice()"_s));
    return m_monitor ? m_monitor->getOutputAudioDevice() : nullptr;
}

// --- Recording

void CallModel::startRecording() {
    if (voicemailDropping())
        return;
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::startRecording()"_s));
    if (!m_monitor)
        return;
    // The signal below reports what the current parameters say after the request, so a recording
    // that did not start is announced as false.
    m_monitor->startRecording();
    const auto params = m_monitor->getCurrentParams();
    emit recordingChanged(m_monitor, params && params->isRecording());
}

// Not held back during a voicemail drop, unlike the start, so a recording already running can
// still be ended.
void CallModel::stopRecording() {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::stopRecording()"_s));
    if (!m_monitor)
        return;
    m_monitor->stopRecording();
    const auto params = m_monitor->getCurrentParams();
    emit recordingChanged(m_monitor, params && params->isRecording());
}

void CallModel::setRecordFile(const QString &path) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::setRecordFile(QString)"_s));
    const auto params = newParams();
    if (!params)
        return;
    params->setRecordFile(Utils::appStringToCoreString(path));
    // The new path takes effect through an update of the call; getRecordFile reads the current
    // parameters and so shows what the call has taken over.
    m_monitor->update(params);
}

QString CallModel::getRecordFile() {
    Thread::mustBeInTavrelThread(log().arg(u"CallModel::getRecordFile()"_s));
    const auto params = m_monitor ? m_monitor->getCurrentParams() : nullptr;
    return params ? Utils::coreStringToAppString(params->getRecordFile()) : QString();
}

// --- DTMF

bool CallModel::isDtmfSendable(tavrel::Call::State state) {
    using State = tavrel::Call::State;
    // States in which a media path can exist, early media before the answer included. Any other
    // state, such as Paused, ended or still ringing without media, refuses keypad digits.
    // Supervisor digits are stricter and need StreamsRunning.
    switch (state) {
    case State::OutgoingEarlyMedia:
    case State::Connected:
    case State::StreamsRunning:
    case State::UpdatedByRemote:
    case State::IncomingEarlyMedia:
    case State::Updating:
    case State::EarlyUpdatedByRemote:
    case State::EarlyUpdating:
        return true;
    default:
        return false;
    }
}

// With an idle queue the first digit is sent before this returns, so dtmfProcessed can reach a
// receiver while the caller is still in this call.
void CallModel::queueDtmfs(const QList<std::pair<int, QChar>> &dtmfs) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::queueDtmfs(list)"_s));
    m_dtmfQueue.queueKeypad(dtmfs);
}

// Supervisor digits share the queue with keypad digits but overtake those waiting; the id comes
// back in supervisorDtmfProcessed.
void CallModel::queueSupervisorDtmf(quint64 id, QChar digit) {
    Thread::mustBeInTavrelThread(log().arg(u"void CallModel::queueSupervisorDtmf(id, digit)"_s));
    m_dtmfQueue.queueSupervisor(id, digit);
}

bool CallModel::cancelSupervisorDtmf(quint64 id) {
    Thread::mustBeInTavrelThread(log().arg(u"bool CallModel::cancelSupervisorDtmf(id)"_s));
    return m_dtmfQueue.cancelSupervisor(id);
}

// Feeds the last check of evaluateSupervisorDtmf. It is read when a digit's turn comes, so a
// change also affects digits already waiting.
void CallModel::setSupervisorTelephoneEventsNegotiated(bool negotiated) {
    m_dtmfQueue.setTelephoneEventsNegotiated(negotiated);
}

// telephoneEventNegotiated is left at its default because the queue fills it in. Without a core
// both DTMF flags stay false, and a running call outside a conference is then refused as
// Rfc2833Disabled.
SupervisorCallFacts CallModel::supervisorCallFacts() const {
    SupervisorCallFacts facts;
    facts.callPresent = bool(m_monitor);
    facts.streamsRunning = m_monitor && m_monitor->getState() == tavrel::Call::State::StreamsRunning;
    facts.inConference = m_monitor && m_monitor->getConference();
    if (const auto core = CoreModel::instanceCore()) {
        facts.rfc2833Enabled = core->getUseRfc2833ForDtmf();
        facts.sipInfoEnabled = core->getUseInfoForDtmf();
    }
    return facts;
}

// Digits typed on the keypad are often PINs or card numbers: the log says that a digit went,
// never which.
bool CallModel::sendKeypadDigit(QChar digit) {
    const auto core = CoreModel::instanceCore();
    // One test covers a character off the keypad, a missing call, a state without media and a core
    // with both DTMF methods off. It also limits the digit to twelve ASCII characters, so the
    // conversion to Latin-1 below loses nothing.
    if (!u"0123456789*#"_s.contains(digit) || !m_monitor || !isDtmfSendable(m_monitor->getState()) || !core ||
        !(core->getUseRfc2833ForDtmf() || core->getUseInfoForDtmf())) {
        qWarning().noquote() << log().arg(u"Cannot send dtmf."_s);
        return false;
    }
    qInfo().noquote() << log().arg(u"Send dtmf."_s);
    const char c = digit.toLatin1();
    if (m_monitor->sendDtmf(c) != 0) {
        qWarning().noquote() << log().arg(u"Failed to send dtmf."_s);
        return false;
    }
    // The user hears a 200 ms tone as feedback, and only once the call has accepted the digit.
    core->playDtmf(c, 200);
    return true;
}

bool CallModel::sendRfc2833Digit(char digit) {
    if (!m_monitor)
        return false;
    // As a telephone event only, and reported sent only once the media stream has taken it:
    // the session shows a mode the far end can have heard.
    qInfo().noquote() << log().arg(u"Send supervisor dtmf by RFC 2833."_s);
    // Zero means that the digit was taken; any other result is reported back to the queue as not
    // sent.
    if (m_monitor->sendTelephoneEvent(digit) != 0) {
        qWarning().noquote() << log().arg(u"Failed to send supervisor dtmf."_s);
        return false;
    }
    return true;
}

// The log gives the number of the reason but not the digit: 3 is a call in a conference, 0 a digit
// outside '4' to '6' on a call that passed the other checks.
void CallModel::supervisorDigitRefused(QChar digit, SupervisorDtmfBlock reason) {
    Q_UNUSED(digit)
    qWarning().noquote() << log().arg(u"Refused supervisor dtmf (reason %1)."_s.arg(int(reason)));
}

std::shared_ptr<const tavrel::CallStats> CallModel::getAudioStats() const {
    return m_monitor ? m_monitor->getAudioStats() : nullptr;
}
std::shared_ptr<const tavrel::CallStats> CallModel::getVideoStats() const {
    return m_monitor ? m_monitor->getVideoStats() : nullptr;
}
std::shared_ptr<const tavrel::CallStats> CallModel::getTextStats() const {
    return m_monitor ? m_monitor->getTextStats() : nullptr;
}

// None gives an empty text, which callers read as no error. Reasons without a wording of their own
// fall to the general one.
QString CallModel::errorTextForReason(tavrel::Reason reason) {
    switch (reason) {
    case tavrel::Reason::None:
        return QString();
    case tavrel::Reason::NoResponse:
    case tavrel::Reason::NotAnswered:
    case tavrel::Reason::ServerTimeout:
    case tavrel::Reason::TemporarilyUnavailable:
        return u"No answer"_s;
    case tavrel::Reason::Busy:
        return u"Busy"_s;
    case tavrel::Reason::Declined:
        return u"Rejected"_s;
    case tavrel::Reason::NotFound:
        return u"Not found"_s;
    case tavrel::Reason::IOError:
        return u"Unreachable"_s;
    default:
        return u"Call failed"_s;
    }
}

// Prefers the SIP code and falls back on the SDK's reason for a code below 300, or when the
// history has no text for it. Code 0, meaning no error details, with reason Busy therefore gives
// "Busy".
QString CallModel::errorTextForAnswer(tavrel::Reason reason, int sipCode) {
    // The final answer's code, read as the history reads it, so that both say the same.
    if (sipCode >= 300) {
        const QString text = CallHistory::reasonText(CallHistory::reasonOfAnswer(sipCode, CallHistory::EndStatus::Other),
                                                     CallHistory::isInvalidNumberCode(sipCode));
        if (!text.isEmpty())
            return text;
    }
    return errorTextForReason(reason);
}

void CallModel::updateCallErrorFromReason(tavrel::Reason reason, int sipCode) {
    qDebug().noquote() << log().arg(u"call Error reason %1 (%2)"_s.arg(int(reason)).arg(sipCode));
    const QString text = errorTextForAnswer(reason, sipCode);
    if (!text.isEmpty())
        qInfo().noquote() << log().arg(u"Call terminated with error (%1):"_s.arg(text)) << this;
    // Sent for an empty text too, so a call that ended normally also reports that there is no
    // error to show.
    emit errorMessageChanged(text);
}

// Non-null only when both the core and the call exist, which is why callers use m_monitor
// unchecked once they have tested the result. Changes made to the returned parameters reach the
// call when update is called with them.
std::shared_ptr<tavrel::CallParams> CallModel::newParams() const {
    const auto core = CoreModel::instanceCore();
    return core && m_monitor ? core->createCallParams(m_monitor) : nullptr;
}

// --- Callbacks

void CallModel::onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state,
                               const std::string &message) {
    using State = tavrel::Call::State;
    // When the model's own call ends, the transfer ends with it, even if its target is another
    // call. The stored target is passed so that the report gets past the match check in
    // reportTransferState.
    if (m_transferActive && isEndState(state))
        reportTransferState(m_transferTarget, state);
    if (state != State::StreamsRunning) {
        // Supervisor digits can leave only while streams run, so waiting ones are reported unsent
        // on any other state. Keypad digits stay queued until Error or End, because a passing
        // state such as Updating can still carry them.
        m_dtmfQueue.failSupervisor();
        if (state == State::Connected)
            m_durationTimer.start();
        if (state == State::Error || state == State::End) {
            // A member leaving a group notes the group's start for those that stay.
            GroupCallClock::duration(call);
            m_durationTimer.stop();
            m_dtmfQueue.failAll();
            const auto error = call ? call->getErrorInfo() : nullptr;
            // A missing call or missing error details become None and 0, which yield an empty
            // text.
            updateCallErrorFromReason(call ? call->getReason() : tavrel::Reason::None, error ? error->getProtocolCode() : 0);
        }
    } else {
        // Has to come before updateConferenceVideoLayout at the end of this branch, which reads
        // the stored conference. A call outside a conference passes null and so clears it.
        setConference(call ? call->getConference() : nullptr);
        // Joined to a group (or back from it): its start is noted now, not at the next tick of
        // the timer, which a member that leaves within a second would never see.
        emit groupDurationChanged(GroupCallClock::duration(call));
        // Starting a running QTimer restarts it, so the next tick comes a full second from now.
        // The timer also gets going here when the Connected state was missed.
        m_durationTimer.start();
        const auto params = call ? call->getParams() : nullptr;
        const auto remote = call ? call->getRemoteParams() : nullptr;
        // A direction counts only while the stream carries video: an audio call's parameters
        // keep the default send-receive direction, which would otherwise show video tiles.
        const auto localDirection = params && params->videoEnabled() ? params->getVideoDirection() : tavrel::MediaDirection::Inactive;
        const auto remoteDirection = remote && remote->videoEnabled() ? remote->getVideoDirection() : tavrel::MediaDirection::Inactive;
        const bool camera = params && params->cameraEnabled();
        qInfo().noquote() << log().arg(u"State changed, camera enabled = %1 | video direction = %2"_s.arg(
                                 camera ? u"true"_s : u"false"_s)
                                           .arg(int(localDirection)));
        // The camera counts as on only while the local side sends: parameters with the camera
        // enabled but a RecvOnly direction are announced as off.
        const bool localVideo = isSendingDirection(localDirection);
        emit localVideoEnabledChanged(localVideo);
        emit cameraEnabledChanged(localVideo && camera);
        emit remoteVideoEnabledChanged(isSendingDirection(remoteDirection));
        updateConferenceVideoLayout();
    }
    // Sent last, so a receiver finds the conference, the timer, the queue and the error text
    // already up to date for the new state.
    emit stateChanged(call, state, Utils::coreStringToAppString(message));
}

void CallModel::onStatusChanged(tavrel::Call::Status status) {
    qDebug() << "CallModel::onStatusChanged" << int(status);
    emit statusChanged(status);
}

void CallModel::onDirChanged(tavrel::Call::Dir dir) {
    emit dirChanged(dir);
}

// Reports on the model's own call. They match the target in a blind transfer; during an attended
// one the target is the other call and these are dropped.
void CallModel::onTransferStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    reportTransferState(call, state);
}

void CallModel::onDtmfReceived(const std::shared_ptr<tavrel::Call> &call, int dtmf) {
    // The received digit comes as a character code and is also played locally for 200 ms; without
    // a core the signal still goes out.
    if (const auto core = CoreModel::instanceCore())
        core->playDtmf(char(dtmf), 200);
    emit dtmfReceived(call, dtmf);
}

void CallModel::onAudioDeviceChanged(const std::shared_ptr<tavrel::Call> &call,
                                     const std::shared_ptr<tavrel::AudioDevice> &device) {
    qInfo().noquote() << log().arg(u"audio device changed"_s);
    emit audioDeviceChanged(call, device);
}

// This and most callbacks below keep no state: they turn SDK strings into QString where needed and
// pass the event on as a signal.
void CallModel::onGoclearAckSent(const std::shared_ptr<tavrel::Call> &call) {
    emit goclearAckSent(call);
}
void CallModel::onEncryptionChanged(const std::shared_ptr<tavrel::Call> &call, bool on,
                                    const std::string &authenticationToken) {
    emit encryptionChanged(call, on, Utils::coreStringToAppString(authenticationToken));
}
void CallModel::onSendMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const std::string &masterKey) {
    emit sendMasterKeyChanged(call, Utils::coreStringToAppString(masterKey));
}
void CallModel::onReceiveMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const std::string &masterKey) {
    emit receiveMasterKeyChanged(call, Utils::coreStringToAppString(masterKey));
}
void CallModel::onInfoMessageReceived(const std::shared_ptr<tavrel::Call> &call,
                                      const std::shared_ptr<const tavrel::InfoMessage> &message) {
    emit infoMessageReceived(call, message);
}
void CallModel::onStatsUpdated(const std::shared_ptr<tavrel::Call> &call,
                               const std::shared_ptr<const tavrel::CallStats> &stats) {
    emit statsUpdated(call, stats);
}
void CallModel::onAckProcessing(const std::shared_ptr<tavrel::Call> &call, const std::shared_ptr<tavrel::Headers> &ack,
                                bool isReceived) {
    emit ackProcessing(call, ack, isReceived);
}
// TMMBR is the RTCP message by which a receiver asks for a lower or higher bit-rate limit on one
// stream. It is only passed on here.
void CallModel::onTmmbrReceived(const std::shared_ptr<tavrel::Call> &call, int streamIndex, int tmmbr) {
    emit tmmbrReceived(call, streamIndex, tmmbr);
}
void CallModel::onSnapshotTaken(const std::shared_ptr<tavrel::Call> &call, const std::string &filePath) {
    emit snapshotTaken(call, Utils::coreStringToAppString(filePath));
}
void CallModel::onNextVideoFrameDecoded(const std::shared_ptr<tavrel::Call> &call) {
    emit nextVideoFrameDecoded(call);
}
void CallModel::onCameraNotWorking(const std::shared_ptr<tavrel::Call> &call, const std::string &cameraName) {
    emit cameraNotWorking(call, Utils::coreStringToAppString(cameraName));
}
void CallModel::onVideoDisplayErrorOccurred(const std::shared_ptr<tavrel::Call> &call, int errorCode) {
    emit videoDisplayErrorOccurred(call, errorCode);
}
void CallModel::onRemoteRecording(const std::shared_ptr<tavrel::Call> &call, bool recording) {
    emit remoteRecording(call, recording);
}
void CallModel::onAuthenticationTokenVerified(const std::shared_ptr<tavrel::Call> &call, bool verified) {
    emit authenticationTokenVerified(call, verified);
}
// Headset buttons are announced, not acted on: the model does not answer, hang up, hold or mute by
// itself, so a receiver has to call the matching method.
void CallModel::onHeadsetAnswerCallRequested(const std::shared_ptr<tavrel::Call> &) {
    emit headsetAnswerCallRequested();
}
void CallModel::onHeadsetEndCallRequested(const std::shared_ptr<tavrel::Call> &) {
    emit headsetEndCallRequested();
}
void CallModel::onHeadsetHoldCallRequested(const std::shared_ptr<tavrel::Call> &) {
    emit headsetHoldCallRequested();
}
void CallModel::onHeadsetMicrophoneMuteToggled(const std::shared_ptr<tavrel::Call> &, bool mute) {
    emit headsetMicrophoneMuteToggled(mute);
}
void CallModel::onHeadsetRejectCallRequested(const std::shared_ptr<tavrel::Call> &) {
    emit headsetRejectCallRequested();
}
void CallModel::onHeadsetResumeCallRequested(const std::shared_ptr<tavrel::Call> &) {
    emit headsetResumeCallRequested();
}
