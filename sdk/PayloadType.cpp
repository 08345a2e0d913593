/*
 * Builds a codec entry and derives its texts from the MIME name. Names are compared exactly, case
 * included, so "Opus" would get neither parameters nor an encoder text.
 */
#include "sdk/PayloadType.h"

namespace tavrel {

std::shared_ptr<PayloadType> PayloadType::create(const std::string &mimeType, int clockRate, int channels,
                                                 bool enabled) {
    std::shared_ptr<PayloadType> pt(new PayloadType());
    pt->m_mimeType = mimeType;
    pt->m_clockRate = clockRate;
    pt->m_channels = channels;
    pt->m_enabled = enabled;
    return pt;
}

int PayloadType::enable(bool enabled) {
    m_enabled = enabled;
    return 0;
}

// Name, clock rate and channels joined by slashes, such as "opus/48000/2".
std::string PayloadType::getDescription() const {
    return m_mimeType + '/' + std::to_string(m_clockRate) + '/' + std::to_string(m_channels);
}

std::string PayloadType::getRecvFmtp() const {
    if (m_mimeType == "opus")
        return "useinbandfec=1";
    // Events 0 to 15 are the DTMF keys: the ten digits, star, hash and A to D.
    if (m_mimeType == "telephone-event")
        return "0-15";
    return std::string();
}

std::string PayloadType::getEncoderDescription() const {
    if (m_mimeType == "opus")
        return "Opus interactive audio codec";
    if (m_mimeType == "PCMU" || m_mimeType == "PCMA")
        return "ITU-T G.711 " + std::string(m_mimeType == "PCMU" ? "mu-law" : "A-law") + " encoder";
    if (m_mimeType == "telephone-event")
        return "RFC 4733 telephone events";
    return std::string();
}

} // namespace tavrel
