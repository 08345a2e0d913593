#include "sdk/engine/libre/LibreMediaStream.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/MediaQuality.h"
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/CallRecording.h"
#include "sdk/engine/audio/FramePump.h"
#include "sdk/engine/audio/MediaCounterBoard.h"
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
    static void onSendWake(int, void *, void *arg) {
        static_cast<LibreMediaStream *>(arg)->sendQueued();
    }
};

std::unique_ptr<LibreMediaStream> LibreMediaStream::open(const std::string &bindAddress, const std::string &cname,
                                                         DigitHandler onDigit) {
    std::unique_ptr<LibreMediaStream> stream(new LibreMediaStream());
    struct sa local;
    if (sa_set_str(&local, bindAddress.c_str(), 0) != 0) {
        LibreLog::write(LogLevel::Warning, "No media on bad address " + bindAddress);
        return nullptr;
    }
    // An even RTP port with RTCP on the next one (RFC 3550 section 11), in the range peers
    // and firewalls expect for media.
    const int err = rtp_listen(stream->m_rtp.out(), IPPROTO_UDP, &local, 10000, 60000, true,
                               &LibreMediaStreamCallbacks::onRtp, &LibreMediaStreamCallbacks::onRtcp, stream.get());
    if (err != 0) {
        LibreLog::write(LogLevel::Warning, "No RTP port on " + bindAddress + ": " + std::to_string(err));
        return nullptr;
    }
    // The media thread wakes the loop through this queue when it has packets to send.
    if (mqueue_alloc(&stream->m_sendWake, &LibreMediaStreamCallbacks::onSendWake, stream.get()) != 0) {
        LibreLog::write(LogLevel::Warning, "No media queue for " + bindAddress);
        return nullptr;
    }
    stream->m_localPort = sa_port(rtp_local(stream->m_rtp.get()));
    stream->m_cname = cname;
    // A random first timestamp (RFC 3550 section 5.1).
    stream->m_timestamp = rand_u32();
    stream->m_onDigit = std::move(onDigit);
    stream->m_board = std::make_shared<MediaCounterBoard>();
    LibreMediaStream *self = stream.get();
    stream->m_pump = std::make_unique<FramePump>(kFrameMs, [self] { self->frame(); });
    return stream;
}

LibreMediaStream::~LibreMediaStream() {
    // The media thread first: nothing queues or wakes after this.
    m_pump.reset();
    if (m_sendWake)
        mem_deref(m_sendWake);
    m_srtp.reset();
}

void LibreMediaStream::setSource(Source source) {
    std::lock_guard lock(m_audioMutex);
    m_source = std::move(source);
}

void LibreMediaStream::setPlayedFile(std::shared_ptr<PlayedFile> file) {
    std::lock_guard lock(m_audioMutex);
    m_playedFile = std::move(file);
}

void LibreMediaStream::setSink(Sink sink) {
    std::lock_guard lock(m_audioMutex);
    m_sink = std::move(sink);
}

void LibreMediaStream::setRecording(std::shared_ptr<CallRecording> recording) {
    std::lock_guard lock(m_audioMutex);
    m_recording = std::move(recording);
}

void LibreMediaStream::apply(const MediaPlan &plan) {
    const bool restart = !m_netPlan.active || plan.remoteAddress != m_netPlan.remoteAddress ||
                         plan.remotePort != m_netPlan.remotePort || plan.remoteRtcpPort != m_netPlan.remoteRtcpPort ||
                         plan.rtcpMux != m_netPlan.rtcpMux;
    const std::string keys = plan.secure ? plan.cryptoSuite + ' ' + plan.localKey + ' ' + plan.remoteKey : std::string();
    if (keys != m_srtpKeys) {
        m_srtp.reset();
        m_srtpKeys.clear();
        if (plan.secure) {
            std::string error;
            m_srtp = LibreSrtp::attach(m_rtp.get(), plan.cryptoSuite, plan.localKey, plan.remoteKey, error);
            if (!m_srtp) {
                // Never in the clear what was agreed encrypted.
                LibreLog::write(LogLevel::Warning, "Audio stopped: " + error);
                m_netPlan = MediaPlan();
                {
                    std::lock_guard lock(m_queueMutex);
                    m_outbox.clear();
                }
                std::lock_guard lock(m_audioMutex);
                m_counters = MediaEngine::Counters();
                applyAudio(MediaPlan());
                return;
            }
            m_srtpKeys = keys;
        }
    }
    m_netPlan = plan;
    if (plan.active) {
        sa_set_str(&m_remote, plan.remoteAddress.c_str(), uint16_t(plan.remotePort));
        m_remoteRtcp = m_remote;
        sa_set_port(&m_remoteRtcp, uint16_t(plan.remoteRtcpPort > 0 ? plan.remoteRtcpPort : plan.remotePort + 1));
        if (restart) {
            m_latched = m_heardNegotiated = false;
            rtcp_enable_mux(m_rtp.get(), plan.rtcpMux);
            rtcp_start(m_rtp.get(), m_cname.c_str(), &m_remoteRtcp);
            const auto clock = uint32_t(Sdp::clockRateOf(plan.sendFormat.codec));
            rtcp_set_srate(m_rtp.get(), clock, clock);
        }
    }
    std::lock_guard lock(m_audioMutex);
    applyAudio(plan);
}

void LibreMediaStream::applyAudio(const MediaPlan &plan) {
    const bool restart = !m_plan.active || plan.remoteAddress != m_plan.remoteAddress ||
                         plan.remotePort != m_plan.remotePort;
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
    m_plan = plan;
    m_counters.sendCodec = plan.active ? plan.sendFormat.codec : std::string();
    m_counters.sending = plan.active && plan.send;
    m_counters.receiving = plan.active && plan.receive;
    m_counters.secure = plan.secure;
    m_board->write([this](MediaCounterBoard::State &state) { state.counters = m_counters; });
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
    bool negotiated = std::find(m_netPlan.receiveTelephoneEventTypes.begin(), m_netPlan.receiveTelephoneEventTypes.end(),
                                payloadType) != m_netPlan.receiveTelephoneEventTypes.end();
    for (const auto &format : m_netPlan.receiveFormats)
        negotiated = negotiated || format.payloadType == payloadType;
    if (!negotiated)
        return false;
    m_latched = true;
    m_latchedSource = source;
    return true;
}

void LibreMediaStream::sendDigit(char digit, bool inBand) {
    std::lock_guard lock(m_audioMutex);
    if (eventCodeOf(digit) >= 0)
        m_digits.emplace_back(digit, inBand ? DigitWay::Tones : DigitWay::EventOrTones);
}

bool LibreMediaStream::sendTelephoneEventOnly(char digit) {
    std::lock_guard lock(m_audioMutex);
    if (eventCodeOf(digit) < 0 || !m_plan.send || m_plan.sendTelephoneEventType < 0)
        return false;
    m_digits.emplace_back(digit, DigitWay::EventOnly);
    return true;
}

void LibreMediaStream::publishNetwork() {
    MediaCounterBoard::Network network;
    network.packetsSent = m_packetsSent;
    network.packetsReceived = m_packetsReceived;
    network.bytesSent = m_bytesSent;
    network.bytesReceived = m_bytesReceived;
    network.decryptFailures = m_srtp ? m_srtp->failures() : 0;
    if (m_rxStarted) {
        network.expected = uint64_t(m_rxCycles) + m_rxMax - m_rxBase + 1;
        network.received = m_rxReceived;
    }
    network.senderLossPercent = m_senderLossPercent;
    network.roundTripSeconds = m_roundTripSeconds;
    m_board->write([&network](MediaCounterBoard::State &state) { state.network = network; });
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
    publishNetwork();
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
    const auto network = m_board->network();
    MediaEngine::Report report;
    report.codec = m_plan.sendFormat.codec;
    report.uploadKbps = float(double(network.bytesSent - m_reportBytesSent) * 8.0 / 1000.0 / seconds);
    report.downloadKbps = float(double(network.bytesReceived - m_reportBytesReceived) * 8.0 / 1000.0 / seconds);
    m_reportBytesSent = network.bytesSent;
    m_reportBytesReceived = network.bytesReceived;
    if (network.expected > 0) {
        // A new source counts from its first packet again (RFC 3550 appendix A.3).
        if (network.expected < m_rxExpectedPrior || network.received < m_rxReceivedPrior)
            m_rxExpectedPrior = m_rxReceivedPrior = 0;
        const int64_t expectedInterval = int64_t(network.expected - m_rxExpectedPrior);
        const int64_t receivedInterval = int64_t(network.received - m_rxReceivedPrior);
        m_rxExpectedPrior = network.expected;
        m_rxReceivedPrior = network.received;
        const int64_t lost = expectedInterval - receivedInterval;
        if (expectedInterval > 0 && lost > 0)
            report.receiverLossPercent = float(100.0 * double(lost) / double(expectedInterval));
    }
    report.senderLossPercent = network.senderLossPercent;
    report.roundTripSeconds = network.roundTripSeconds;
    if (m_jitter) {
        report.jitterMs = float(m_jitter->jitterMs());
        report.jitterBufferMs = float(m_jitter->targetMs());
    }
    // One way: half the round trip (when known), the frame, and the playout delay.
    const double oneWayMs = network.roundTripSeconds * 500.0 + kFrameMs + report.jitterBufferMs;
    report.quality = MediaQuality::meanOpinionScore(report.codec, report.receiverLossPercent, oneWayMs);
    m_board->write([&report](MediaCounterBoard::State &state) {
        state.report = report;
        state.reportFresh = true;
    });
}

void LibreMediaStream::frame() {
    bool queued = false;
    {
        std::lock_guard lock(m_audioMutex);
        std::vector<Arrived> arrived;
        {
            std::lock_guard queueLock(m_queueMutex);
            arrived.swap(m_inbox);
        }
        if (!m_plan.active || !m_encoder)
            return;
        if (m_jitter && m_plan.receive)
            for (auto &item : arrived)
                m_jitter->put(std::move(item.packet), item.arrivalMs);
        m_frameSent.clear();
        m_framePlayed.clear();
        const uint64_t madeBefore = m_packetsMade;
        sendFrame();
        queued = m_packetsMade != madeBefore;
        playFrame();
        if (m_recording)
            m_recording->addFrame(m_frameSent, m_frameSentRate, m_framePlayed, m_framePlayedRate);
        makeReport();
        if (m_jitter)
            m_counters.packetsLate = m_jitter->counters().late;
        m_board->write([this](MediaCounterBoard::State &state) { state.counters = m_counters; });
    }
    // Outside the stream's lock: the loop sends what was queued.
    if (queued)
        mqueue_push(m_sendWake, 0, nullptr);
}

void LibreMediaStream::queueToSend(Outgoing packet) {
    ++m_packetsMade;
    std::lock_guard lock(m_queueMutex);
    m_outbox.push_back(std::move(packet));
}

void LibreMediaStream::sendQueued() {
    std::vector<Outgoing> packets;
    {
        std::lock_guard lock(m_queueMutex);
        packets.swap(m_outbox);
    }
    if (!m_netPlan.active || !m_netPlan.send)
        return;
    for (const auto &packet : packets) {
        struct mbuf *mb = mbuf_alloc(RTP_HEADER_SIZE + packet.payload.size());
        if (!mb)
            break;
        mb->pos = mb->end = RTP_HEADER_SIZE;
        mbuf_write_mem(mb, packet.payload.data(), packet.payload.size());
        mb->pos = RTP_HEADER_SIZE;
        if (rtp_send(m_rtp.get(), &m_remote, false, packet.marker, uint8_t(packet.payloadType), packet.timestamp, mb) ==
            0) {
            ++m_packetsSent;
            m_bytesSent += packet.payload.size() + kPacketOverhead;
        }
        mem_deref(mb);
    }
    publishNetwork();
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
        const auto [digit, way] = m_digits.front();
        m_digits.pop_front();
        if (way == DigitWay::EventOnly && m_plan.sendTelephoneEventType < 0)
            return false; // the peer no longer takes events: dropped rather than played
        m_eventCode = eventCodeOf(digit);
        m_eventInBand = way == DigitWay::Tones || m_plan.sendTelephoneEventType < 0;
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
    Outgoing packet;
    packet.payloadType = m_plan.sendTelephoneEventType;
    packet.marker = m_eventFrame == 0;
    packet.timestamp = m_eventTimestamp;
    packet.payload = {uint8_t(m_eventCode), uint8_t((ending ? 0x80 : 0) | kEventVolume), uint8_t(units >> 8),
                      uint8_t(units & 0xFF)};
    queueToSend(std::move(packet));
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
        Outgoing packet;
        packet.payloadType = m_plan.sendFormat.payloadType;
        packet.marker = m_marker;
        packet.timestamp = timestamp;
        packet.payload = payload;
        queueToSend(std::move(packet));
        m_marker = false;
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
    if (!m_netPlan.active)
        return;
    ++m_packetsReceived;
    countReceived(header, size);
    publishNetwork();
    if (!m_netPlan.receive)
        return;
    for (const int type : m_netPlan.receiveTelephoneEventTypes)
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
    Arrived arrived;
    arrived.packet.sequence = header.seq;
    arrived.packet.timestamp = header.ts;
    arrived.packet.payloadType = header.pt;
    for (const auto &format : m_netPlan.receiveFormats)
        if (format.payloadType == header.pt)
            arrived.packet.clockRate = Sdp::clockRateOf(format.codec);
    arrived.packet.payload.assign(payload, payload + size);
    arrived.arrivalMs = int64_t(tmr_jiffies());
    std::lock_guard lock(m_queueMutex);
    // A media thread that stopped taking (a plan it has not seen yet) never makes this grow
    // without bound: a second of packets is plenty.
    if (m_inbox.size() >= 200)
        m_inbox.erase(m_inbox.begin());
    m_inbox.push_back(std::move(arrived));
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
