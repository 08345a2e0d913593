#include "EdgeTlsPinning.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

struct ExpectedPeer {
    std::string host; // lower case
    int port = 0;
    std::vector<std::string> pins;
};

// Set by the SDK thread, read by the stack's TLS callbacks.
std::mutex &peerMutex() {
    static std::mutex mutex;
    return mutex;
}
ExpectedPeer &expected() {
    static ExpectedPeer peer;
    return peer;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

void EdgeTlsPinning::install() {
    tavrel::TlsCertificateCheck::install(&EdgeTlsPinning::accept);
}

void EdgeTlsPinning::setExpectedPeer(const std::string &host, int port, const std::vector<std::string> &spkiSha256Pins) {
    std::lock_guard lock(peerMutex());
    if (host.empty() || spkiSha256Pins.empty()) {
        expected() = ExpectedPeer();
        return;
    }
    expected() = ExpectedPeer{lower(host), port, spkiSha256Pins};
}

void EdgeTlsPinning::clearExpectedPeer() {
    std::lock_guard lock(peerMutex());
    expected() = ExpectedPeer();
}

bool EdgeTlsPinning::hasExpectedPeer() {
    std::lock_guard lock(peerMutex());
    return !expected().host.empty();
}

bool EdgeTlsPinning::accept(const tavrel::TlsPeer &peer) {
    if (!peer.chainVerified)
        return false;
    ExpectedPeer edge;
    {
        std::lock_guard lock(peerMutex());
        edge = expected();
    }
    const bool toEdge = !edge.host.empty() && lower(peer.host) == edge.host && peer.port == edge.port;
    if (toEdge)
        return std::find(edge.pins.begin(), edge.pins.end(), peer.spkiSha256) != edge.pins.end();
    return peer.hostNameMatches;
}
