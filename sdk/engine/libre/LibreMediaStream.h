// The audio stream of one call: its RTP and RTCP sockets on libre's loop thread, its sound on a media thread of its own.
#pragma once

#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/MediaPlan.h"
#include "sdk/engine/audio/JitterBuffer.h"
#include "sdk/engine/libre/LibreRef.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct mqueue;

namespace tavrel {

class AudioCodec;
class CallRecording;
class FramePump;
class LibreSrtp;
class MediaCounterBoard;
class PlayedFile;

// Two sides, so that encoding, decoding, echo cancellation and playout never run under the
// loop's lock, which every SIP step and every call into the engine takes:
// - the network side runs on the loop thread or under the loop lock (open, apply, the
//   destructor, socket callbacks): sockets, SRTP, the peer's address and latching, receive
//   statistics, incoming telephone events, and the sending of packets the media side made;
// - the media side runs every 20 ms on the stream's FramePump thread under m_audioMutex: it
//   takes the packets that came in, plays a frame out of the jitter buffer, encodes the next
//   one (or a telephone-event packet while a digit goes out) and hands it to the network side,
//   whose loop it wakes through a message queue.
// The sides meet in two short queues (m_inbox, m_outbox) and on the counter board, which any
// thread reads without either lock. What the media side sends comes from the source and what
// it plays goes to the sink; without them it sends silence and drops what it decodes.
class LibreMediaStream {
public:
    // Fills count samples of mono PCM at the rate; called on the media thread.
    using Source = std::function<void(int16_t *pcm, size_t count, int rate)>;
    using Sink = std::function<void(const int16_t *pcm, size_t count, int rate)>;
    // A digit that came in as a telephone event (RFC 4733), on the loop thread.
    using DigitHandler = std::function<void(char digit)>;

    // Null, with a log line, when no RTP port can be bound on the address. Under the loop lock.
    static std::unique_ptr<LibreMediaStream> open(const std::string &bindAddress, const std::string &cname,
                                                  DigitHandler onDigit);
    // Under the loop lock: the media thread has stopped when it returns.
    ~LibreMediaStream();

    int localPort() const { return m_localPort; }
    // Applies a negotiated plan under the loop lock: a new codec, address or direction takes
    // effect at the next frame; an inactive plan stops both directions but keeps the sockets.
    void apply(const MediaPlan &plan);
    // These four and sendDigit from any thread.
    void setSource(Source source);
    // A file whose sound is added to what the source gives (null: none).
    void setPlayedFile(std::shared_ptr<PlayedFile> file);
    void setSink(Sink sink);
    // Both directions of every frame go to the recording while it runs.
    void setRecording(std::shared_ptr<CallRecording> recording);
    // Queues one digit as a telephone event, or as in-band tones when inBand is set.
    void sendDigit(char digit, bool inBand);
    // Queues one digit that may leave as a telephone event only: false when the stream does not
    // send, has no negotiated telephone-event type, or the digit has no event code. Should the
    // type be gone by the time it is due, the digit is dropped, never played as tones.
    bool sendTelephoneEventOnly(char digit);
    // What both sides counted; read by any thread without the loop lock.
    std::shared_ptr<MediaCounterBoard> board() const { return m_board; }

private:
    LibreMediaStream() = default;
    friend struct LibreMediaStreamCallbacks;

    // A packet the media side made, waiting for the loop thread to send it.
    struct Outgoing {
        int payloadType = 0;
        bool marker = false;
        uint32_t timestamp = 0;
        std::vector<uint8_t> payload;
    };
    struct Arrived {
        JitterBuffer::Packet packet;
        int64_t arrivalMs = 0;
    };

    // --- network side (loop thread, or under the loop lock)
    void received(const struct rtp_header &header, const uint8_t *payload, size_t size);
    // Whether RTP from the source is the peer's (the negotiated one, or the one latched).
    bool acceptsSource(const struct sa &source, int payloadType);
    void countReceived(const struct rtp_header &header, size_t size);
    void receivedReport(const struct rtcp_msg &message);
    void sendQueued();
    void publishNetwork();

    // --- media side (media thread, under m_audioMutex)
    void frame();
    void applyAudio(const MediaPlan &plan);
    void sendFrame();
    bool sendTelephoneEvent();
    void queueToSend(Outgoing packet);
    void addTone(int16_t *pcm, size_t count, int rate);
    void playFrame();
    AudioCodec *decoderFor(int payloadType);
    void makeReport();

    LibreRef<struct rtp_sock> m_rtp;
    std::unique_ptr<LibreSrtp> m_srtp;
    std::string m_srtpKeys; // the keys m_srtp was made with, to tell a rekeying
    struct mqueue *m_sendWake = nullptr;
    int m_localPort = 0;
    std::string m_cname;
    DigitHandler m_onDigit;
    std::shared_ptr<MediaCounterBoard> m_board;

    // Network side.
    MediaPlan m_netPlan;
    struct sa m_remote {};
    struct sa m_remoteRtcp {};
    uint64_t m_foreignPackets = 0;  // RTP from others than the negotiated peer, dropped
    bool m_heardNegotiated = false; // RTP came from the negotiated address and port
    bool m_latched = false;         // RTP is taken from m_latchedSource instead
    struct sa m_latchedSource {};
    uint32_t m_lastEventTimestamp = 0;
    bool m_haveLastEvent = false;
    // Receive side after RFC 3550 appendix A.3, per source.
    bool m_rxStarted = false;
    uint32_t m_rxSsrc = 0;
    uint16_t m_rxBase = 0, m_rxMax = 0;
    uint32_t m_rxCycles = 0;
    uint64_t m_rxReceived = 0;
    uint64_t m_packetsSent = 0, m_packetsReceived = 0, m_bytesSent = 0, m_bytesReceived = 0;
    float m_senderLossPercent = 0;
    float m_roundTripSeconds = 0;

    // Between the sides.
    std::mutex m_queueMutex; // guards the two queues
    std::vector<Arrived> m_inbox;
    std::vector<Outgoing> m_outbox;

    // Media side; m_audioMutex also guards the setters' fields.
    std::mutex m_audioMutex;
    MediaPlan m_plan;
    Source m_source;
    std::shared_ptr<PlayedFile> m_playedFile;
    Sink m_sink;
    std::shared_ptr<CallRecording> m_recording;
    // This frame's sound, for the recording: empty when a direction had none.
    std::vector<int16_t> m_frameSent, m_framePlayed;
    int m_frameSentRate = 8000, m_framePlayedRate = 8000;
    std::unique_ptr<AudioCodec> m_encoder;
    std::map<int, std::unique_ptr<AudioCodec>> m_decoders;
    std::unique_ptr<JitterBuffer> m_jitter;
    // Decoded sound not played yet: a packet longer than a frame leaves some for the next tick.
    std::vector<int16_t> m_playout;
    int m_playoutRate = 0;
    int m_lastDecoderType = -1;
    uint32_t m_timestamp = 0; // of the next frame taken from the source
    bool m_marker = true;
    // Sound taken but not sent yet: a packet of m_sendPacketMs, from m_pendingTimestamp.
    std::vector<int16_t> m_pending;
    uint32_t m_pendingTimestamp = 0;
    int m_sendPacketMs = 20;
    uint64_t m_packetsMade = 0; // handed to the network side so far
    // Telephone events: digits waiting, the one going out and for how many more frames.
    enum class DigitWay { EventOrTones, Tones, EventOnly };
    std::deque<std::pair<char, DigitWay>> m_digits;
    int m_eventCode = -1;      // the event going out, -1 none
    bool m_eventInBand = false;
    int m_eventFrame = 0;      // frames of it sent so far
    int m_gapFramesLeft = 0;   // pause after a digit
    uint32_t m_eventTimestamp = 0;
    uint64_t m_tonePhase = 0;  // samples of the in-band tone made so far
    MediaEngine::Counters m_counters; // the media side's part of the board
    uint64_t m_reportAtMs = 0;
    uint64_t m_reportBytesSent = 0, m_reportBytesReceived = 0;
    uint64_t m_rxExpectedPrior = 0, m_rxReceivedPrior = 0;

    // Last: started once everything above is there, stopped first in the destructor.
    std::unique_ptr<FramePump> m_pump;
};

} // namespace tavrel
