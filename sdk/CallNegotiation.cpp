// A call's side of the offer/answer exchange (RFC 3264): what it wants of its media, its
// answers to remote offers and the encryption it shows; SDK thread.
#include "sdk/Call.h"

#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/PayloadType.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/MediaPlan.h"
#include "sdk/engine/Sdp.h"

#include <algorithm>

namespace tavrel {

SdpAnswer::Wish Call::coreWish(const std::shared_ptr<Core> &core, const CallParams &params) {
    SdpAnswer::Wish wish;
    wish.audio = params.audioEnabled();
    wish.video = params.videoEnabled();
    wish.videoDirection = params.getVideoDirection();
    wish.encryption = params.getMediaEncryption();
    if (!core)
        return wish;
    // Only an engine that carries media has any to protect: the simulated network's parties
    // offer plain descriptions.
    wish.encryptionMandatory = core->isMediaEncryptionMandatory() && mediaOf(core);
    for (const auto &type : core->getAudioPayloadTypes()) {
        if (!type->enabled())
            continue;
        if (type->getMimeType() == "telephone-event")
            wish.telephoneEvent = true;
        else
            wish.audioCodecs.push_back(type->getMimeType() + '/' + std::to_string(type->getClockRate()));
    }
    if (auto *media = mediaOf(core)) {
        // What the stream really runs: nothing else is offered or taken.
        wish.runnable.clear();
        for (auto e : {MediaEncryption::None, MediaEncryption::SRTP, MediaEncryption::ZRTP, MediaEncryption::DTLS})
            if (media->runsEncryption(e))
                wish.runnable.push_back(e);
        wish.srtpSuites = media->srtpSuites();
        wish.supported = [media](const std::string &codec) { return media->runsCodec(codec); };
    }
    return wish;
}

SdpAnswer::Wish Call::mediaWish(MediaDirection audioDirection) {
    auto core = getCore();
    SdpAnswer::Wish wish = coreWish(core, *m_params);
    wish.audioDirection = audioDirection;
    if (core) {
        // The address the engine has on the dialog's transport: "host:port" or "[v6]:port".
        std::string host = core->engine().contactHost(m_session->transport());
        if (!host.empty() && host.front() == '[')
            host = host.substr(1, host.find(']') - 1);
        else
            host = host.substr(0, host.rfind(':'));
        if (!host.empty())
            wish.address = host;
        if (auto *media = mediaOf(core); media && !isEnded())
            if (const int port = media->openMedia(m_callId); port > 0)
                wish.audioPort = port;
    }
    // One master key per suite for the whole call: the stream keeps its contexts across
    // re-INVITEs.
    const Sdp previous = Sdp::parse(m_localSdp);
    if (!previous.cryptos.empty()) {
        wish.cryptoSuite = previous.cryptos.front().suite;
        wish.cryptoKey = previous.cryptos.front().key;
    }
    return wish;
}

std::string Call::localSdp(MediaDirection audioDirection) {
    const SdpAnswer::Wish wish = mediaWish(audioDirection);
    Sdp sdp;
    sdp.address = wish.address;
    sdp.audioPort = wish.audioPort;
    sdp.audio = wish.audio;
    sdp.audioDirection = audioDirection;
    for (const auto &codec : wish.audioCodecs)
        if (!wish.supported || wish.supported(codec))
            sdp.audioCodecs.push_back(codec);
    sdp.telephoneEvent = wish.telephoneEvent;
    sdp.ptime = wish.ptime;
    sdp.maxptime = wish.maxptime;
    sdp.video = wish.video;
    sdp.videoDirection = m_params->getVideoDirection();
    sdp.encryption = wish.encryption;
    if (std::find(wish.runnable.begin(), wish.runnable.end(), sdp.encryption) == wish.runnable.end()) {
        // Never an attribute with nothing behind it: the call goes without, and says so.
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Media encryption not available on this engine: the call is not encrypted");
        sdp.encryption = MediaEncryption::None;
    }
    if (sdp.encryption == MediaEncryption::SRTP) {
        // A new offer in the call keeps the line of our last description (its tag, suite and
        // key: the stream keeps its contexts); the first one takes our preferred suite.
        const Sdp previous = Sdp::parse(m_localSdp);
        if (previous.encryption == MediaEncryption::SRTP && !previous.cryptos.empty()) {
            Sdp::Crypto kept = previous.cryptos.front();
            kept.lifetime.clear();
            sdp.cryptos = {kept};
        } else {
            sdp.cryptoSuite = wish.srtpSuites.empty() ? sdp.cryptoSuite : wish.srtpSuites.front();
            sdp.cryptoKey = Sdp::newCryptoKey(sdp.cryptoSuite);
        }
    }
    const std::string text = m_origin.stamp(sdp.toString());
    publishLocalSdp(text);
    return text;
}

void Call::applyRemoteSdp(const std::string &body) {
    if (body.empty())
        return;
    m_remoteSdp = body;
    const Sdp remote = Sdp::parse(body);
    if (!m_remoteParams)
        m_remoteParams = CallParams::create();
    m_remoteParams->m_audio = remote.audio;
    m_remoteParams->m_audioDirection = remote.audioDirection;
    m_remoteParams->m_video = remote.video;
    m_remoteParams->m_videoDirection = remote.videoDirection;
    m_remoteParams->m_encryption = remote.encryption;
    auto core = getCore();
    // Telephone events need both sides; the codec in use is the first of the remote list
    // that this core has enabled.
    bool ownTelephoneEvent = false;
    std::shared_ptr<const PayloadType> used;
    if (core)
        for (const auto &type : core->getAudioPayloadTypes()) {
            if (!type->enabled())
                continue;
            if (type->getMimeType() == "telephone-event") {
                ownTelephoneEvent = true;
                continue;
            }
            for (const auto &codec : remote.audioCodecs)
                if (!used && codec == type->getMimeType() + '/' + std::to_string(type->getClockRate()))
                    used = type;
        }
    m_telephoneEvent = remote.telephoneEvent && ownTelephoneEvent;
    m_current->m_usedAudio = remote.audio ? used : nullptr;
    m_current->m_audio = remote.audio && used;
    m_current->m_video = m_params->videoEnabled() && remote.video;
    if (auto *media = mediaOf(core); media && !isEnded())
        media->setRemoteDescription(m_callId, body);
    refreshEncryption();
}

SdpAnswer Call::answerOffer(const std::string &offer, MediaDirection audioDirection) {
    SdpAnswer answer = SdpAnswer::build(offer, mediaWish(audioDirection));
    if (answer.code != 200) {
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Offer refused (" + std::to_string(answer.code) + "): " + answer.warning);
        return answer;
    }
    answer.text = m_origin.stamp(answer.text);
    applyRemoteSdp(offer);
    publishLocalSdp(answer.text);
    return answer;
}

void Call::publishLocalSdp(const std::string &text) {
    m_localSdp = text;
    if (auto *media = mediaOf(getCore()); media && !isEnded())
        media->setLocalDescription(m_callId, text);
    refreshEncryption();
}

void Call::refreshEncryption() {
    if (!m_current)
        return;
    MediaEncryption running = MediaEncryption::None;
    if (auto *media = mediaOf(getCore())) {
        MediaEngine::Counters counters;
        if (media->mediaCounters(m_callId, counters) && counters.secure)
            running = MediaEncryption::SRTP;
    } else if (!m_localSdp.empty() && !m_remoteSdp.empty()) {
        // No stream here: what both descriptions agree on, SRTP only with keys that pair.
        const Sdp local = Sdp::parse(m_localSdp), remote = Sdp::parse(m_remoteSdp);
        if (local.encryption == MediaEncryption::SRTP && remote.encryption == MediaEncryption::SRTP)
            running = MediaPlan::derive(local, remote, [](const std::string &) { return true; }).secure
                          ? MediaEncryption::SRTP
                          : MediaEncryption::None;
        else if (local.encryption == remote.encryption)
            running = local.encryption;
    }
    m_current->m_encryption = running;
}

} // namespace tavrel
