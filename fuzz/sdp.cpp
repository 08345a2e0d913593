// Session descriptions from peers: parsing never crashes, and what is written of a parsed
// description reads back the same, so an answer says what the offer was understood to say.
#include "fuzz/FuzzCheck.h"
#include "sdk/engine/Sdp.h"

using tavrel::Sdp;

namespace {

bool same(const Sdp &a, const Sdp &b) {
    return a.address == b.address && a.audio == b.audio && a.audioPort == b.audioPort &&
           a.audioDirection == b.audioDirection && a.audioCodecs == b.audioCodecs &&
           a.audioPayloadTypes == b.audioPayloadTypes && a.telephoneEvent == b.telephoneEvent &&
           (!a.telephoneEvent || a.telephoneEventType == b.telephoneEventType) && a.video == b.video &&
           (!a.video || (a.videoPort == b.videoPort && a.videoDirection == b.videoDirection)) &&
           a.encryption == b.encryption && a.cryptoSuite == b.cryptoSuite && a.cryptoKey == b.cryptoKey;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Sdp first = Sdp::parse(fuzz::bytesOf(data, size));
    // Written once, the description is in our own form (a missing key is made up, names are
    // ours): from then on writing and reading change nothing.
    const Sdp second = Sdp::parse(first.toString());
    const Sdp third = Sdp::parse(second.toString());
    FUZZ_CHECK(same(second, third), "written description reads back the same");
    FUZZ_CHECK(second.toString() == third.toString(), "writing is stable");
    return 0;
}
