// Cost of the audio of one call, per 20 ms frame in each direction: BM_WholeCall is all of it as
// one figure (the sound device's side with resampling, echo canceller and noise suppression,
// gains and levels; the codec; SRTP; the jitter buffer), against an aim of 2 % of a core, and
// BM_ConferenceMix what a conference's mix adds to each member; BM_CallFrame is encode,
// decode, jitter buffer and SRTP alone, for G.711 and Opus. Divide the time per frame by 20 ms for the share of
// one core a call takes. Also the delay the jitter buffer adds when packets come evenly, and
// how long a volume or quality query waits while calls run on the real engine, and what a
// conference hosted here adds to its members' media threads and our device's.
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/AudioDeviceIo.h"
#include "sdk/engine/audio/ConferenceMix.h"
#include "sdk/engine/audio/JitterBuffer.h"
#include "sdk/engine/audio/Resampler.h"
#include "sdk/engine/audio/VoiceProcessor.h"
#include "sdk/engine/libre/LibreEngine.h"
#include "sdk/engine/libre/LibreHeaders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int16_t> speech(size_t count, int rate) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        for (int h = 1; h <= 10; ++h)
            v += std::sin(2 * M_PI * 130 * h * t) / h;
        out[i] = int16_t(5000 * (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t)) * v);
    }
    return out;
}

// One frame out (encode, SRTP protect) and one frame in (SRTP check, jitter buffer, decode),
// as one call does every 20 ms. The share of a core per call is 100 % / calls_per_core.
void BM_CallFrame(benchmark::State &state, const char *codecName, bool srtp) {
    auto sender = tavrel::AudioCodec::create(codecName);
    auto receiver = tavrel::AudioCodec::create(codecName);
    const size_t frame = size_t(sender->frameSamples());
    const auto pcm = speech(frame * 50, sender->sampleRate());
    tavrel::JitterBuffer jitter(20, sender->rtpClockRate());
    struct srtp *tx = nullptr, *rx = nullptr;
    uint8_t key[30];
    for (int i = 0; i < 30; ++i)
        key[i] = uint8_t(i * 7 + 1);
    if (srtp) {
        srtp_alloc(&tx, SRTP_AES_CM_128_HMAC_SHA1_80, key, sizeof key, 0);
        srtp_alloc(&rx, SRTP_AES_CM_128_HMAC_SHA1_80, key, sizeof key, 0);
    }
    struct mbuf *mb = mbuf_alloc(1600);
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    size_t at = 0;
    for (auto _ : state) {
        const auto payload = sender->encode(pcm.data() + at);
        at = (at + frame) % pcm.size();
        mbuf_rewind(mb);
        struct rtp_header header = {};
        header.ver = 2;
        header.pt = 0;
        header.seq = sequence;
        header.ts = timestamp;
        header.ssrc = 0x12345678;
        rtp_hdr_encode(mb, &header);
        mbuf_write_mem(mb, payload.data(), payload.size());
        if (srtp) {
            mb->pos = 0;
            srtp_encrypt(tx, mb);
            mb->pos = 0;
            srtp_decrypt(rx, mb);
        }
        tavrel::JitterBuffer::Packet packet;
        packet.sequence = sequence++;
        packet.timestamp = timestamp;
        packet.payload.assign(mb->buf + 12, mb->buf + mb->end);
        jitter.put(std::move(packet), int64_t(timestamp / uint32_t(sender->rtpClockRate() / 1000)));
        timestamp += uint32_t(sender->frameTimestampStep());
        const auto out = jitter.pull();
        if (out.kind == tavrel::JitterBuffer::Kind::Frame)
            benchmark::DoNotOptimize(receiver->decode(out.packet.payload.data(), out.packet.payload.size()));
    }
    // 20 ms of call per iteration: how many such calls one core carries.
    state.counters["calls_per_core"] = benchmark::Counter(double(state.iterations()) * 0.020, benchmark::Counter::kIsRate);
    mem_deref(mb);
    mem_deref(tx);
    mem_deref(rx);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A sound device at 48 kHz that hands out speech and takes what is played, as a sound server
// would between two frames.
class SpeechDevice : public tavrel::AudioDeviceIo {
public:
    SpeechDevice() : m_speech(speech(48000, 48000)) {}
    int rate() const override { return 48000; }
    void capture(int16_t *pcm, size_t count) override {
        for (size_t i = 0; i < count; ++i, m_at = (m_at + 1) % m_speech.size())
            pcm[i] = m_speech[m_at];
    }
    void play(const int16_t *pcm, size_t count) override { benchmark::DoNotOptimize(pcm[count / 2]); }
    void setDevices(const std::string &, const std::string &) override {}

private:
    std::vector<int16_t> m_speech;
    size_t m_at = 0;
};

// One 20 ms frame of a whole call in both directions, as the media thread runs it: the
// microphone's frame from the 48 kHz device, resampled to the codec's rate, cleaned of the echo
// and of noise, gained and measured; encoded, put in RTP and protected by SRTP; on the far side
// (the same work the peer's packets need here) checked, put through the jitter buffer, decoded,
// gained, measured, handed to the echo canceller and resampled to the device. core_percent is
// the share of one core a call takes: the thread's CPU time per frame over 20 ms. A call that is a member of
// a conference hosted here adds its share of the mix (BM_ConferenceMix's
// core_percent_per_member).
void BM_WholeCall(benchmark::State &state, const char *codecName) {
    auto encoder = tavrel::AudioCodec::create(codecName);
    auto decoder = tavrel::AudioCodec::create(codecName);
    const int rate = encoder->sampleRate();
    const size_t frame = size_t(encoder->frameSamples());
    tavrel::AudioDeviceBridge bridge(std::make_unique<SpeechDevice>());
    bridge.setEchoCancellation(true);
    bridge.setNoiseSuppression(true);
    tavrel::JitterBuffer jitter(20, encoder->rtpClockRate());
    struct srtp *tx = nullptr, *rx = nullptr;
    uint8_t key[30];
    for (int i = 0; i < 30; ++i)
        key[i] = uint8_t(i * 7 + 1);
    srtp_alloc(&tx, SRTP_AES_CM_128_HMAC_SHA1_80, key, sizeof key, 0);
    srtp_alloc(&rx, SRTP_AES_CM_128_HMAC_SHA1_80, key, sizeof key, 0);
    struct mbuf *mb = mbuf_alloc(1600);
    std::vector<int16_t> pcm(frame);
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    // The thread's own CPU time: what the call takes of a core, whatever else the machine runs.
    const double started = threadCpuSeconds();
    for (auto _ : state) {
        // Out: the microphone to the wire.
        bridge.capture(pcm.data(), frame, rate);
        const auto payload = encoder->encode(pcm.data());
        mbuf_rewind(mb);
        struct rtp_header header = {};
        header.ver = 2;
        header.seq = sequence;
        header.ts = timestamp;
        header.ssrc = 0x12345678;
        rtp_hdr_encode(mb, &header);
        mbuf_write_mem(mb, payload.data(), payload.size());
        mb->pos = 0;
        srtp_encrypt(tx, mb);
        // In: the peer's packet (ours, coming back) to the speaker.
        mb->pos = 0;
        srtp_decrypt(rx, mb);
        tavrel::JitterBuffer::Packet packet;
        packet.sequence = sequence++;
        packet.timestamp = timestamp;
        packet.payload.assign(mb->buf + 12, mb->buf + mb->end);
        jitter.put(std::move(packet), int64_t(timestamp / uint32_t(encoder->rtpClockRate() / 1000)));
        timestamp += uint32_t(encoder->frameTimestampStep());
        const auto out = jitter.pull();
        if (out.kind == tavrel::JitterBuffer::Kind::Frame) {
            const auto decoded = decoder->decode(out.packet.payload.data(), out.packet.payload.size());
            if (!decoded.empty())
                bridge.play(decoded.data(), decoded.size(), rate);
        }
    }
    const double worked = threadCpuSeconds() - started;
    state.counters["core_percent"] = worked * 100.0 / (double(state.iterations()) * 0.020);
    mem_deref(mb);
    mem_deref(tx);
    mem_deref(rx);
}

// Packets every 20 ms with no jitter, pulled every 20 ms just after: how many pulls a packet
// waits in the buffer (each pull is one 20 ms frame of added delay).
void BM_JitterBufferDelayAtZeroJitter(benchmark::State &state) {
    double waited = 0;
    int64_t packets = 0;
    for (auto _ : state) {
        tavrel::JitterBuffer jitter(20, 8000);
        uint16_t pulled = 0;
        for (uint16_t sequence = 0; sequence < 100; ++sequence) {
            tavrel::JitterBuffer::Packet packet;
            packet.sequence = sequence;
            packet.timestamp = uint32_t(sequence) * 160;
            jitter.put(std::move(packet), int64_t(sequence) * 20);
            const auto out = jitter.pull();
            if (out.kind == tavrel::JitterBuffer::Kind::Frame) {
                waited += double(sequence - out.packet.sequence);
                pulled = out.packet.sequence;
                ++packets;
            }
        }
        benchmark::DoNotOptimize(pulled);
    }
    state.counters["added_delay_ms"] = packets ? waited * 20.0 / double(packets) : -1.0;
    state.counters["target_frames"] = 1;
}

// The echo canceller and the preprocessor on one 20 ms frame at the rate, with an echo of the
// frame played 40 ms earlier in what is captured: what a call pays for them every 20 ms.
void BM_VoiceProcessor(benchmark::State &state) {
    const int rate = int(state.range(0));
    const size_t frame = size_t(rate / 50);
    const auto far = speech(frame * 50, rate);
    std::vector<int16_t> near(far.size());
    for (size_t i = 0; i < near.size(); ++i)
        near[i] = int16_t(far[(i + near.size() - 2 * frame) % near.size()] / 3 + int((i * 7919) % 61) - 30);
    tavrel::VoiceProcessor voice(rate, frame);
    voice.setEchoCancellation(true);
    voice.setNoiseSuppression(state.range(1) != 0);
    std::vector<int16_t> captured(frame);
    size_t at = 0;
    for (auto _ : state) {
        voice.played(far.data() + at, frame);
        std::copy(near.begin() + ptrdiff_t(at), near.begin() + ptrdiff_t(at + frame), captured.begin());
        voice.capture(captured.data(), frame);
        benchmark::DoNotOptimize(captured.data());
        at = (at + frame) % far.size();
    }
    state.counters["calls_per_core"] = benchmark::Counter(double(state.iterations()) * 0.020, benchmark::Counter::kIsRate);
}

// The device side of a call: 20 ms from the 48 kHz device to the codec's rate and 20 ms back.
void BM_ResamplerBothWays(benchmark::State &state) {
    const int codecRate = int(state.range(0));
    tavrel::Resampler down(48000, codecRate), up(codecRate, 48000);
    const auto device = speech(960 * 50, 48000);
    const auto codec = speech(size_t(codecRate / 50) * 50, codecRate);
    size_t at = 0, atCodec = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(down.process(device.data() + at, 960));
        benchmark::DoNotOptimize(up.process(codec.data() + atCodec, size_t(codecRate / 50)));
        at = (at + 960) % device.size();
        atCodec = (atCodec + size_t(codecRate / 50)) % codec.size();
    }
    state.counters["calls_per_core"] = benchmark::Counter(double(state.iterations()) * 0.020, benchmark::Counter::kIsRate);
}

std::string loopbackDescription(int port, const std::string &codecLines) {
    return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio " +
           std::to_string(port) + " RTP/AVP " + codecLines + "a=sendrecv\r\n";
}

// Calls on one real engine, each a pair of streams sending Opus to each other over loopback,
// while the querying thread asks for a stream's counters (what every volume meter and quality
// figure of the screens reads) every millisecond for the run: the worst and the mean wait of
// one query, and the 99th percentile. A query that shares the engine's lock with the media
// waits for every frame the loop encodes and decodes at that moment.
void BM_MediaQueryWaitDuringCalls(benchmark::State &state) {
    const int calls = int(state.range(0));
    tavrel::LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    auto engine = tavrel::LibreEngine::create(options);
    if (!engine) {
        state.SkipWithError("no engine");
        return;
    }
    const std::string opus = "96\r\na=rtpmap:96 opus/48000/2\r\n";
    std::vector<std::string> ids;
    for (int i = 0; i < calls; ++i) {
        const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
        const int portA = engine->openMedia(a), portB = engine->openMedia(b);
        engine->setLocalDescription(a, loopbackDescription(portA, opus));
        engine->setLocalDescription(b, loopbackDescription(portB, opus));
        engine->setRemoteDescription(a, loopbackDescription(portB, opus));
        engine->setRemoteDescription(b, loopbackDescription(portA, opus));
        ids.push_back(a);
        ids.push_back(b);
    }
    std::vector<double> waits;
    for (auto _ : state) {
        waits.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        size_t next = 0;
        while (std::chrono::steady_clock::now() < end) {
            tavrel::MediaEngine::Counters counters;
            const auto before = std::chrono::steady_clock::now();
            engine->mediaCounters(ids[next++ % ids.size()], counters);
            waits.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
            benchmark::DoNotOptimize(counters.playbackLevelDb);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    tavrel::MediaEngine::Counters last;
    engine->mediaCounters(ids.front(), last);
    for (const auto &id : ids)
        engine->closeMedia(id);
    std::sort(waits.begin(), waits.end());
    double sum = 0;
    for (const double w : waits)
        sum += w;
    state.counters["query_worst_us"] = waits.empty() ? -1.0 : waits.back();
    state.counters["query_p99_us"] = waits.empty() ? -1.0 : waits[waits.size() * 99 / 100];
    state.counters["query_mean_us"] = waits.empty() ? -1.0 : sum / double(waits.size());
    state.counters["queries"] = double(waits.size());
    // The streams ran: a stream's played frames over the run.
    state.counters["frames_played"] = double(last.framesPlayed);
}

} // namespace

// One 20 ms frame of a conference hosted here with `members` member calls at the rate (8000
// for G.711, 16000 for Opus) beside our device at 48 kHz: each member's decoded frame in and
// its mix out, our microphone in and our speaker's mix out, conversions included. This is
// what the mix adds to the media threads on top of each call's own work (BM_CallFrame); the
// share of a core per member is 100 % * (time per frame / 20 ms) / members.
void BM_ConferenceMix(benchmark::State &state) {
    const int members = int(state.range(0));
    const int rate = int(state.range(1));
    tavrel::ConferenceMix mix;
    std::vector<std::string> ids;
    for (int i = 0; i < members; ++i) {
        ids.push_back("call-" + std::to_string(i));
        mix.addMember(ids.back());
    }
    const size_t frame = size_t(rate / 50);
    const auto voice = speech(frame * 50, rate);
    const auto mic = speech(tavrel::ConferenceMix::kFrame * 50, tavrel::ConferenceMix::kRate);
    std::vector<int16_t> out(frame), speaker(tavrel::ConferenceMix::kFrame);
    size_t at = 0, micAt = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto &id : ids)
            mix.memberHeard(id, voice.data() + at, frame, rate);
        mix.localCaptured(mic.data() + micAt, tavrel::ConferenceMix::kFrame, tavrel::ConferenceMix::kRate);
        for (const auto &id : ids) {
            mix.memberSends(id, out.data(), frame, rate);
            benchmark::DoNotOptimize(out.data());
        }
        mix.localPlays(speaker.data(), speaker.size(), tavrel::ConferenceMix::kRate);
        benchmark::DoNotOptimize(speaker.data());
        at = (at + frame) % voice.size();
        micAt = (micAt + tavrel::ConferenceMix::kFrame) % mic.size();
    }
    // Seconds of work over seconds of sound, per member, in percent of one core.
    const double worked = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["core_percent_per_member"] = worked * 100.0 / (double(state.iterations()) * 0.020 * members);
}
BENCHMARK(BM_ConferenceMix)->ArgNames({"members", "rate"})->Args({3, 8000})->Args({3, 16000});
BENCHMARK(BM_MediaQueryWaitDuringCalls)->ArgName("calls")->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceProcessor)->ArgNames({"rate", "noise"})->Args({8000, 0})->Args({16000, 0})->Args({16000, 1})->Args({48000, 0})->Args({48000, 1});
BENCHMARK(BM_ResamplerBothWays)->ArgName("codec_rate")->Arg(8000)->Arg(16000);
BENCHMARK_CAPTURE(BM_CallFrame, pcmu, "PCMU/8000", false);
BENCHMARK_CAPTURE(BM_CallFrame, pcmu_srtp, "PCMU/8000", true);
BENCHMARK_CAPTURE(BM_CallFrame, opus, "opus/48000", false);
BENCHMARK_CAPTURE(BM_CallFrame, opus_srtp, "opus/48000", true);
BENCHMARK(BM_JitterBufferDelayAtZeroJitter);
BENCHMARK_CAPTURE(BM_WholeCall, pcmu, "PCMU/8000");
BENCHMARK_CAPTURE(BM_WholeCall, opus, "opus/48000");
BENCHMARK_MAIN();
