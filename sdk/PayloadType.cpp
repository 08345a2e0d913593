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

std::string PayloadType::getDescription() const {
    return m_mimeType + '/' + std::to_string(m_clockRate) + '/' + std::to_string(m_channels);
}

} // namespace tavrel
