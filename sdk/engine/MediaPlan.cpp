#include "sdk/engine/MediaPlan.h"

#include <algorithm>
#include <optional>

namespace tavrel {

namespace {
int payloadTypeOf(const Sdp &sdp, size_t index) {
    return index < sdp.audioPayloadTypes.size() ? sdp.audioPayloadTypes[index] : -1;
}
std::vector<Sdp::TelephoneEvent> eventsOf(const Sdp &sdp) {
    if (!sdp.telephoneEvents.empty())
        return sdp.telephoneEvents;
    return {{sdp.telephoneEventType, 8000}};
}
std::vector<Sdp::Crypto> cryptosOf(const Sdp &sdp) {
    if (!sdp.cryptos.empty())
        return sdp.cryptos;
    if (sdp.cryptoKey.empty())
        return {};
    Sdp::Crypto only;
    only.suite = sdp.cryptoSuite;
    only.key = sdp.cryptoKey;
    return {only};
}
// Our line and the remote party's that an answer paired: the same tag and suite (RFC 4568
// section 7.1.2), keys on both that our SRTP takes, and no MKI (our SRTP reads none).
std::optional<std::pair<Sdp::Crypto, Sdp::Crypto>> matchingCrypto(const Sdp &local, const Sdp &remote) {
    for (const auto &mine : cryptosOf(local))
        for (const auto &theirs : cryptosOf(remote))
            if (mine.tag == theirs.tag && mine.suite == theirs.suite && Sdp::isCryptoKeyOf(mine.suite, mine.key) &&
                Sdp::isCryptoKeyOf(theirs.suite, theirs.key) && mine.mki.empty() && theirs.mki.empty())
                return std::make_pair(mine, theirs);
    return std::nullopt;
}
} // namespace

MediaPlan MediaPlan::derive(const Sdp &local, const Sdp &remote, bool (*supported)(const std::string &codec)) {
    MediaPlan plan;
    if (!local.audio || !remote.audio || remote.audioPort <= 0 || remote.address.empty())
        return plan;
    // The first codec of the remote list that we offered too and can run.
    for (size_t r = 0; r < remote.audioCodecs.size() && plan.sendFormat.codec.empty(); ++r)
        for (const auto &mine : local.audioCodecs)
            if (mine == remote.audioCodecs[r] && supported(mine) && payloadTypeOf(remote, r) >= 0) {
                plan.sendFormat = {payloadTypeOf(remote, r), mine};
                break;
            }
    if (plan.sendFormat.codec.empty())
        return plan;
    // What may come in: the codecs of our description under our numbers, and the remote
    // numbers of the same codecs for a peer that sends with its own.
    for (size_t l = 0; l < local.audioCodecs.size(); ++l) {
        if (!supported(local.audioCodecs[l]))
            continue;
        if (payloadTypeOf(local, l) >= 0)
            plan.receiveFormats.push_back({payloadTypeOf(local, l), local.audioCodecs[l]});
        for (size_t r = 0; r < remote.audioCodecs.size(); ++r)
            if (remote.audioCodecs[r] == local.audioCodecs[l] && payloadTypeOf(remote, r) != payloadTypeOf(local, l))
                plan.receiveFormats.push_back({payloadTypeOf(remote, r), local.audioCodecs[l]});
    }
    if (local.telephoneEvent && remote.telephoneEvent) {
        const int codecRate = Sdp::clockRateOf(plan.sendFormat.codec);
        const auto events = eventsOf(remote);
        const auto same = std::find_if(events.begin(), events.end(),
                                       [&](const Sdp::TelephoneEvent &e) { return e.rate == codecRate; });
        const Sdp::TelephoneEvent chosen = same != events.end() ? *same : events.front();
        plan.sendTelephoneEventType = chosen.payloadType;
        plan.sendTelephoneEventRate = chosen.rate;
        for (const auto &event : eventsOf(local))
            plan.receiveTelephoneEventTypes.push_back(event.payloadType);
        for (const auto &event : events)
            if (std::find(plan.receiveTelephoneEventTypes.begin(), plan.receiveTelephoneEventTypes.end(),
                          event.payloadType) == plan.receiveTelephoneEventTypes.end())
                plan.receiveTelephoneEventTypes.push_back(event.payloadType);
    }
    plan.active = true;
    plan.remoteAddress = remote.address;
    plan.remotePort = remote.audioPort;
    plan.rtcpMux = local.rtcpMux && remote.rtcpMux;
    plan.remotePtime = remote.ptime;
    plan.remoteMaxptime = remote.maxptime;
    plan.remoteRtcpPort = plan.rtcpMux ? remote.audioPort : remote.rtcpPort > 0 ? remote.rtcpPort : remote.audioPort + 1;
    // 0.0.0.0 is the old way to hold (RFC 3264 section 8.4): nothing is sent there.
    const bool unspecified = remote.address == "0.0.0.0" || remote.address == "::";
    plan.send = Sdp::sends(local.audioDirection) && Sdp::receives(remote.audioDirection) && !unspecified;
    plan.receive = Sdp::receives(local.audioDirection) && Sdp::sends(remote.audioDirection);
    const auto keys = matchingCrypto(local, remote);
    if (local.encryption == MediaEncryption::SRTP && remote.encryption == MediaEncryption::SRTP && keys) {
        plan.secure = true;
        plan.cryptoSuite = keys->first.suite;
        plan.localKey = keys->first.key;
        plan.remoteKey = keys->second.key;
    } else if (local.encryption == MediaEncryption::SRTP) {
        // We asked for SRTP and got no usable keys: no media rather than media in the clear.
        return MediaPlan();
    }
    return plan;
}

} // namespace tavrel
