// One audio codec of a core, with its enabled flag; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// The core hands out its own payload type objects: enable() changes the core's codec set.
class PayloadType : public Object {
public:
    static std::shared_ptr<PayloadType> create(const std::string &mimeType, int clockRate, int channels, bool enabled);
    std::string getMimeType() const { return m_mimeType; }
    int getClockRate() const { return m_clockRate; }
    int getChannels() const { return m_channels; }
    // 0 on success.
    int enable(bool enabled);
    bool enabled() const { return m_enabled; }
    std::string getDescription() const;
    // The format parameters this side accepts (the fmtp line it sends), possibly empty.
    std::string getRecvFmtp() const;
    // Which encoder serves the codec here.
    std::string getEncoderDescription() const;

private:
    PayloadType() = default;
    std::string m_mimeType;
    int m_clockRate = 8000;
    int m_channels = 1;
    bool m_enabled = true;
};

} // namespace tavrel
