/*
 * Turns the text of a remote offer into the text of an answer, or into a 488 with a warning.
 * build() parses the offer once, checks it as a whole, then walks its m= lines in order and
 * appends to one stream either an accepted stream or a port 0 line for each. Audio is settled in
 * steps: encryption first, then codecs, then telephone events, and nothing of the stream is
 * written until it is known to be acceptable. Only local state is used, and the wish is read but
 * not changed.
 */
#include "sdk/engine/SdpAnswer.h"

#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"

#include <algorithm>
#include <sstream>

namespace tavrel {

namespace {
// Inverse of Sdp::sends() and Sdp::receives(): it rebuilds a direction from the two flags, so
// directions can be combined flag by flag.
MediaDirection directionOf(bool send, bool receive) {
    return send && receive ? MediaDirection::SendRecv
           : send          ? MediaDirection::SendOnly
           : receive       ? MediaDirection::RecvOnly
                           : MediaDirection::Inactive;
}
bool has(const std::vector<MediaEncryption> &list, MediaEncryption e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}
bool isUnspecified(const std::string &address) {
    return address == "0.0.0.0" || address == "::";
}
// The first offered a=crypto line we can run: a suite of ours, a key of its size in base64,
// and no MKI (the packets of a peer using one carry a field our SRTP does not read).
const Sdp::Crypto *chosenCrypto(const Sdp &offer, const SdpAnswer::Wish &wish) {
    // The offer's order decides, not the order of wish.srtpSuites. The pointer returned points
    // into offer.cryptos, so the offer must outlive its use.
    for (const auto &crypto : offer.cryptos)
        if (crypto.mki.empty() && Sdp::isCryptoKeyOf(crypto.suite, crypto.key) &&
            std::find(wish.srtpSuites.begin(), wish.srtpSuites.end(), crypto.suite) != wish.srtpSuites.end())
            return &crypto;
    return nullptr;
}
} // namespace

// Both directions must be seen from the same side, which is why callers reverse the offered one
// first. SendRecv with RecvOnly gives RecvOnly; SendOnly with RecvOnly gives Inactive.
MediaDirection SdpAnswer::narrowed(MediaDirection a, MediaDirection b) {
    return directionOf(Sdp::sends(a) && Sdp::sends(b), Sdp::receives(a) && Sdp::receives(b));
}

SdpAnswer SdpAnswer::build(const std::string &offerText, const Wish &wish) {
    SdpAnswer result;
    const Sdp offer = Sdp::parse(offerText);
    const std::string family = wish.address.find(':') == std::string::npos ? "IP4" : "IP6";
    // Returns a copy of result with the text emptied, so whatever was already written to the
    // stream is dropped. An IPv6 address is bracketed in the warning, as in 305 [2001:db8::1]
    // "...", while the SDP lines carry it bare.
    auto refuse = [&](const std::string &why) {
        result.code = 488;
        result.warning = "305 " + (family == "IP6" ? '[' + wish.address + ']' : wish.address) + " \"" + why + '"';
        result.text.clear();
        return result;
    };
    if (offer.audio && offer.address.empty())
        return refuse("Incompatible network address format");
    // Every m= line is repeated in the answer: one without media, port or profile could only be
    // repeated as a line no peer reads.
    for (const Sdp::Section &section : offer.sections)
        if (section.media.empty() || section.profile.empty())
            return refuse("Incompatible media format");

    std::ostringstream out;
    out << "v=0\r\no=- 1 1 IN " << family << ' ' << wish.address << "\r\ns=Talk\r\nc=IN " << family << ' '
        << wish.address << "\r\nt=0 0\r\n";
    bool taken = false;
    bool videoTaken = false;
    for (size_t index = 0; index < offer.sections.size(); ++index) {
        const Sdp::Section &section = offer.sections[index];
        // Port 0 refuses the stream but keeps its place, since the peer matches answer lines to
        // its own by position. An m= line needs at least one format, so "0" stands in when the
        // offer listed none.
        auto decline = [&] {
            out << "m=" << section.media << " 0 " << section.profile << ' '
                << (section.formats.empty() ? std::string("0") : section.formats.front()) << "\r\n";
        };
        // audioSection is -1 when no audio line has a port; no index equals that, so such lines
        // fall through to the decline at the end.
        if (int(index) == offer.audioSection && wish.audio) {
            // The profile: the offer's, if we can run what it asks for.
            MediaEncryption encryption = MediaEncryption::None;
            const Sdp::Crypto *crypto = nullptr;
            // A secure profile counts as SRTP even when no a=crypto line was read. crypto then
            // stays null and the stream is declined rather than answered as plain RTP.
            if (offer.encryption == MediaEncryption::SRTP ||
                section.profile == "RTP/SAVP" || section.profile == "RTP/SAVPF") {
                crypto = has(wish.runnable, MediaEncryption::SRTP) ? chosenCrypto(offer, wish) : nullptr;
                encryption = MediaEncryption::SRTP;
            } else if (offer.encryption == MediaEncryption::DTLS) {
                encryption = MediaEncryption::DTLS;
            } else if (offer.encryption == MediaEncryption::ZRTP && wish.encryption == MediaEncryption::ZRTP &&
                       has(wish.runnable, MediaEncryption::ZRTP)) {
                encryption = MediaEncryption::ZRTP;
            }
            // For SRTP this also guarantees that crypto is not null where the a=crypto line is
            // written below. A ZRTP offer we do not take up has encryption None here and can still
            // be answered as plain audio on RTP/AVP.
            const bool runnable = encryption == MediaEncryption::SRTP ? crypto != nullptr
                                  : encryption == MediaEncryption::DTLS
                                      ? has(wish.runnable, MediaEncryption::DTLS)
                                      : section.profile == "RTP/AVP" || section.profile == "RTP/AVPF";
            // The mandatory flag has no effect when the wished encryption is None. With SRTP
            // wished and mandatory, a DTLS or plain offer is declined.
            const bool allowed =
                !wish.encryptionMandatory || wish.encryption == MediaEncryption::None || encryption == wish.encryption;
            // The codecs we run, under the offer's numbers and in its order.
            std::vector<std::pair<int, std::string>> formats;
            // Relies on parse() keeping audioPayloadTypes parallel to audioCodecs. An offer of 96
            // opus/48000 and 0 PCMU/8000 with only PCMU enabled leaves the single pair 0,
            // PCMU/8000.
            for (size_t i = 0; i < offer.audioCodecs.size(); ++i) {
                const std::string &codec = offer.audioCodecs[i];
                const bool ours = std::any_of(wish.audioCodecs.begin(), wish.audioCodecs.end(), [&](const std::string &c) {
                    return lowerAscii(c) == lowerAscii(codec);
                });
                if (ours && (!wish.supported || wish.supported(codec)))
                    formats.emplace_back(offer.audioPayloadTypes[i], codec);
            }
            if (!runnable || !allowed || formats.empty()) {
                decline();
                continue;
            }
            // Telephone events at the clocks of the codecs taken (RFC 4733 section 2.1).
            std::vector<Sdp::TelephoneEvent> events;
            // If only opus/48000 was taken and events were offered at 8000 and 48000, just the
            // 48000 one is kept.
            if (wish.telephoneEvent)
                for (const auto &event : offer.telephoneEvents)
                    if (std::any_of(formats.begin(), formats.end(),
                                    [&](const auto &f) { return Sdp::clockRateOf(f.second) == event.rate; }))
                        events.push_back(event);
            out << "m=audio " << wish.audioPort << ' ' << section.profile;
            for (const auto &format : formats)
                out << ' ' << format.first;
            for (const auto &event : events)
                out << ' ' << event.payloadType;
            out << "\r\n";
            // The offer's own rtpmap text is preferred because parsed codec names have lost their
            // channels: "opus/48000/2" must not go back as "opus/48000". The parsed name serves
            // static types offered without an rtpmap.
            for (const auto &[type, codec] : formats)
                if (const auto it = section.rtpmap.find(type); it != section.rtpmap.end())
                    out << "a=rtpmap:" << type << ' ' << it->second << "\r\n";
                else
                    out << "a=rtpmap:" << type << ' ' << codec << "\r\n";
            for (const auto &event : events)
                out << "a=rtpmap:" << event.payloadType << " telephone-event/" << event.rate << "\r\na=fmtp:"
                    << event.payloadType << " 0-16\r\n";
            if (wish.ptime > 0)
                out << "a=ptime:" << wish.ptime << "\r\n";
            if (wish.maxptime > 0)
                out << "a=maxptime:" << wish.maxptime << "\r\n";
            if (offer.rtcpMux)
                out << "a=rtcp-mux\r\n";
            if (encryption == MediaEncryption::SRTP) {
                // Keeping the earlier key for an unchanged suite means a repeated answer does not
                // rekey the stream; another suite may need a key of another size, so it gets a new
                // one.
                const std::string key = crypto->suite == wish.cryptoSuite && !wish.cryptoKey.empty()
                                            ? wish.cryptoKey
                                            : Sdp::newCryptoKey(crypto->suite);
                // The tag tells the offerer which of its lines was chosen. No MKI is written, as
                // chosenCrypto() passes over lines that have one.
                out << "a=crypto:" << crypto->tag << ' ' << crypto->suite << " inline:" << key;
                if (!crypto->lifetime.empty())
                    out << '|' << crypto->lifetime;
                out << "\r\n";
            } else if (encryption == MediaEncryption::DTLS) {
                out << "a=setup:active\r\na=fingerprint:" << Sdp::newFingerprint() << "\r\n";
            } else if (encryption == MediaEncryption::ZRTP) {
                out << "a=zrtp-hash:1.10 " << randomHex(64) << "\r\n";
            }
            // An offer sending to 0.0.0.0 receives nothing (RFC 3264 section 8.4).
            const MediaDirection offered =
                isUnspecified(offer.address) ? narrowed(offer.audioDirection, MediaDirection::SendOnly)
                                             : offer.audioDirection;
            out << "a=" << Sdp::directionName(narrowed(Sdp::reversed(offered), wish.audioDirection)) << "\r\n";
            result.encryption = encryption;
            // At most one video line is accepted. A declined one leaves videoTaken false, so a
            // later video line still gets its chance.
            taken = true;
        } else if (section.media == "video" && section.port > 0 && wish.video && !videoTaken) {
            // The map runs in ascending payload type and the loop does not stop at a match, so
            // with VP8 on 96 and 98 the answer uses 98. Only the name before the slash is
            // compared, in any case.
            int vp8 = -1;
            for (const auto &[type, encoding] : section.rtpmap)
                if (lowerAscii(encoding.substr(0, encoding.find('/'))) == "vp8")
                    vp8 = type;
            if (vp8 < 0) {
                decline();
                continue;
            }
            out << "m=video " << wish.videoPort << ' ' << section.profile << ' ' << vp8 << "\r\na=rtpmap:" << vp8
                << ' ' << section.rtpmap.at(vp8) << "\r\na="
                << Sdp::directionName(narrowed(Sdp::reversed(offer.videoDirection), wish.videoDirection)) << "\r\n";
            videoTaken = true;
        } else {
            decline();
        }
    }
    // One accepted stream is enough for a 200: declined audio beside accepted video is still an
    // answer, with result.encryption left at None.
    if (!taken && !videoTaken)
        return refuse("Incompatible media format");
    result.text = out.str();
    return result;
}

} // namespace tavrel
