#include "sdk/engine/Sdp.h"

#include <sstream>

namespace tavrel {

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
    std::ostringstream out;
    out << "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=Talk\r\nc=IN IP4 192.0.2.10\r\nt=0 0\r\n";
    if (encryption != MediaEncryption::None)
        out << "a=encryption:" << int(encryption) << "\r\n";
    if (audio) {
        out << "m=audio 7078 RTP/AVP\r\n";
        int pt = 96;
        for (const auto &codec : audioCodecs)
            out << "a=rtpmap:" << pt++ << ' ' << codec << "\r\n";
        if (telephoneEvent)
            out << "a=rtpmap:101 telephone-event/8000\r\n";
        out << "a=" << directionName(audioDirection) << "\r\n";
    }
    if (video)
        out << "m=video 9078 RTP/AVP\r\na=" << directionName(videoDirection) << "\r\n";
    return out.str();
}

Sdp Sdp::parse(const std::string &text) {
    Sdp sdp;
    sdp.audio = false;
    std::istringstream in(text);
    std::string line;
    enum { None, Audio, Video } section = None;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("m=audio", 0) == 0) {
            section = Audio;
            sdp.audio = true;
        } else if (line.rfind("m=video", 0) == 0) {
            section = Video;
            sdp.video = true;
        } else if (line.rfind("a=encryption:", 0) == 0) {
            sdp.encryption = MediaEncryption(std::atoi(line.c_str() + 13));
        } else if (line.rfind("a=rtpmap:", 0) == 0 && section == Audio) {
            const auto space = line.find(' ');
            const std::string codec = space == std::string::npos ? std::string() : line.substr(space + 1);
            if (codec.rfind("telephone-event", 0) == 0)
                sdp.telephoneEvent = true;
            else if (!codec.empty())
                sdp.audioCodecs.push_back(codec);
        } else if (line.rfind("a=", 0) == 0 && section != None) {
            const std::string name = line.substr(2);
            for (auto d : {MediaDirection::Inactive, MediaDirection::SendOnly, MediaDirection::RecvOnly,
                           MediaDirection::SendRecv})
                if (name == directionName(d))
                    (section == Audio ? sdp.audioDirection : sdp.videoDirection) = d;
        }
    }
    return sdp;
}

} // namespace tavrel
