// The audio stream of one call over libre's RTP and RTCP sockets, on libre's loop thread.
#pragma once

#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/MediaPlan.h"
#include "sdk/engine/libre/LibreRef.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tavrel {

class AudioCodec;
class CallRecording;
class JitterBuffer;
class LibreSrtp;
class PlayedFile;

// Made, changed and destroyed under the loop lock; its timer and socket callbacks run on the
// loop thread with that lock held, so nothing here needs a lock of its own. Every 20 ms the
// stream sends one frame (or a telephone-event packet while a digit goes out) and plays one
// frame out of the jitter buffer. What it sends comes from the source and what it plays goes
// to the sink; without them it sends silence and drops what it decodes.
class LibreMediaStream {
public:
    // Fills count samples of mono PCM at the rate.
    using Source = std::function<void(int16_t *pcm, size_t count, int rate)>;
    using Sink = std::function<void(const int16_t *pcm, size_t count, int rate)>;
    // A digit that came in as a telephone event (RFC 4733), on the loop thread.
    using DigitHandler = std::function<void(char digit)>;

    // Null, with a log line, when no RTP port can be bound on the address.
    static std::unique_ptr<LibreMediaStream> open(const std::string &bindAddress, const std::string &cname,
                                                  DigitHandler onDigit);
    ~LibreMediaStream();

    int localPort() const { return m_localPort; }
    // Applies a negotiated plan: a new codec, address or direction takes effect at the next
    // frame; an inactive plan stops both directions but keeps the sockets.
    void apply(const MediaPlan &plan);
    void setSource(Source source) { m_source = std::move(source); }
    // A file whose sound is added to what the source gives (null: none).
    void setPlayedFile(std::shared_ptr<PlayedFile> file) { m_playedFile = std::move(file); }
    void setSink(Sink sink) { m_sink = std::move(sink); }
    // Both directions of every frame go to the recording while it runs.
    void setRecording(std::shared_ptr<CallRecording> recording) { m_recording = std::move(recording); }
    // Queues one digit as a telephone event, or as in-band tones when inBand is set.
    void sendDigit(char digit, bool inBand);
    MediaEngine::Counters counters() const;
    // The report of the last second, once: false when none was made since the last take.
    bool takeReport(MediaEngine::Report &out);

private:
    LibreMediaStream() = default;
    friend struct LibreMediaStreamCallbacks;

    void tick();
    void sendFrame();
    bool sendTelephoneEvent();
    void addTone(int16_t *pcm, size_t count, int rate);
    void playFrame();
    void received(const struct rtp_header &header, const uint8_t *payload, size_t size);
    // Whether RTP from the source is the peer's (the negotiated one, or the one latched).
    bool acceptsSource(const struct sa &source, int payloadType);
    AudioCodec *decoderFor(int payloadType);
    void countReceived(const struct rtp_header &header, size_t size);
    void receivedReport(const struct rtcp_msg &message);
    void makeReport();

    LibreRef<struct rtp_sock> m_rtp;
    std::unique_ptr<LibreSrtp> m_srtp;
    std::string m_srtpKeys; // the keys m_srtp was made with, to tell a rekeying
    struct tmr m_timer {};
    int m_localPort = 0;
    std::string m_cname;
    DigitHandler m_onDigit;
    Source m_source;
    std::shared_ptr<PlayedFile> m_playedFile;
    Sink m_sink;
    std::shared_ptr<CallRecording> m_recording;
    // This tick's frames, for the recording: empty when a direction had none.
    std::vector<int16_t> m_frameSent, m_framePlayed;
    int m_frameSentRate = 8000, m_framePlayedRate = 8000;

    MediaPlan m_plan;
    struct sa m_remote {};
    struct sa m_remoteRtcp {};
    std::unique_ptr<AudioCodec> m_encoder;
    std::map<int, std::unique_ptr<AudioCodec>> m_decoders;
    std::unique_ptr<JitterBuffer> m_jitter;
    // Decoded sound not played yet: a packet longer than a frame leaves some for the next tick.
    std::vector<int16_t> m_playout;
    int m_playoutRate = 0;
    int m_lastDecoderType = -1;

    uint64_t m_nextTickMs = 0;
    uint32_t m_timestamp = 0; // of the next frame taken from the source
    // Sound taken but not sent yet: a packet of m_sendPacketMs, from m_pendingTimestamp.
    std::vector<int16_t> m_pending;
    uint32_t m_pendingTimestamp = 0;
    int m_sendPacketMs = 20;
    bool m_marker = true;

    // Telephone events: digits waiting, the one going out and for how many more frames.
    std::deque<std::pair<char, bool>> m_digits;
    int m_eventCode = -1;      // the event going out, -1 none
    bool m_eventInBand = false;
    int m_eventFrame = 0;      // frames of it sent so far
    int m_gapFramesLeft = 0;   // pause after a digit
    uint32_t m_eventTimestamp = 0;
    uint64_t m_tonePhase = 0;  // samples of the in-band tone made so far
    uint32_t m_lastEventTimestamp = 0;
    bool m_haveLastEvent = false;

    MediaEngine::Counters m_counters;
    uint64_t m_foreignPackets = 0; // RTP from others than the negotiated peer, dropped
    bool m_heardNegotiated = false; // RTP came from the negotiated address and port
    bool m_latched = false;         // RTP is taken from m_latchedSource instead
    struct sa m_latchedSource {};

    // Statistics. Receive side after RFC 3550 appendix A.3, per source.
    uint64_t m_bytesSent = 0, m_bytesReceived = 0;
    uint64_t m_reportBytesSent = 0, m_reportBytesReceived = 0;
    uint64_t m_reportAtMs = 0;
    bool m_rxStarted = false;
    uint32_t m_rxSsrc = 0;
    uint16_t m_rxBase = 0, m_rxMax = 0;
    uint32_t m_rxCycles = 0;
    uint64_t m_rxReceived = 0, m_rxExpectedPrior = 0, m_rxReceivedPrior = 0;
    float m_senderLossPercent = 0;
    float m_roundTripSeconds = 0;
    MediaEngine::Report m_report;
    bool m_reportFresh = false;
};

} // namespace tavrel
