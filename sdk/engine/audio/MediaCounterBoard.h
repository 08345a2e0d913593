// What one call's stream has counted and last reported, written by its media and network threads, read without the engine's lock; any thread.
#pragma once

#include "sdk/engine/MediaEngine.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tavrel {

class AudioDeviceBridge;

// The screens ask for levels and quality many times a second: they read this board, under a
// lock of its own held only for a copy, and never wait for a frame being encoded or for the
// SIP loop. The media thread writes what it plays and its report, the network side what it
// sent and received and what the peer's reports said.
class MediaCounterBoard {
public:
    // The network side's figures the report is made from (RFC 3550 section 6.4).
    struct Network {
        uint64_t packetsSent = 0, packetsReceived = 0;
        uint64_t bytesSent = 0, bytesReceived = 0; // with their UDP and IPv4 headers
        uint64_t decryptFailures = 0;
        uint64_t expected = 0, received = 0; // of the current source's packets; 0 before one
        float senderLossPercent = 0;         // of ours, as the peer last reported
        float roundTripSeconds = 0;
    };
    struct State {
        MediaEngine::Counters counters; // the media side's part; packets and failures come from network
        Network network;
        MediaEngine::Report report;
        bool reportFresh = false;
    };

    // Runs the change under the board's lock: keep it to copying figures.
    void write(const std::function<void(State &)> &change);
    Network network() const;
    // The counters of both sides, with the sound device's levels when the stream plays on one.
    MediaEngine::Counters read() const;
    // The report made since the last take; false when none.
    bool takeReport(MediaEngine::Report &out);
    // The sound device the stream plays on (null: none), for its levels.
    void setAudio(std::shared_ptr<AudioDeviceBridge> audio);

private:
    mutable std::mutex m_mutex;
    State m_state;
    std::shared_ptr<AudioDeviceBridge> m_audio;
};

} // namespace tavrel
