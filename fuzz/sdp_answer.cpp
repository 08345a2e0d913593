// A peer's offer and the answer we build to it: an answer is always one our engine can run,
// with the codecs we run and, for SRTP, keys our SRTP takes on both sides. The first byte of
// the input chooses what the call wants (encryption, whether it is mandatory, video, telephone
// events), the rest is the offer. The SDES keys of the offer are read as the engine reads them,
// checked against Qt's strict base64.
#include "fuzz/FuzzCheck.h"
#include "sdk/engine/MediaPlan.h"
#include "sdk/engine/Sdp.h"
#include "sdk/engine/SdpAnswer.h"
#include "sdk/engine/libre/LibreSrtp.h"

#include <QByteArray>

#include <algorithm>

using tavrel::LibreSrtp;
using tavrel::MediaEncryption;
using tavrel::MediaPlan;
using tavrel::Sdp;
using tavrel::SdpAnswer;

namespace {

const std::vector<std::string> kCodecs{"opus/48000", "PCMU/8000", "PCMA/8000"};

bool runs(const std::string &codec) {
    return std::find(kCodecs.begin(), kCodecs.end(), codec) != kCodecs.end();
}

// The engine's reading of an inline key agrees with an independent strict decoder.
void checkKey(const std::string &text, size_t keyBytes) {
    std::vector<uint8_t> key;
    const bool taken = LibreSrtp::decodeKey(text, keyBytes, key);
    const auto strict = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    const bool valid = strict.decodingStatus == QByteArray::Base64DecodingStatus::Ok &&
                       size_t(strict.decoded.size()) == keyBytes && !text.empty();
    if (taken) {
        FUZZ_CHECK(key.size() == keyBytes, "a key taken has the suite's size");
        const QByteArray bytes(reinterpret_cast<const char *>(key.data()), qsizetype(key.size()));
        std::vector<uint8_t> again;
        FUZZ_CHECK(LibreSrtp::decodeKey(bytes.toBase64().toStdString(), keyBytes, again) && again == key,
                   "a key written again reads the same");
    }
    if (valid)
        FUZZ_CHECK(taken && QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())) == strict.decoded,
                   "a well-formed key is taken as it decodes");
}

void checkAnswer(const std::string &offerText, const SdpAnswer::Wish &wish) {
    const Sdp offer = Sdp::parse(offerText);
    const SdpAnswer answer = SdpAnswer::build(offerText, wish);
    FUZZ_CHECK(answer.code == 200 || answer.code == 488, "an offer is answered or refused");
    if (answer.code == 488) {
        FUZZ_CHECK(answer.text.empty() && answer.warning.find_first_of("\r\n") == std::string::npos &&
                       !answer.warning.empty(),
                   "a refusal carries a one-line warning and no description");
        return;
    }
    const Sdp ours = Sdp::parse(answer.text);
    FUZZ_CHECK(ours.sections.size() == offer.sections.size(), "every offered stream is answered");
    for (size_t i = 0; i < ours.sections.size(); ++i)
        FUZZ_CHECK(ours.sections[i].media == offer.sections[i].media, "streams are answered in the offer's order");
    if (!ours.audio)
        return;
    for (const std::string &codec : ours.audioCodecs)
        FUZZ_CHECK(runs(codec), "an answer names only codecs we run");
    FUZZ_CHECK(!wish.encryptionMandatory || wish.encryption == MediaEncryption::None ||
                   answer.encryption == wish.encryption,
               "a mandatory encryption is never answered without");

    // The call then runs on what both descriptions say.
    const MediaPlan plan = MediaPlan::derive(ours, offer, runs);
    FUZZ_CHECK(plan.active, "an audio stream answered is one the engine runs");
    FUZZ_CHECK(runs(plan.sendFormat.codec), "the engine sends with a codec it runs");
    FUZZ_CHECK((answer.encryption == MediaEncryption::SRTP) == plan.secure, "SRTP answered is SRTP run");
    if (plan.secure) {
        const size_t keyBytes = Sdp::cryptoKeyBytes(plan.cryptoSuite);
        FUZZ_CHECK(keyBytes > 0, "the suite is one of ours");
        std::vector<uint8_t> key;
        FUZZ_CHECK(LibreSrtp::decodeKey(plan.localKey, keyBytes, key), "our key is one our SRTP takes");
        FUZZ_CHECK(LibreSrtp::decodeKey(plan.remoteKey, keyBytes, key), "the peer's key is one our SRTP takes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const std::string offerText = fuzz::bytesOf(data + 1, size - 1);

    SdpAnswer::Wish wish;
    wish.audioCodecs = kCodecs;
    wish.encryption = (choice & 1) ? MediaEncryption::SRTP : (choice & 2) ? MediaEncryption::ZRTP : MediaEncryption::None;
    wish.encryptionMandatory = (choice & 4) != 0;
    wish.video = (choice & 8) != 0;
    wish.telephoneEvent = (choice & 16) != 0;
    if (choice & 32)
        wish.address = "2001:db8::10";
    checkAnswer(offerText, wish);

    for (const Sdp::Crypto &crypto : Sdp::parse(offerText).cryptos)
        checkKey(crypto.key, std::max<size_t>(Sdp::cryptoKeyBytes(crypto.suite), 30));
    return 0;
}
