#include "sdk/engine/Sdp.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/engine/RandomToken.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace tavrel {

namespace {
// The payload types RFC 3551 gives a fixed number, and the spelling this SDK uses for names.
const std::map<int, std::string> &staticTypes() {
    static const std::map<int, std::string> types{{0, "PCMU/8000"}, {3, "GSM/8000"},  {8, "PCMA/8000"},
                                                  {9, "G722/8000"}, {18, "G729/8000"}};
    return types;
}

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
    const auto second = encoding.find('/', slash + 1);
    return canonicalName(encoding.substr(0, slash)) + encoding.substr(slash, second - slash);
}

// The rtpmap encoding of a codec: Opus always names two channels (RFC 7587).
std::string encodingOf(const std::string &codec) {
    return lowerAscii(codec.substr(0, codec.find('/'))) == "opus" ? codec + "/2" : codec;
}

std::string base64(const std::string &bytes) {
    static const char *table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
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

std::string randomBytes(size_t count) {
    const std::string hex = randomHex(int(count * 2));
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string fingerprint() {
    const std::string hex = randomHex(64);
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out += (i ? ":" : "") + std::string(1, char(std::toupper(hex[i]))) + char(std::toupper(hex[i + 1]));
    return out;
}
} // namespace

std::string Sdp::newCryptoKey() {
    return base64(randomBytes(30));
}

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

MediaDirection Sdp::reversed(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::SendOnly: return MediaDirection::RecvOnly;
    case MediaDirection::RecvOnly: return MediaDirection::SendOnly;
    default: return direction;
    }
}

std::string Sdp::toString() const {
    const std::string family = address.find(':') == std::string::npos ? "IP4" : "IP6";
    const std::string profile = encryption == MediaEncryption::SRTP   ? "RTP/SAVP"
                                : encryption == MediaEncryption::DTLS ? "UDP/TLS/RTP/SAVP"
                                                                      : "RTP/AVP";
    std::ostringstream out;
    out << "v=0\r\no=- 1 1 IN " << family << ' ' << address << "\r\ns=Talk\r\nc=IN " << family << ' ' << address
        << "\r\nt=0 0\r\n";
    auto security = [&] {
        if (encryption == MediaEncryption::SRTP)
            out << "a=crypto:1 " << cryptoSuite << " inline:" << (cryptoKey.empty() ? base64(randomBytes(30)) : cryptoKey)
                << "\r\n";
        else if (encryption == MediaEncryption::DTLS)
            out << "a=setup:actpass\r\na=fingerprint:sha-256 " << fingerprint() << "\r\n";
        else if (encryption == MediaEncryption::ZRTP)
            out << "a=zrtp-hash:1.10 " << randomHex(64) << "\r\n";
    };
    if (audio) {
        std::vector<std::pair<int, std::string>> formats;
        int next = 96;
        for (size_t i = 0; i < audioCodecs.size(); ++i) {
            const std::string &codec = audioCodecs[i];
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
        if (telephoneEvent)
            formats.emplace_back(telephoneEventType, "telephone-event/8000");
        // A stream without any format is refused (port 0) with a placeholder format.
        out << "m=audio " << (formats.empty() ? 0 : audioPort) << ' ' << profile;
        if (formats.empty())
            out << " 0";
        for (const auto &format : formats)
            out << ' ' << format.first;
        out << "\r\n";
        for (const auto &[type, codec] : formats)
            out << "a=rtpmap:" << type << ' ' << encodingOf(codec) << "\r\n";
        if (telephoneEvent)
            out << "a=fmtp:" << telephoneEventType << " 0-16\r\n";
        security();
        out << "a=" << directionName(audioDirection) << "\r\n";
    }
    if (video) {
        out << "m=video " << videoPort << ' ' << profile << " 96\r\na=rtpmap:96 VP8/90000\r\n";
        security();
        out << "a=" << directionName(videoDirection) << "\r\n";
    }
    return out.str();
}

Sdp Sdp::parse(const std::string &text) {
    Sdp sdp;
    sdp.audio = false;
    std::istringstream in(text);
    std::string line;
    enum { Session, Audio, Video, Other } section = Session;
    MediaDirection sessionDirection = MediaDirection::SendRecv;
    bool audioDirectionSet = false, videoDirectionSet = false;
    std::vector<int> audioFormats;
    std::map<int, std::string> rtpmap;
    bool secured = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("c=", 0) == 0 && section == Session) {
            std::istringstream c(line.substr(2));
            std::string net, family, address;
            if (c >> net >> family >> address)
                sdp.address = address.substr(0, address.find('/'));
        } else if (line.rfind("m=", 0) == 0) {
            std::istringstream m(line.substr(2));
            std::string media, profile;
            int port = 0;
            m >> media >> port >> profile;
            if (media == "audio" && port > 0) {
                section = Audio;
                sdp.audio = true;
                sdp.audioPort = port;
                int format = 0;
                while (m >> format)
                    audioFormats.push_back(format);
            } else if (media == "video" && port > 0) {
                section = Video;
                sdp.video = true;
                sdp.videoPort = port;
            } else {
                section = Other;
            }
            if (profile == "UDP/TLS/RTP/SAVP" && section != Other)
                sdp.encryption = MediaEncryption::DTLS;
            secured = secured || profile == "RTP/SAVP";
        } else if (line.rfind("a=rtpmap:", 0) == 0 && section == Audio) {
            const auto space = line.find(' ');
            if (space != std::string::npos)
                rtpmap[std::atoi(line.c_str() + 9)] = line.substr(space + 1);
        } else if (line.rfind("a=crypto:", 0) == 0 && section != Other && secured) {
            if (sdp.encryption != MediaEncryption::SRTP) {
                // a=crypto:<tag> <suite> inline:<key||salt>[|lifetime][|MKI]
                std::istringstream crypto(line.substr(9));
                std::string tag, suite, params;
                crypto >> tag >> suite >> params;
                sdp.cryptoSuite = suite;
                if (params.rfind("inline:", 0) == 0)
                    sdp.cryptoKey = params.substr(7, params.find('|') == std::string::npos ? std::string::npos
                                                                                            : params.find('|') - 7);
            }
            sdp.encryption = MediaEncryption::SRTP;
        } else if (line.rfind("a=zrtp-hash:", 0) == 0 && sdp.encryption == MediaEncryption::None) {
            sdp.encryption = MediaEncryption::ZRTP;
        } else if (line.rfind("a=", 0) == 0 && section != Other) {
            const std::string name = line.substr(2);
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
    if (!audioDirectionSet)
        sdp.audioDirection = sessionDirection;
    if (!videoDirectionSet)
        sdp.videoDirection = sessionDirection;
    for (const int format : audioFormats) {
        std::string codec;
        if (const auto it = rtpmap.find(format); it != rtpmap.end())
            codec = codecOf(it->second);
        else if (const auto fixed = staticTypes().find(format); fixed != staticTypes().end())
            codec = fixed->second;
        if (codec.rfind("telephone-event", 0) == 0) {
            if (!sdp.telephoneEvent)
                sdp.telephoneEventType = format;
            sdp.telephoneEvent = true;
        } else if (!codec.empty()) {
            sdp.audioCodecs.push_back(codec);
            sdp.audioPayloadTypes.push_back(format);
        }
    }
    return sdp;
}

} // namespace tavrel
