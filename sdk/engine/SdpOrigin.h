// The o= line of our descriptions in one session (RFC 4566 section 5.2, RFC 3264 section 8); any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// A session id of its own per session, and a version that goes up by one with each
// description that differs from the last one sent and stays when the same one goes again
// (a refresh re-INVITE), so that peers tell a new offer from a repeated one.
class SdpOrigin {
public:
    SdpOrigin();
    // The description with its o= line rewritten to carry this session's id and version.
    std::string stamp(const std::string &description);
    const std::string &sessionId() const { return m_sessionId; }
    uint64_t version() const { return m_version; }

private:
    std::string m_sessionId;
    uint64_t m_version = 0;
    std::string m_lastBody; // the last description without its o= line
    bool m_stamped = false;
};

} // namespace tavrel
