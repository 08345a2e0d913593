#include "sdk/engine/libre/LibreMediaStream.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/MediaQuality.h"
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/CallRecording.h"
#include "sdk/engine/audio/JitterBuffer.h"
#include "sdk/engine/audio/PlayedFile.h"
#include "sdk/engine/libre/LibreSrtp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/time.h>

namespace tavrel {

namespace {
constexpr int kFrameMs = AudioCodec::kFrameMs;
// A digit lasts 100 ms, its end packet goes three times (RFC 4733 section 2.5.1.4), and
// digits are 100 ms apart.
constexpr int kEventFrames = 5;
constexpr int kEventEndCopies = 3;
constexpr int kEventGapFrames = 5;
constexpr int kEventVolume = 10; // dBm0 below the reference, as positive number
constexpr const char *kDigits = "0123456789*#ABCD";
// What each RTP packet carries on the wire beside its payload: IPv4, UDP and RTP headers.
constexpr uint64_t kPacketOverhead = 20 + 8 + 12;
constexpr uint64_t kReportPeriodMs = 1000;

// The wall clock in the middle 32 bits of NTP format (RFC 3550 section 4): what a sender
// report's timestamp is compared with to get the round trip.
uint32_t ntpMiddle32Now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const uint64_t seconds = uint64_t(tv.tv_sec) + 2208988800ULL; // from 1900
    const uint64_t fraction = (uint64_t(tv.tv_usec) << 32) / 1000000ULL;
    return uint32_t(((seconds & 0xFFFF) << 16) | (fraction >> 16));
}

void logLine(LogLevel level, const std::string &line) {
    LibreLog::write(level, line);
}

int eventCodeOf(char digit) {
    const char *at = std::strchr(kDigits, digit);
    return at && digit ? int(at - kDigits) : -1;
}

// The row and column frequencies of a key (ITU-T Q.23).
void toneOf(int code, double &low, double &high) {
    static const double rows[] = {697, 770, 852, 941}, columns[] = {1209, 1336, 1477, 1633};
    // code: 0-9, * (10), # (11), A-D (12-15) -> keypad position
    static const int row[] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
    static const int column[] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 2, 3, 3, 3, 3};
    low = rows[row[code]];
    high = columns[column[code]];
}
} // namespace

struct LibreMediaStreamCallbacks {
    static void onRtp(const struct sa *source, const struct rtp_header *header, struct mbuf *mb, void *arg) {
        auto *stream = static_cast<LibreMediaStream *>(arg);
        if (!header || !mb)
            return;
        if (!source || !stream->acceptsSource(*source, header->pt)) {
            ++stream->m_foreignPackets;
            return;
        }
        stream->received(*header, mbuf_buf(mb), mbuf_get_left(mb));
    }
    static void onRtcp(const struct sa *, struct rtcp_msg *message, void *arg) {
        if (message)
            static_cast<LibreMediaStream *>(arg)->receivedReport(*message);
    }
    static void onTimer(void *arg) {
        static_cast<LibreMediaStream *>(arg)->tick();
    }
};

std::unique_ptr<LibreMediaStream> LibreMediaStream::open(const std::string &bindAddress, const std::string &cname,
                                                         DigitHandler onDigit) {
    std::unique_ptr<LibreMediaStream> stream(new LibreMediaStream());
    struct sa local;
    if (sa_set_str(&local, bindAddress.c_str(), 0) != 0) {
        logLine(LogLevel::Warning, "No media on bad address " + bindAddress);
        return nullptr;
    }
    // An even RTP port with RTCP on the next one (RFC 3550 section 11), in the range peers
    // and firewalls expect for media.
    const int err = rtp_listen(stream->m_rtp.out(), IPPROTO_UDP, &local, 10000, 60000, true,
                               &LibreMediaStreamCallbacks::onRtp, &LibreMediaStreamCallbacks::onRtcp, stream.get());
    if (err != 0) {
        logLine(LogLevel::Warning, "No RTP port on " + bindAddress + ": " + std::to_string(err));
        return nullptr;
    }
    stream->m_localPort = sa_port(rtp_local(stream->m_rtp.get()));
    stream->m_cname = cname;
    // A random first timestamp (RFC 3550 section 5.1).
    stream->m_timestamp = rand_u32();
    stream->m_onDigit = std::move(onDigit);
    tmr_init(&stream->m_timer);
    return stream;
}

LibreMediaStream::~LibreMediaStream() {
    tmr_cancel(&m_timer);
    m_srtp.reset();
}

void LibreMediaStream::apply(const MediaPlan &plan) {
    const bool restart = !m_plan.active || plan.remoteAddress != m_plan.remoteAddress ||
                         plan.remotePort != m_plan.remotePort || plan.remoteRtcpPort != m_plan.remoteRtcpPort ||
                         plan.rtcpMux != m_plan.rtcpMux;
    if (!m_encoder || plan.sendFormat.codec != m_plan.sendFormat.codec || !plan.active) {
        m_encoder.reset();
        if (plan.active) {
            m_encoder = AudioCodec::create(plan.sendFormat.codec);
            m_marker = true;
            m_pending.clear();
        }
    }
    if (plan.active && (!m_jitter || restart || plan.remotePtime != m_plan.remotePtime)) {
        // The depth is kept in time, the peer's packet time read from its timestamps; the
        // jitter in each packet's own clock.
        const int rate = m_encoder ? m_encoder->rtpClockRate() : 8000;
        m_jitter = std::make_unique<JitterBuffer>(plan.remotePtime > 0 ? plan.remotePtime : kFrameMs, rate);
        m_playout.clear();
    }
    if (m_encoder) {
        // What the peer asked to receive (a=ptime, a=maxptime), as near as the codec can.
        const int packetMs = m_encoder->packetMs(plan.remotePtime, plan.remoteMaxptime);
        if (packetMs != m_sendPacketMs)
            m_pending.clear();
        m_sendPacketMs = packetMs;
    }
    const std::string keys = plan.secure ? plan.cryptoSuite + ' ' + plan.localKey + ' ' + plan.remoteKey : std::string();
    if (keys != m_srtpKeys) {
        m_srtp.reset();
        m_srtpKeys.clear();
        if (plan.secure) {
            std::string error;
            m_srtp = LibreSrtp::attach(m_rtp.get(), plan.cryptoSuite, plan.localKey, plan.remoteKey, error);
            if (!m_srtp) {
                // Never in the clear what was agreed encrypted.
                logLine(LogLevel::Warning, "Audio stopped: " + error);
                tmr_cancel(&m_timer);
                m_plan = MediaPlan();
                m_counters = MediaEngine::Counters();
                return;
            }
            m_srtpKeys = keys;
        }
    }
    m_plan = plan;
    m_counters.sendCodec = plan.active ? plan.sendFormat.codec : std::string();
    m_counters.sending = plan.active && plan.send;
    m_counters.receiving = plan.active && plan.receive;
    m_counters.secure = plan.secure;
    if (!plan.active) {
        tmr_cancel(&m_timer);
        return;
    }
    sa_set_str(&m_remote, plan.remoteAddress.c_str(), uint16_t(plan.remotePort));
    m_remoteRtcp = m_remote;
    sa_set_port(&m_remoteRtcp, uint16_t(plan.remoteRtcpPort > 0 ? plan.remoteRtcpPort : plan.remotePort + 1));
    if (restart) {
        m_latched = m_heardNegotiated = false;
        rtcp_enable_mux(m_rtp.get(), plan.rtcpMux);
        rtcp_start(m_rtp.get(), m_cname.c_str(), &m_remoteRtcp);
        if (m_encoder)
            rtcp_set_srate(m_rtp.get(), uint32_t(m_encoder->rtpClockRate()), uint32_t(m_encoder->rtpClockRate()));
    }
    if (!tmr_isrunning(&m_timer)) {
        m_nextTickMs = tmr_jiffies() + kFrameMs;
        tmr_start(&m_timer, kFrameMs, &LibreMediaStreamCallbacks::onTimer, this);
    }
}

bool LibreMediaStream::acceptsSource(const struct sa &source, int payloadType) {
    // Only the negotiated peer's packets are played: anyone else on the network could
    // otherwise talk into the call. A peer behind a NAT, or one whose description names
    // another of its addresses, sends from elsewhere: until anything came from the
    // negotiated address, the first source sending a negotiated payload type is latched and
    // kept (RFC 4961 symmetric RTP); nothing else is taken from then on.
    if (sa_cmp(&source, &m_remote, SA_ALL)) {
        m_heardNegotiated = true;
        return true;
    }
    if (m_latched)
        return sa_cmp(&source, &m_latchedSource, SA_ALL);
    if (m_heardNegotiated)
        return false;
    bool negotiated = std::find(m_plan.receiveTelephoneEventTypes.begin(), m_plan.receiveTelephoneEventTypes.end(),
                                payloadType) != m_plan.receiveTelephoneEventTypes.end();
    for (const auto &format : m_plan.receiveFormats)
        negotiated = negotiated || format.payloadType == payloadType;
    if (!negotiated)
        return false;
    m_latched = true;
    m_latchedSource = source;
    return true;
}

void LibreMediaStream::sendDigit(char digit, bool inBand) {
    if (eventCodeOf(digit) >= 0)
        m_digits.emplace_back(digit, inBand);
}

MediaEngine::Counters LibreMediaStream::counters() const {
    MediaEngine::Counters out = m_counters;
    if (m_jitter)
        out.packetsLate = m_jitter->counters().late;
    if (m_srtp)
        out.decryptFailures = m_srtp->failures();
    out.quality = m_report.quality;
    return out;
}

bool LibreMediaStream::takeReport(MediaEngine::Report &out) {
    if (!m_reportFresh)
        return false;
    m_reportFresh = false;
    out = m_report;
    return true;
}

void LibreMediaStream::countReceived(const struct rtp_header &header, size_t size) {
    m_bytesReceived += size + kPacketOverhead;
    // A new source starts the count over (RFC 3550 appendix A.1).
    if (!m_rxStarted || header.ssrc != m_rxSsrc) {
        m_rxStarted = true;
        m_rxSsrc = header.ssrc;
        m_rxBase = m_rxMax = header.seq;
        m_rxCycles = 0;
        m_rxReceived = 1;
        m_rxExpectedPrior = m_rxReceivedPrior = 0;
        return;
    }
    const uint16_t ahead = uint16_t(header.seq - m_rxMax);
    if (ahead > 0 && ahead < 3000) {
        if (header.seq < m_rxMax)
            m_rxCycles += 65536;
        m_rxMax = header.seq;
    }
    ++m_rxReceived;
}

void LibreMediaStream::receivedReport(const struct rtcp_msg &message) {
    const struct rtcp_rr *blocks = nullptr;
    if (message.hdr.pt == RTCP_SR)
        blocks = message.r.sr.rrv;
    else if (message.hdr.pt == RTCP_RR)
        blocks = message.r.rr.rrv;
    if (!blocks)
        return;
    const uint32_t ours = rtp_sess_ssrc(m_rtp.get());
    for (unsigned int i = 0; i < message.hdr.count; ++i) {
        const auto &block = blocks[i];
        if (block.ssrc != ours)
            continue;
        m_senderLossPercent = float(block.fraction) * 100.0f / 256.0f;
        // RFC 3550 section 6.4.1: arrival minus the sender report's time minus the time the
        // peer held it, in 1/65536 s; nothing to tell before the peer has seen a report.
        if (block.lsr != 0) {
            const uint32_t roundTrip = ntpMiddle32Now() - block.lsr - block.dlsr;
            if (roundTrip < 0x80000000u)
                m_roundTripSeconds = float(double(roundTrip) / 65536.0);
        }
    }
}

void LibreMediaStream::makeReport() {
    const uint64_t now = tmr_jiffies();
    if (m_reportAtMs == 0) {
        m_reportAtMs = now;
        return;
    }
    if (now < m_reportAtMs + kReportPeriodMs)
        return;
    const double seconds = double(now - m_reportAtMs) / 1000.0;
    m_reportAtMs = now;
    MediaEngine::Report report;
    report.codec = m_plan.sendFormat.codec;
    report.uploadKbps = float(double(m_bytesSent - m_reportBytesSent) * 8.0 / 1000.0 / seconds);
    report.downloadKbps = float(double(m_bytesReceived - m_reportBytesReceived) * 8.0 / 1000.0 / seconds);
    m_reportBytesSent = m_bytesSent;
    m_reportBytesReceived = m_bytesReceived;
    if (m_rxStarted) {
        const uint64_t expected = uint64_t(m_rxCycles) + m_rxMax - m_rxBase + 1;
        const int64_t expectedInterval = int64_t(expected - m_rxExpectedPrior);
        const int64_t receivedInterval = int64_t(m_rxReceived - m_rxReceivedPrior);
        m_rxExpectedPrior = expected;
        m_rxReceivedPrior = m_rxReceived;
        const int64_t lost = expectedInterval - receivedInterval;
        if (expectedInterval > 0 && lost > 0)
            report.receiverLossPercent = float(100.0 * double(lost) / double(expectedInterval));
    }
    report.senderLossPercent = m_senderLossPercent;
    report.roundTripSeconds = m_roundTripSeconds;
    if (m_jitter) {
        report.jitterMs = float(m_jitter->jitterMs());
        report.jitterBufferMs = float(m_jitter->targetMs());
    }
    // One way: half the round trip (when known), the frame, and the playout delay.
    const double oneWayMs = m_roundTripSeconds * 500.0 + kFrameMs + report.jitterBufferMs;
    report.quality = MediaQuality::meanOpinionScore(report.codec, report.receiverLossPercent, oneWayMs);
    m_report = report;
    m_reportFresh = true;
}

void LibreMediaStream::tick() {
    // Frames keep to the 20 ms grid however late the timer fires; a loop stalled for long
    // skips what it missed instead of bursting.
    const uint64_t now = tmr_jiffies();
    if (now > m_nextTickMs + 10 * kFrameMs)
        m_nextTickMs = now;
    m_nextTickMs += kFrameMs;
    tmr_start(&m_timer, m_nextTickMs > now ? m_nextTickMs - now : 0, &LibreMediaStreamCallbacks::onTimer, this);
    if (!m_plan.active || !m_encoder)
        return;
    m_frameSent.clear();
    m_framePlayed.clear();
    sendFrame();
    playFrame();
    if (m_recording)
        m_recording->addFrame(m_frameSent, m_frameSentRate, m_framePlayed, m_framePlayedRate);
    makeReport();
}

void LibreMediaStream::addTone(int16_t *pcm, size_t count, int rate) {
    double low = 0, high = 0;
    toneOf(m_eventCode, low, high);
    // Each tone at about -10 dBFS, over whatever the source gave.
    for (size_t i = 0; i < count; ++i, ++m_tonePhase) {
        const double t = double(m_tonePhase) / rate;
        const double v = pcm[i] + 7000.0 * (std::sin(2 * M_PI * low * t) + std::sin(2 * M_PI * high * t));
        pcm[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
}

bool LibreMediaStream::sendTelephoneEvent() {
    if (m_eventCode < 0 && m_gapFramesLeft > 0)
        --m_gapFramesLeft;
    if (m_eventCode < 0 && m_gapFramesLeft == 0 && !m_digits.empty()) {
        const auto [digit, inBand] = m_digits.front();
        m_digits.pop_front();
        m_eventCode = eventCodeOf(digit);
        m_eventInBand = inBand || m_plan.sendTelephoneEventType < 0;
        m_eventFrame = 0;
        m_eventTimestamp = m_timestamp;
        m_tonePhase = 0;
        ++m_counters.telephoneEventsSent;
    }
    if (m_eventCode < 0 || m_eventInBand)
        return false;
    // RFC 4733 section 2.3: event, E bit with volume, duration since the event's start in
    // units of the event format's own clock; one RTP timestamp for the whole event, the
    // marker on its first packet.
    const bool ending = m_eventFrame >= kEventFrames;
    const uint32_t unitsPerFrame = uint32_t(m_plan.sendTelephoneEventRate / 1000 * kFrameMs);
    const uint32_t units = uint32_t(std::min(m_eventFrame + 1, kEventFrames)) * unitsPerFrame;
    struct mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + 4);
    mb->pos = mb->end = RTP_HEADER_SIZE;
    mbuf_write_u8(mb, uint8_t(m_eventCode));
    mbuf_write_u8(mb, uint8_t((ending ? 0x80 : 0) | kEventVolume));
    mbuf_write_u16(mb, htons(uint16_t(units)));
    mb->pos = RTP_HEADER_SIZE;
    if (rtp_send(m_rtp.get(), &m_remote, false, m_eventFrame == 0, uint8_t(m_plan.sendTelephoneEventType),
                 m_eventTimestamp, mb) == 0) {
        ++m_counters.packetsSent;
        m_bytesSent += 4 + kPacketOverhead;
    }
    mem_deref(mb);
    if (++m_eventFrame >= kEventFrames + kEventEndCopies) {
        m_eventCode = -1;
        m_gapFramesLeft = kEventGapFrames;
    }
    return true;
}

void LibreMediaStream::sendFrame() {
    const bool eventSent = m_plan.send ? sendTelephoneEvent() : false;
    const uint32_t frameStep = uint32_t(m_encoder->frameTimestampStep());
    const uint32_t frameTimestamp = m_timestamp;
    m_timestamp += frameStep;
    if (!m_plan.send || eventSent) {
        m_pending.clear(); // a packet never spans a pause or an event
        return;
    }
    std::vector<int16_t> pcm(size_t(m_encoder->frameSamples()), 0);
    if (m_source)
        m_source(pcm.data(), pcm.size(), m_encoder->sampleRate());
    if (m_playedFile)
        m_playedFile->mixInto(pcm.data(), pcm.size(), m_encoder->sampleRate());
    if (m_eventCode >= 0 && m_eventInBand) {
        if (m_eventFrame < kEventFrames)
            addTone(pcm.data(), pcm.size(), m_encoder->sampleRate());
        if (++m_eventFrame >= kEventFrames) {
            m_eventCode = -1;
            m_gapFramesLeft = kEventGapFrames;
        }
    }
    if (m_recording) {
        m_frameSent = pcm;
        m_frameSentRate = m_encoder->sampleRate();
    }
    // Frames gather until a packet of the negotiated packet time is there: a 30 ms packet
    // goes every other tick or the next, a 10 ms one twice a tick; its timestamp is that of
    // its first sample.
    if (m_pending.empty())
        m_pendingTimestamp = frameTimestamp;
    m_pending.insert(m_pending.end(), pcm.begin(), pcm.end());
    const size_t packetSamples = size_t(m_encoder->sampleRate() / 1000 * m_sendPacketMs);
    while (packetSamples > 0 && m_pending.size() >= packetSamples) {
        const auto payload = m_encoder->encode(m_pending.data(), packetSamples);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(packetSamples));
        const uint32_t timestamp = m_pendingTimestamp;
        m_pendingTimestamp += uint32_t(m_encoder->rtpClockRate() / 1000 * m_sendPacketMs);
        if (payload.empty())
            continue;
        struct mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + payload.size());
        mb->pos = mb->end = RTP_HEADER_SIZE;
        mbuf_write_mem(mb, payload.data(), payload.size());
        mb->pos = RTP_HEADER_SIZE;
        if (rtp_send(m_rtp.get(), &m_remote, false, m_marker, uint8_t(m_plan.sendFormat.payloadType), timestamp, mb) ==
            0) {
            ++m_counters.packetsSent;
            m_bytesSent += payload.size() + kPacketOverhead;
        }
        m_marker = false;
        mem_deref(mb);
    }
}

AudioCodec *LibreMediaStream::decoderFor(int payloadType) {
    if (auto it = m_decoders.find(payloadType); it != m_decoders.end())
        return it->second.get();
    for (const auto &format : m_plan.receiveFormats)
        if (format.payloadType == payloadType)
            if (auto codec = AudioCodec::create(format.codec))
                return m_decoders.emplace(payloadType, std::move(codec)).first->second.get();
    return nullptr;
}

void LibreMediaStream::received(const struct rtp_header &header, const uint8_t *payload, size_t size) {
    if (!m_plan.active)
        return;
    ++m_counters.packetsReceived;
    countReceived(header, size);
    if (!m_plan.receive)
        return;
    for (const int type : m_plan.receiveTelephoneEventTypes)
        if (header.pt == type) {
            // One report per event: its packets share the RTP timestamp (RFC 4733 2.5.2).
            if (size >= 4 && (!m_haveLastEvent || header.ts != m_lastEventTimestamp)) {
                m_haveLastEvent = true;
                m_lastEventTimestamp = header.ts;
                if (payload[0] < 16 && m_onDigit)
                    m_onDigit(kDigits[payload[0]]);
            }
            return;
        }
    if (!m_jitter)
        return;
    JitterBuffer::Packet packet;
    packet.sequence = header.seq;
    packet.timestamp = header.ts;
    packet.payloadType = header.pt;
    for (const auto &format : m_plan.receiveFormats)
        if (format.payloadType == header.pt)
            packet.clockRate = Sdp::clockRateOf(format.codec);
    packet.payload.assign(payload, payload + size);
    m_jitter->put(std::move(packet), int64_t(tmr_jiffies()));
}

void LibreMediaStream::playFrame() {
    if (!m_jitter || !m_plan.receive)
        return;
    // Peers send 10, 20, 30 or 40 ms per packet (a=ptime): packets are decoded until a 20 ms
    // frame is there, and what is left over waits for the next tick; so playout follows the
    // timestamps, not one packet per tick.
    for (int pulls = 0; pulls < 8; ++pulls) {
        if (m_playoutRate > 0 && m_playout.size() >= size_t(m_playoutRate / 1000 * kFrameMs))
            break;
        auto out = m_jitter->pull();
        std::vector<int16_t> pcm;
        int rate = 0;
        switch (out.kind) {
        case JitterBuffer::Kind::Frame:
            if (auto *codec = decoderFor(out.packet.payloadType)) {
                pcm = codec->decode(out.packet.payload.data(), out.packet.payload.size());
                rate = codec->sampleRate();
                m_lastDecoderType = out.packet.payloadType;
                ++m_counters.framesPlayed;
            }
            break;
        case JitterBuffer::Kind::Lost:
            if (auto *codec = decoderFor(m_lastDecoderType >= 0 ? m_lastDecoderType : m_plan.sendFormat.payloadType)) {
                // As long as the lost packet lasted, so that playout keeps to the timestamps.
                const size_t lost = size_t(codec->sampleRate() / 1000 * m_jitter->packetMs());
                while (pcm.size() < lost) {
                    const auto part = out.next && out.next->payloadType == m_lastDecoderType && pcm.empty()
                                          ? codec->conceal(out.next->payload.data(), out.next->payload.size())
                                          : codec->conceal(nullptr, 0);
                    if (part.empty())
                        break;
                    pcm.insert(pcm.end(), part.begin(), part.end());
                }
                pcm.resize(std::min(pcm.size(), lost));
                rate = codec->sampleRate();
                ++m_counters.framesConcealed;
            }
            break;
        case JitterBuffer::Kind::Empty: break;
        }
        if (pcm.empty() || rate <= 0)
            break;
        if (rate != m_playoutRate) {
            // Another codec: its sound starts a frame of its own.
            m_playout.clear();
            m_playoutRate = rate;
        }
        m_playout.insert(m_playout.end(), pcm.begin(), pcm.end());
    }
    if (m_playout.empty())
        return;
    const size_t count = std::min(m_playout.size(), size_t(m_playoutRate / 1000 * kFrameMs));
    std::vector<int16_t> frame(m_playout.begin(), m_playout.begin() + std::ptrdiff_t(count));
    m_playout.erase(m_playout.begin(), m_playout.begin() + std::ptrdiff_t(count));
    if (m_sink)
        m_sink(frame.data(), frame.size(), m_playoutRate);
    if (m_recording) {
        m_framePlayed = std::move(frame);
        m_framePlayedRate = m_playoutRate;
    }
}

} // namespace tavrel
