/*
 * Keeps one random session id and compares each description passed to stamp() with the previous
 * one to decide whether the version moves, so a single object must see a session's descriptions in
 * the order they are sent.
 */
#include "sdk/engine/SdpOrigin.h"

#include "sdk/engine/RandomToken.h"

#include <sstream>

namespace tavrel {

SdpOrigin::SdpOrigin() {
    // Decimal digits of a random 60-bit number: fits the 64 bits peers read it into.
    m_sessionId = std::to_string(std::stoull(randomHex(15), nullptr, 16));
    m_version = std::stoull(randomHex(7), nullptr, 16) + 1;
}

std::string SdpOrigin::stamp(const std::string &description) {
    // The search needs a line break before o=, so a description without such a line comes back
    // unchanged and leaves the version alone.
    const auto start = description.find("\no=");
    if (start == std::string::npos)
        return description;
    const auto lineStart = start + 1;
    auto lineEnd = description.find('\n', lineStart);
    if (lineEnd == std::string::npos)
        lineEnd = description.size();
    else
        ++lineEnd;
    const std::string body = description.substr(0, lineStart) + description.substr(lineEnd);
    // Descriptions A, A, B, A get versions v, v, v+1, v+2.
    if (m_stamped && body != m_lastBody)
        ++m_version;
    m_stamped = true;
    m_lastBody = body;
    // o=<username> <sess-id> <sess-version> <nettype> <addrtype> <address>
    std::istringstream fields(description.substr(lineStart + 2, lineEnd - lineStart - 2));
    std::string user, id, version, net, family, address;
    fields >> user >> id >> version >> net >> family >> address;
    const bool crlf = lineEnd >= 2 && description[lineEnd - 2] == '\r';
    const std::string line = "o=" + user + ' ' + m_sessionId + ' ' + std::to_string(m_version) + ' ' + net + ' ' +
                             family + ' ' + address + (crlf ? "\r\n" : "\n");
    return description.substr(0, lineStart) + line + description.substr(lineEnd);
}

} // namespace tavrel
