/*
 * Writes a session description as SDP text and reads one back, for one audio and one video stream.
 * parse goes through the lines once, tracking the section it is in, and after the loop settles
 * what depends on several lines: address, directions, encryption and codecs. It stores each
 * payload number beside its codec, and toString reuses those numbers. Keys, fingerprint or hash
 * that the object leaves empty are made up by toString at random; they go into the text alone,
 * since the method is const, so a second call writes other values.
 */
#include "sdk/engine/Sdp.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/engine/RandomToken.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>

namespace tavrel {

namespace {
// The payload types RFC 3551 gives a fixed number, and the spelling this SDK uses for names.
const std::map<int, std::string> &staticTypes() {
    // G722 stands with 8000, the RTP clock RFC 3551 assigns to it, although it samples at 16 kHz.
    static const std::map<int, std::string> types{{0, "PCMU/8000"}, {3, "GSM/8000"},  {8, "PCMA/8000"},
                                                  {9, "G722/8000"}, {18, "G729/8000"}};
    return types;
}

// The lookup ignores case; a name not in the table comes back as it was written.
std::string canonicalName(const std::string &name) {
    static const std::map<std::string, std::string> names{{"pcmu", "PCMU"}, {"pcma", "PCMA"}, {"g722", "G722"},
                                                          {"gsm", "GSM"},   {"g729", "G729"}, {"opus", "opus"},
                                                          {"telephone-event", "telephone-event"}};
    const auto it = names.find(lowerAscii(name));
    return it == names.end() ? name : it->second;
}

// "name/rate[/channels]" as written in an rtpmap, as "name/rate" with our spelling.
std::string codecOf(const std::string &encoding) {
    const auto slash = encoding.find('/');
    if (slash == std::string::npos)
        return canonicalName(encoding);
    // "OPUS/48000/2" has its slashes at 4 and 10, so "/48000" is kept and the result is
    // "opus/48000". Without a second slash the length is larger than what is left, and substr
    // takes the rest.
    const auto second = encoding.find('/', slash + 1);
    return canonicalName(encoding.substr(0, slash)) + encoding.substr(slash, second - slash);
}

// The rtpmap encoding of a codec: Opus always names two channels (RFC 7587).
std::string encodingOf(const std::string &codec) {
    // Puts back the channel count that codecOf drops: "opus/48000" becomes "opus/48000/2".
    return lowerAscii(codec.substr(0, codec.find('/'))) == "opus" ? codec + "/2" : codec;
}

std::string base64(const std::string &bytes) {
    static const char *table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each full group of 3 bytes becomes 4 characters of 6 bits. One byte left over gives two
    // characters and "==", two give three and "=", so the length is a multiple of 4.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {table[v >> 18 & 63], table[v >> 12 & 63], table[v >> 6 & 63], table[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {table[v >> 18 & 63], table[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {table[v >> 18 & 63], table[v >> 12 & 63], table[v >> 6 & 63], '='};
    }
    return out;
}

// Two hex digits make one byte: 30 bytes take 60 digits.
std::string randomBytes(size_t count) {
    const std::string hex = randomHex(int(count * 2));
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
} // namespace

std::string Sdp::newFingerprint() {
    // 64 digits are the 32 bytes of a SHA-256 digest, written below as upper-case pairs with
    // colons between them. The value is random and not computed from a certificate.
    const std::string hex = randomHex(64);
    std::string out = "sha-256 ";
    for (size_t i = 0; i < hex.size(); i += 2)
        out += (i ? ":" : "") + std::string(1, char(std::toupper(hex[i]))) + char(std::toupper(hex[i + 1]));
    return out;
}

// Suite names are matched exactly, case included. 0 stands for an unknown suite, and the key
// methods below rely on that.
size_t Sdp::cryptoKeyBytes(const std::string &suite) {
    // Master key and salt sizes: RFC 4568 section 6.2, RFC 6188 section 4, RFC 7714 section 12.
    static const std::map<std::string, size_t> sizes{{"AES_CM_128_HMAC_SHA1_80", 30}, {"AES_CM_128_HMAC_SHA1_32", 30},
                                                     {"AES_256_CM_HMAC_SHA1_80", 46}, {"AES_256_CM_HMAC_SHA1_32", 46},
                                                     {"AEAD_AES_128_GCM", 28},        {"AEAD_AES_256_GCM", 44}};
    const auto it = sizes.find(suite);
    return it == sizes.end() ? 0 : it->second;
}

bool Sdp::isCryptoKeyOf(const std::string &suite, const std::string &key) {
    const size_t bytes = cryptoKeyBytes(suite);
    // Base64 writes 4 characters for every 3 bytes begun: 30 bytes need (30 + 2) / 3 * 4 = 40
    // characters, 46 need 64.
    if (bytes == 0 || key.size() != (bytes + 2) / 3 * 4)
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(key), QByteArray::AbortOnBase64DecodingErrors);
    // The length alone does not tell suites apart: 28 and 30 bytes both take 40 characters and
    // differ in the padding, so the decoded size is compared as well.
    return decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && size_t(decoded.decoded.size()) == bytes;
}

// An unknown suite gives an empty key.
std::string Sdp::newCryptoKey(const std::string &suite) {
    const size_t bytes = cryptoKeyBytes(suite);
    return bytes ? base64(randomBytes(bytes)) : std::string();
}

// "opus/48000" gives 48000. A codec without a rate, or with one that is not a positive number,
// counts as 8000.
int Sdp::clockRateOf(const std::string &codec) {
    const auto slash = codec.find('/');
    const int rate = slash == std::string::npos ? 0 : std::atoi(codec.c_str() + slash + 1);
    return rate > 0 ? rate : 8000;
}

// Invalid is written as sendrecv, which is also what SDP assumes when no direction is given. parse
// compares attribute names with these same strings.
const char *Sdp::directionName(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::Inactive: return "inactive";
    case MediaDirection::SendOnly: return "sendonly";
    case MediaDirection::RecvOnly: return "recvonly";
    case MediaDirection::SendRecv:
    case MediaDirection::Invalid: break;
    }
    return "sendrecv";
}

// The direction as the other end sees it: what one side only sends, the other only receives.
// Inactive and sendrecv read the same from both ends.
MediaDirection Sdp::reversed(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::SendOnly: return MediaDirection::RecvOnly;
    case MediaDirection::RecvOnly: return MediaDirection::SendOnly;
    default: return direction;
    }
}

bool Sdp::sends(MediaDirection direction) {
    return direction == MediaDirection::SendRecv || direction == MediaDirection::SendOnly;
}

bool Sdp::receives(MediaDirection direction) {
    return direction == MediaDirection::SendRecv || direction == MediaDirection::RecvOnly;
}

std::string Sdp::toString() const {
    // A colon occurs in IPv6 addresses and not in IPv4 ones, so it decides the family.
    const std::string family = address.find(':') == std::string::npos ? "IP4" : "IP6";
    // ZRTP keeps the plain RTP/AVP profile, because its keys are agreed in the media stream; the
    // a=zrtp-hash line is what announces it.
    const std::string profile = encryption == MediaEncryption::SRTP   ? "RTP/SAVP"
                                : encryption == MediaEncryption::DTLS ? "UDP/TLS/RTP/SAVP"
                                                                      : "RTP/AVP";
    // Made up once per writing when the description holds none, so that both streams name the same.
    const std::string dtlsFingerprint =
        encryption == MediaEncryption::DTLS && fingerprint.empty() ? newFingerprint() : fingerprint;
    const std::string helloHash =
        encryption == MediaEncryption::ZRTP && zrtpHash.empty() ? "1.10 " + randomHex(64) : zrtpHash;
    std::ostringstream out;
    out << "v=0\r\no=- " << sessionId << ' ' << sessionVersion << " IN " << family << ' ' << address
        << "\r\ns=Talk\r\nc=IN " << family << ' ' << address << "\r\nt=0 0\r\n";
    // Called once in each stream. A crypto key that is empty is made up at each call, so audio and
    // video then get different keys, while the fingerprint and the hash above are shared.
    auto security = [&] {
        // The list takes precedence; cryptoSuite and cryptoKey are written only when it is empty.
        if (encryption == MediaEncryption::SRTP && !cryptos.empty()) {
            for (const auto &crypto : cryptos) {
                out << "a=crypto:" << crypto.tag << ' ' << crypto.suite << " inline:"
                    << (crypto.key.empty() ? newCryptoKey(crypto.suite) : crypto.key);
                if (!crypto.lifetime.empty())
                    out << '|' << crypto.lifetime;
                if (!crypto.mki.empty())
                    out << '|' << crypto.mki;
                out << "\r\n";
            }
        } else if (encryption == MediaEncryption::SRTP)
            out << "a=crypto:1 " << cryptoSuite << " inline:" << (cryptoKey.empty() ? newCryptoKey(cryptoSuite) : cryptoKey)
                << "\r\n";
        else if (encryption == MediaEncryption::DTLS)
            out << "a=setup:actpass\r\na=fingerprint:" << dtlsFingerprint << "\r\n";
        else if (encryption == MediaEncryption::ZRTP)
            out << "a=zrtp-hash:" << helloHash << "\r\n";
    };
    if (audio) {
        std::vector<std::pair<int, std::string>> formats;
        // Dynamic payload types start at 96. They go to codecs without a fixed number: PCMU/8000,
        // opus/48000 and PCMA/8000 become 0, 96 and 8.
        int next = 96;
        for (size_t i = 0; i < audioCodecs.size(); ++i) {
            const std::string &codec = audioCodecs[i];
            // The two lists are paired by index, so the given numbers count only when there is one
            // for each codec. This keeps the numbers of a parsed description.
            if (audioPayloadTypes.size() == audioCodecs.size()) {
                formats.emplace_back(audioPayloadTypes[i], codec);
                continue;
            }
            int number = -1;
            for (const auto &[type, name] : staticTypes())
                if (lowerAscii(name) == lowerAscii(codec))
                    number = type;
            formats.emplace_back(number >= 0 ? number : next++, codec);
        }
        // Telephone events at the clock of each audio codec (RFC 4733 section 2.1): 101 for
        // 8 kHz as peers expect, the next free numbers for other clocks.
        std::vector<TelephoneEvent> events = telephoneEvents;
        // Explicit events are written as they are. Otherwise one event is made for each distinct
        // clock rate, in rising order, so the lowest rate gets the first number.
        if (events.empty() && telephoneEvent) {
            std::vector<int> rates;
            for (const auto &codec : audioCodecs)
                if (std::find(rates.begin(), rates.end(), clockRateOf(codec)) == rates.end())
                    rates.push_back(clockRateOf(codec));
            std::sort(rates.begin(), rates.end());
            if (rates.empty())
                rates.push_back(8000);
            int number = telephoneEventType;
            auto used = [&](int type) {
                for (const auto &format : formats)
                    if (format.first == type)
                        return true;
                for (const auto &event : events)
                    if (event.payloadType == type)
                        return true;
                return false;
            };
            for (const int rate : rates) {
                // Skips numbers taken by codecs or by events already added. With
                // telephoneEventType 101 and codecs at 8000 and 48000, the events become 101 and
                // 102. The search stops at 127, the largest value of the 7-bit payload type field.
                while (used(number) && number < 127)
                    ++number;
                events.push_back({number, rate});
            }
        }
        // Events come after the codecs because the order in the m= line is the order of
        // preference.
        for (const auto &event : events)
            formats.emplace_back(event.payloadType, "telephone-event/" + std::to_string(event.rate));
        // A stream without any format is refused (port 0) with a placeholder format.
        out << "m=audio " << (formats.empty() ? 0 : audioPort) << ' ' << profile;
        if (formats.empty())
            out << " 0";
        for (const auto &format : formats)
            out << ' ' << format.first;
        out << "\r\n";
        for (const auto &[type, codec] : formats)
            out << "a=rtpmap:" << type << ' ' << encodingOf(codec) << "\r\n";
        // 0-15 are the DTMF digits and 16 is the hook flash.
        for (const auto &event : events)
            out << "a=fmtp:" << event.payloadType << " 0-16\r\n";
        if (ptime > 0)
            out << "a=ptime:" << ptime << "\r\n";
        if (maxptime > 0)
            out << "a=maxptime:" << maxptime << "\r\n";
        if (rtcpMux)
            out << "a=rtcp-mux\r\n";
        security();
        out << "a=" << directionName(audioDirection) << "\r\n";
    }
    if (video) {
        // Payload types belong to their own m= section, so 96 can stand here even when an audio
        // codec uses it too.
        out << "m=video " << videoPort << ' ' << profile << " 96\r\na=rtpmap:96 VP8/90000\r\n";
        security();
        out << "a=" << directionName(videoDirection) << "\r\n";
    }
    return out.str();
}

namespace {
// "<tag> <suite> inline:<key||salt>[|lifetime][|MKI:length]" (RFC 4568 section 9.1); the
// lifetime is the part without a colon, the MKI the one with it. std::nullopt for a line
// without a suite or an inline key: nothing to run, and no line we could write back.
std::optional<Sdp::Crypto> cryptoOf(const std::string &line) {
    std::istringstream in(line);
    std::string tag, suite, params;
    in >> tag >> suite >> params;
    // The prefix must stand at the very start of the third word. Reading by words also leaves out
    // any session parameters that follow it.
    if (suite.empty() || params.rfind("inline:", 0) != 0)
        return std::nullopt;
    Sdp::Crypto crypto;
    crypto.tag = std::atoi(tag.c_str());
    crypto.suite = suite;
    std::istringstream parts(params.substr(7));
    std::string part;
    // "inline:KEY|2^20|1:4" gives the key KEY, the lifetime 2^20 and the MKI 1:4. The first part
    // is always the key; the colon rule applies from the second part on.
    for (int i = 0; std::getline(parts, part, '|'); ++i) {
        if (i == 0)
            crypto.key = part;
        else if (part.find(':') != std::string::npos)
            crypto.mki = part;
        else
            crypto.lifetime = part;
    }
    return crypto;
}

// The address of a c= line's value ("IN IP4 host[/ttl]"); empty when malformed.
std::string connectionAddress(const std::string &value) {
    std::istringstream c(value);
    std::string net, family, address;
    // All three words must be there. A suffix such as /127 is cut off; without a slash, find gives
    // npos and the whole word stays.
    if (c >> net >> family >> address)
        return address.substr(0, address.find('/'));
    return {};
}
} // namespace

// Malformed lines are passed over, so the result holds whatever could be read. Attributes that are
// absent leave the defaults of a new Sdp, except for the values resolved after the loop.
Sdp Sdp::parse(const std::string &text) {
    Sdp sdp;
    // Cleared so that an m=audio line with a port is what turns audio on.
    sdp.audio = false;
    sdp.address.clear();
    std::istringstream in(text);
    std::string line;
    // Where each line belongs: the session part, the chosen audio section, the first video
    // section with a port, or an m= line we only repeat.
    enum { Session, Audio, Video, Other } section = Session;
    MediaDirection sessionDirection = MediaDirection::SendRecv;
    bool audioDirectionSet = false, videoDirectionSet = false;
    std::string sessionAddress, audioAddress;
    std::string audioProfile, videoProfile;
    bool sessionZrtp = false, mediaZrtp = false;
    std::vector<int> audioFormats;
    std::map<int, std::string> rtpmap;
    // The first a=fingerprint and a=zrtp-hash value of the session part and of each stream.
    std::string fingerprints[3], zrtpHashes[3];
    while (std::getline(in, line)) {
        // getline splits at LF, so the CR of a CRLF ending is still there; left in place, it would
        // break exact matches such as a=rtcp-mux.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("o=", 0) == 0 && section == Session) {
            std::istringstream o(line.substr(2));
            std::string user, id, version;
            if (o >> user >> id >> version) {
                sdp.sessionId = id;
                sdp.sessionVersion = std::strtoull(version.c_str(), nullptr, 10);
            }
        } else if (line.rfind("c=", 0) == 0) {
            if (section == Session)
                sessionAddress = connectionAddress(line.substr(2));
            else if (section == Audio)
                audioAddress = connectionAddress(line.substr(2));
        } else if (line.rfind("m=", 0) == 0) {
            std::istringstream m(line.substr(2));
            Section entry;
            m >> entry.media >> entry.port >> entry.profile;
            std::string format;
            while (m >> format)
                entry.formats.push_back(format);
            // Every m= line is recorded in order, refused ones included, so audioSection can point
            // at the position of the chosen stream.
            sdp.sections.push_back(entry);
            // Set before the checks: a stream with port 0 or a second one of its kind stays Other,
            // and its attributes do not overwrite those of the chosen stream.
            section = Other;
            if (entry.media == "audio" && entry.port > 0 && !sdp.audio) {
                // Only the first audio stream is ours to run; a second one is answered apart.
                section = Audio;
                sdp.audio = true;
                sdp.audioPort = entry.port;
                sdp.audioSection = int(sdp.sections.size() - 1);
                audioProfile = entry.profile;
                for (const auto &f : entry.formats)
                    audioFormats.push_back(std::atoi(f.c_str()));
            } else if (entry.media == "video" && entry.port > 0 && !sdp.video) {
                section = Video;
                sdp.video = true;
                sdp.videoPort = entry.port;
                videoProfile = entry.profile;
            }
        } else if (line.rfind("a=rtpmap:", 0) == 0 && !sdp.sections.empty()) {
            const auto space = line.find(' ');
            if (space != std::string::npos) {
                // The 9 skips "a=rtpmap:", and atoi stops at the blank after the number.
                const int type = std::atoi(line.c_str() + 9);
                sdp.sections.back().rtpmap[type] = line.substr(space + 1);
                if (section == Audio)
                    rtpmap[type] = line.substr(space + 1);
            }
        } else if (line.rfind("a=crypto:", 0) == 0 && section == Audio) {
            if (auto crypto = cryptoOf(line.substr(9)))
                sdp.cryptos.push_back(std::move(*crypto));
        } else if (line.rfind("a=fingerprint:", 0) == 0) {
            // The section is the index into the three-element array: Session 0, Audio 1, Video 2.
            // Other would be 3, past the end, so it must be ruled out first.
            if (section != Other && fingerprints[section].empty())
                fingerprints[section] = line.substr(14);
        } else if (line.rfind("a=zrtp-hash:", 0) == 0) {
            if (section != Other && zrtpHashes[section].empty())
                zrtpHashes[section] = line.substr(12);
            if (section == Session)
                sessionZrtp = true;
            else if (section != Other)
                mediaZrtp = true;
        } else if (line.rfind("a=ptime:", 0) == 0 && section == Audio) {
            sdp.ptime = std::atoi(line.c_str() + 8);
        } else if (line.rfind("a=maxptime:", 0) == 0 && section == Audio) {
            sdp.maxptime = std::atoi(line.c_str() + 11);
        } else if (line.rfind("a=rtcp:", 0) == 0 && section == Audio) {
            sdp.rtcpPort = std::atoi(line.c_str() + 7);
        } else if (line == "a=rtcp-mux" && section == Audio) {
            sdp.rtcpMux = true;
        } else if (line.rfind("a=", 0) == 0 && section != Other) {
            const std::string name = line.substr(2);
            // The attribute has to match the whole name, so other attributes pass through without
            // effect.
            for (auto d : {MediaDirection::Inactive, MediaDirection::SendOnly, MediaDirection::RecvOnly,
                           MediaDirection::SendRecv})
                if (name == directionName(d)) {
                    if (section == Session)
                        sessionDirection = d;
                    else if (section == Audio)
                        sdp.audioDirection = d, audioDirectionSet = true;
                    else
                        sdp.videoDirection = d, videoDirectionSet = true;
                }
        }
    }
    // The media-level c= line overrides the session's (RFC 4566 section 5.7).
    sdp.address = !audioAddress.empty() ? audioAddress : sessionAddress;
    if (!sdp.audio && sdp.address.empty())
        sdp.address = sessionAddress;
    // A direction in the session part applies to each stream that names none; without either it is
    // sendrecv.
    if (!audioDirectionSet)
        sdp.audioDirection = sessionDirection;
    if (!videoDirectionSet)
        sdp.videoDirection = sessionDirection;
    // One encryption is kept for the whole description, and audio decides it when there is an
    // audio stream. SRTP also needs at least one readable crypto line. A zrtp-hash counts only
    // when neither profile test matched, so RTP/AVP with such a line gives ZRTP.
    const std::string &profile = sdp.audio ? audioProfile : videoProfile;
    if (profile == "UDP/TLS/RTP/SAVP" || profile == "UDP/TLS/RTP/SAVPF")
        sdp.encryption = MediaEncryption::DTLS;
    else if ((profile == "RTP/SAVP" || profile == "RTP/SAVPF") && !sdp.cryptos.empty())
        sdp.encryption = MediaEncryption::SRTP;
    else if (sessionZrtp || mediaZrtp)
        sdp.encryption = MediaEncryption::ZRTP;
    // The stream whose profile decides the encryption names its own, else the session's.
    const int stream = sdp.audio ? Audio : Video;
    // Without audio or video the stream's entry is empty, and the session's value is used.
    sdp.fingerprint = !fingerprints[stream].empty() ? fingerprints[stream] : fingerprints[Session];
    sdp.zrtpHash = !zrtpHashes[stream].empty() ? zrtpHashes[stream] : zrtpHashes[Session];
    // The first crypto line is the sender's preferred one, so it also fills the single suite and
    // key.
    if (!sdp.cryptos.empty()) {
        sdp.cryptoSuite = sdp.cryptos.front().suite;
        sdp.cryptoKey = sdp.cryptos.front().key;
    }
    // Resolved after the loop because the rtpmap lines follow the m= line that lists the numbers.
    // An rtpmap wins over the fixed table, and a number found in neither is left out. Formats 0 96
    // 101 with rtpmaps for opus/48000/2 and telephone-event/8000 give the codecs PCMU/8000 and
    // opus/48000 and one event, 101 at 8000.
    for (const int format : audioFormats) {
        std::string codec;
        if (const auto it = rtpmap.find(format); it != rtpmap.end())
            codec = codecOf(it->second);
        else if (const auto fixed = staticTypes().find(format); fixed != staticTypes().end())
            codec = fixed->second;
        if (codec.rfind("telephone-event", 0) == 0) {
            // The type is taken while the flag is still off, so a second telephone-event format
            // joins the list without replacing it.
            if (!sdp.telephoneEvent)
                sdp.telephoneEventType = format;
            sdp.telephoneEvent = true;
            sdp.telephoneEvents.push_back({format, clockRateOf(codec)});
        } else if (!codec.empty()) {
            // Both lists grow together, which keeps them the same size, as toString expects when
            // it reuses the numbers.
            sdp.audioCodecs.push_back(codec);
            sdp.audioPayloadTypes.push_back(format);
        }
    }
    return sdp;
}

} // namespace tavrel
