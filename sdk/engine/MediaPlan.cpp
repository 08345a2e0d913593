#include "sdk/engine/MediaPlan.h"

namespace tavrel {

namespace {
bool sends(MediaDirection d) {
    return d == MediaDirection::SendRecv || d == MediaDirection::SendOnly;
}
bool receives(MediaDirection d) {
    return d == MediaDirection::SendRecv || d == MediaDirection::RecvOnly;
}
int payloadTypeOf(const Sdp &sdp, size_t index) {
    return index < sdp.audioPayloadTypes.size() ? sdp.audioPayloadTypes[index] : -1;
}
} // namespace

MediaPlan MediaPlan::derive(const Sdp &local, const Sdp &remote, bool (*supported)(const std::string &codec)) {
    MediaPlan plan;
    if (!local.audio || !remote.audio || remote.audioPort <= 0)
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
        plan.sendTelephoneEventType = remote.telephoneEventType;
        plan.receiveTelephoneEventTypes.push_back(local.telephoneEventType);
        if (remote.telephoneEventType != local.telephoneEventType)
            plan.receiveTelephoneEventTypes.push_back(remote.telephoneEventType);
    }
    plan.active = true;
    plan.remoteAddress = remote.address;
    plan.remotePort = remote.audioPort;
    plan.send = sends(local.audioDirection) && receives(remote.audioDirection);
    plan.receive = receives(local.audioDirection) && sends(remote.audioDirection);
    if (local.encryption == MediaEncryption::SRTP && remote.encryption == MediaEncryption::SRTP &&
        !local.cryptoKey.empty() && !remote.cryptoKey.empty() && local.cryptoSuite == remote.cryptoSuite) {
        plan.secure = true;
        plan.cryptoSuite = local.cryptoSuite;
        plan.localKey = local.cryptoKey;
        plan.remoteKey = remote.cryptoKey;
    } else if (local.encryption == MediaEncryption::SRTP) {
        // We asked for SRTP and got no usable keys: no media rather than media in the clear.
        return MediaPlan();
    }
    return plan;
}

} // namespace tavrel
