/*
 * Drives one SDK call for a voicemail drop: it checks that the call qualifies, mutes the
 * microphone, plays a file and passes on the end of the file or of the call. isolateMicrophone,
 * open and start ask eligible() again, so a call that changed in between is refused at the next
 * step. Events listens to both the player and the call and queues its work to the context object.
 * createRecorder stands apart and uses none of this state.
 */
#include "SdkVoicemailCallPort.h"

#include "model/call/LocalCallEnds.h"

#include "sdk/CallParams.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/FileLayer.h"
#include "sdk/c/tavrel_c.h"
#include "sdk/c/tavrel_call_c.h"

#include <QFileInfo>

namespace Voicemail {

namespace {
// 48 bytes: 8 kHz mono 16-bit with two silent samples, so the file is a valid WAV before the
// engine writes to it.
constexpr const char *kRecorderPlaceholderHex =
    "524946462800000057415645666d74201000000001000100401f0000803e000002001000646174610400000000000000";

bool callPortEnded(tavrel::Call::State state) {
    return state == tavrel::Call::State::Error || state == tavrel::Call::State::End ||
           state == tavrel::Call::State::Released;
}
} // namespace

SdkVoicemailCallPort::Events::Events(QObject *context, std::function<void()> onEof, std::function<void()> onEnded)
    : m_context(context), m_onEof(std::move(onEof)), m_onEnded(std::move(onEnded)) {}

void SdkVoicemailCallPort::Events::post(const std::function<void()> &what) const {
    // Queued, so the session learns of it only after the SDK callback has returned.
    if (QObject *context = m_context.data(); context && what)
        QMetaObject::invokeMethod(context, what, Qt::QueuedConnection);
}

void SdkVoicemailCallPort::Events::onEofReached(const std::shared_ptr<tavrel::Player> &) {
    post(m_onEof);
}

// End and Released both count as ended, so one call can post m_onEnded twice and the receiver must
// cope with that.
void SdkVoicemailCallPort::Events::onStateChanged(const std::shared_ptr<tavrel::Call> &, tavrel::Call::State state,
                                                  const std::string &) {
    if (callPortEnded(state))
        post(m_onEnded);
}

SdkVoicemailCallPort::SdkVoicemailCallPort(std::shared_ptr<tavrel::Call> call, QObject *context,
                                           std::function<bool()> allowed, std::function<void()> onEof,
                                           std::function<void()> onEnded)
    : m_call(std::move(call)), m_events(std::make_shared<Events>(context, std::move(onEof), std::move(onEnded))),
      m_allowed(std::move(allowed)) {
    if (m_call)
        m_call->addListener(m_events);
}

// Detached first, so nothing that closing the player may trigger is posted to the owner any more.
SdkVoicemailCallPort::~SdkVoicemailCallPort() {
    m_events->detach();
    close();
    if (m_call)
        m_call->removeListener(m_events);
}

bool SdkVoicemailCallPort::eligible() const {
    if (!m_call || !m_allowed || !m_allowed())
        return false;
    if (m_call->getState() != tavrel::Call::State::StreamsRunning || m_call->getConference())
        return false;
    const auto current = m_call->getCurrentParams();
    if (!current || current->videoEnabled() || !current->audioEnabled() ||
        current->getAudioDirection() != tavrel::MediaDirection::SendRecv)
        return false;
    const auto core = m_call->getCore();
    if (!core || core->getDisableRecordOnMute()) // muting would not keep the agent out of the call
        return false;
    const auto config = core->getConfig();
    const QString features =
        config ? QString::fromStdString(config->getString("sound", "features", "")).trimmed().toUpper() : QString();
    return features.isEmpty() || features == QLatin1String("ALL");
}

// m_isolated is set before the result is known, so restoreMicrophone puts the earlier state back
// even when the mute did not take. Isolating twice without a restore would save the muted state as
// the one to return to.
bool SdkVoicemailCallPort::isolateMicrophone() {
    if (!eligible())
        return false;
    m_savedMuted = m_call->getMicrophoneMuted();
    m_call->setMicrophoneMuted(true);
    m_isolated = true;
    return m_call->getMicrophoneMuted();
}

void SdkVoicemailCallPort::restoreMicrophone() {
    if (!m_isolated)
        return;
    m_call->setMicrophoneMuted(m_savedMuted);
    m_isolated = false;
}

// An earlier player is closed first. After a failed open the new one stays in m_player until
// close().
bool SdkVoicemailCallPort::open(const QString &path) {
    if (!eligible() || QFileInfo(path).isSymLink())
        return false;
    close();
    m_player = m_call->getPlayer();
    if (!m_player)
        return false;
    m_player->addListener(m_events);
    return m_player->open(path.toStdString()) == 0;
}

bool SdkVoicemailCallPort::start() {
    if (!m_player || !eligible())
        return false;
    return m_player->start() == 0;
}

// The listener goes before the player closes, so that closing is not reported as the end of the
// file. Repeated calls do nothing.
void SdkVoicemailCallPort::close() {
    if (!m_player)
        return;
    m_player->removeListener(m_events);
    m_player->close();
    m_player.reset();
}

void SdkVoicemailCallPort::terminate() {
    if (m_call && !callPortEnded(m_call->getState()))
        LocalCallEnds::terminate(m_call);
}

// The placeholder is written before the engine opens the file and stays on disk when a later step
// fails, so the caller has to remove path whatever the outcome. Service::stopRecording does this.
std::shared_ptr<SdkVoicemailRecorder> SdkVoicemailCallPort::createRecorder(const std::shared_ptr<tavrel::Core> &core,
                                                                           const QString &path) {
    if (!core || core->getCallsNb() != 0 || path.isEmpty())
        return {};
    const QFileInfo file(path);
    if (file.isSymLink() || file.exists() || QFileInfo(path + QLatin1String(".privacy-new")).isSymLink())
        return {};
    const std::string utf8 = path.toStdString();
    if (!tavrel::FileLayer::instance()->write(utf8, QByteArray::fromHex(kRecorderPlaceholderHex).toStdString()))
        return {};
    TavrelCore *cCore = tavrel::toC(core.get());
    KvdFactory *factory = tavrel_core_get_kvd_factory(cCore);
    const char *captureId = tavrel_core_get_capture_device(cCore);
    if (!factory || !captureId)
        return {};
    KvdSndCard *card = kvd_snd_card_manager_get_card(kvd_factory_get_snd_card_manager(factory), captureId);
    if (!card)
        return {};
    KvdMediaRecorder *handle =
        kvd_media_recorder_new(factory, card, nullptr, nullptr, 0, KVD_FILE_FORMAT_WAVE, nullptr);
    if (!handle)
        return {};
    // From here the recorder owns the handle, so a refused open frees it on return.
    auto recorder = std::make_shared<SdkVoicemailRecorder>(handle, core);
    if (!recorder->open(utf8.c_str()))
        return {};
    return recorder;
}

} // namespace Voicemail
