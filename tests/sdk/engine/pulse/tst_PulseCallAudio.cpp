// A call's audio between real sound devices and a real peer: our side on a PulseAudio server
// of the test's own (a sine source as microphone, a null sink as speaker), baresip as the far
// end playing its own sine and writing what it decodes to WAV files. Each side's tone is found
// in what the other side heard with a Goertzel detector of the test, never with our codecs.
#include "sdk/AudioDevice.h"
#include "sdk/CallListener.h"
#include "sdk/CallParams.h"
#include "sdk/Player.h"
#include "sdk/PlayerListener.h"
#include "sdk/WavFile.h"
#include "tests/support/BaresipPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/ProcessStop.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SoundServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
constexpr int kOurTone = 1000;    // the test's sound server's microphone
constexpr int kPeerTone = 440;    // what baresip sends
constexpr int kFileTone = 600;    // a file played into the call

class EofCounter : public PlayerListener {
public:
    void onEofReached(const std::shared_ptr<Player> &) override { ++count; }
    int count = 0;
};

std::vector<int16_t> samplesOf(const QByteArray &raw) {
    std::vector<int16_t> out(size_t(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

// How far the tone stands above the other one, in dB, over the last part of the samples
// (the first half second may hold the stream's start).
double dominanceDb(const std::vector<int16_t> &samples, int rate, double tone, double other) {
    const size_t skip = std::min(samples.size(), size_t(rate / 2));
    const double wanted = SignalAnalysis::windowedTonePower(samples, tone, rate, skip);
    const double unwanted = SignalAnalysis::windowedTonePower(samples, other, rate, skip);
    return 10.0 * std::log10((wanted + 1e-9) / (unwanted + 1e-9));
}

// The share of 20 ms windows (past the first half second) in which the tone stands above a faint
// floor. A microphone whose blocks were cut short reaches the far end in a window or two of ten.
double toneShare(const std::vector<int16_t> &samples, int rate, double tone) {
    const size_t window = size_t(rate / 50);
    size_t windows = 0, heard = 0;
    for (size_t at = std::min(samples.size(), size_t(rate / 2)); at + window <= samples.size(); at += window, ++windows)
        if (SignalAnalysis::tonePower(samples.data() + at, window, tone, rate) > 1000.0)
            ++heard;
    return windows ? double(heard) / double(windows) : 0.0;
}

} // namespace

class TestPulseCallAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void toneBothWays_data();
    void toneBothWays();
    void filePlayedIntoCall();

private:
    bool reached(Call::State state) { return m_journal->reached(*m_core, state); }
    MediaEngine::Counters counters(const std::shared_ptr<Call> &call) { return mediaCounters(*m_core, call); }

    QTemporaryDir m_folder;
    SoundServer m_sound;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestPulseCallAudio::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_sound.start(m_folder.path() + u"/pulse"_s, kOurTone, SoundServer::Microphone::Steady), qPrintable(m_sound.error()));
    // libpulse in this process talks to the test's server only.
    qputenv("PULSE_SERVER", m_sound.address().toUtf8());
}

void TestPulseCallAudio::init() {
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore();
    QVERIFY(m_core);
}

void TestPulseCallAudio::cleanup() {
    m_sound.stopRecording();
    m_journal->stop(m_core);
}

void TestPulseCallAudio::cleanupTestCase() {
    m_sound.stop();
}

void TestPulseCallAudio::toneBothWays_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("srtp");
    QTest::addColumn<int>("ptime");
    QTest::newRow("PCMU") << u"g711.so"_s << u"PCMU/8000"_s << false << 0;
    QTest::newRow("opus") << u"opus.so"_s << u"opus/48000"_s << false << 0;
    QTest::newRow("PCMU over SRTP") << u"g711.so"_s << u"PCMU/8000"_s << true << 0;
    // The peer asks for and sends 10, 30 or 40 ms packets: played out by their timestamps at
    // our 20 ms pace, and what we send has its packet time.
    QTest::newRow("PCMU, 10 ms packets") << u"g711.so"_s << u"PCMU/8000"_s << false << 10;
    QTest::newRow("PCMU, 30 ms packets") << u"g711.so"_s << u"PCMU/8000"_s << false << 30;
    QTest::newRow("PCMU, 40 ms packets") << u"g711.so"_s << u"PCMU/8000"_s << false << 40;
}

// Our microphone's 1000 Hz reaches baresip, baresip's 440 Hz reaches our speaker, in the clear
// or over SRTP with SDES keys; the microphone level and the speaker level show the tones, and
// the call's recording has both.
void TestPulseCallAudio::toneBothWays() {
    QFETCH(QString, module);
    QFETCH(QString, codec);
    QFETCH(bool, srtp);
    QFETCH(int, ptime);
    // baresip reads its configuration up to the first blank: the folder has none.
    const QString folder =
        m_folder.path() + u"/baresip-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    BaresipPeer peer;
    QVERIFY(peer.start(folder, module, kPeerTone, srtp, ptime));
    if (srtp) {
        m_core->setMediaEncryption(MediaEncryption::SRTP);
        m_core->setMediaEncryptionMandatory(true);
    }
    // An INVITE that comes while it still loads its modules is retransmitted, and baresip
    // 1.0 takes the copy for a second call (486): call once it says it is ready.
    QTRY_VERIFY2_WITH_TIMEOUT(peer.log().contains(u"baresip is ready"_s),
                              qPrintable(u"baresip did not get ready; it said:\n"_s + peer.log().right(4000)), 30000);
    // Our side's devices are the test server's: the sine source and the null sink.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_core->getExtendedAudioDevices().size() >= 2), 10000);
    // Two steady tones and no echo path are the worst case for an adaptive echo canceller
    // (it keeps a trace of the far tone); the canceller has tests of its own.
    m_core->enableEchoCancellation(false);
    QVERIFY(m_sound.startRecording(u"speakers"_s, 8000));

    auto params = m_core->createCallParams(nullptr);
    const QString recording = folder + u"/call.wav"_s;
    params->setRecordFile(recording.toStdString());
    auto call = m_core->inviteAddressWithParams(Address::parse("sip:bob@127.0.0.1:" + std::to_string(peer.port())), params);
    QVERIFY(call);
    QTRY_VERIFY2_WITH_TIMEOUT(reached(Call::State::StreamsRunning), qPrintable(peer.log()), 30000);
    QVERIFY2(call->getState() == Call::State::StreamsRunning, qPrintable(peer.log()));
    call->startRecording();
    QCOMPARE(QString::fromStdString(counters(call).sendCodec), codec);
    QCOMPARE(counters(call).secure, srtp);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).deviceAudio && counters(call).framesPlayed >= 100, 30000);

    // The sine source plays at a level well above silence.
    QTRY_VERIFY_WITH_TIMEOUT(call->getRecordVolume() > -40.0f, 10000);
    QVERIFY(call->getPlayVolume() > -40.0f);
    // Three seconds of the call (the packets tell the time, not a clock of the test); we send
    // at the peer's packet time.
    const auto start = counters(call).packetsSent;
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= start + 3000 / (ptime > 0 ? ptime : 20), 30000);

    // Every packet the peer sent passed its authentication tag.
    QCOMPARE(counters(call).decryptFailures, uint64_t(0));
    const auto heard = samplesOf(m_sound.stopRecording());
    QVERIFY2(heard.size() >= 8000, qPrintable(u"%1 samples played"_s.arg(heard.size())));
    const double ours = dominanceDb(heard, 8000, kPeerTone, kOurTone);
    QVERIFY2(ours > 20.0, qPrintable(u"peer tone %1 dB over ours at our speaker"_s.arg(ours)));
    QVERIFY2(SignalAnalysis::windowedTonePower(heard, kPeerTone, 8000) > 1000.0, "the peer's tone is too faint");

    const auto sent = counters(call).packetsSent; // a released call's counters are gone
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    // baresip writes its files when the call ends.
    QTRY_VERIFY2_WITH_TIMEOUT(!peer.decodedFiles().isEmpty(), qPrintable(peer.log()), 10000);
    peer.stop();
    int rate = 0, channels = 1;
    const auto received = BaresipPeer::readWav(peer.decodedFiles().first(), rate, channels);
    QVERIFY2(rate > 0 && received.size() >= size_t(rate), qPrintable(peer.decodedFiles().first()));
    const double theirs = dominanceDb(received, rate, kOurTone, kPeerTone);
    QVERIFY2(theirs > 20.0, qPrintable(u"our tone %1 dB over the peer's at baresip (%2 and %3 Hz at %4 and %5 in %6 "
                                       "samples of %7; %8 packets sent)"_s.arg(theirs)
                                           .arg(kOurTone)
                                           .arg(kPeerTone)
                                           .arg(SignalAnalysis::windowedTonePower(received, kOurTone, rate))
                                           .arg(SignalAnalysis::windowedTonePower(received, kPeerTone, rate))
                                           .arg(received.size())
                                           .arg(peer.decodedFiles().join(u", "_s))
                                           .arg(sent)));
    // And it is there all along: the test's sine source delivers blocks of about a third of a
    // second, each of which the call must keep whole.
    const double share = toneShare(received, rate, kOurTone);
    QVERIFY2(share > 0.5, qPrintable(u"our tone in %1 % of baresip's 20 ms windows"_s.arg(100.0 * share, 0, 'f', 0)));

    // The call's recording holds both tones, each clearly above the noise between them, and
    // lasts as long as the call ran (three seconds and more).
    int recordedRate = 0, recordedChannels = 1;
    const auto recorded = BaresipPeer::readWav(recording, recordedRate, recordedChannels);
    QCOMPARE(recordedChannels, 1);
    QVERIFY2(recordedRate > 0 && recorded.size() >= size_t(3 * recordedRate), qPrintable(QString::number(recorded.size())));
    // A loaded machine leaves gaps in the capture, whose clicks spread over every frequency:
    // 15 dB over the noise between the tones is clearly a tone.
    const double between = SignalAnalysis::tonePower(recorded, 700.0, recordedRate);
    for (const int tone : {kOurTone, kPeerTone}) {
        const double power = SignalAnalysis::tonePower(recorded, tone, recordedRate);
        QVERIFY2(power > 30.0 * (between + 1.0), qPrintable(u"%1 Hz at %2, 700 Hz at %3"_s.arg(tone).arg(power).arg(between)));
    }
}

// A WAV file (16 kHz) played into the call through the call's player is heard by baresip
// beside our microphone's tone, for as long as the file lasts; its end is reported once.
void TestPulseCallAudio::filePlayedIntoCall() {
    const QString folder = m_folder.path() + u"/baresip-file"_s;
    BaresipPeer peer;
    QVERIFY(peer.start(folder, u"g711.so"_s, kPeerTone));
    QTRY_VERIFY_WITH_TIMEOUT(peer.log().contains(u"baresip is ready"_s), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_core->getExtendedAudioDevices().size() >= 2), 10000);
    m_core->enableEchoCancellation(false);
    const auto tone = SignalAnalysis::sine(kFileTone, 16000, 16000 * 2, 8000);
    std::string pcm;
    for (const int16_t sample : tone) {
        pcm += char(uint16_t(sample) & 0xFF);
        pcm += char(uint16_t(sample) >> 8);
    }
    const std::string file = (folder + u"/announcement.wav"_s).toStdString();
    QVERIFY(WavFile::write(file, pcm, 16000, 1));

    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(peer.port())));
    QVERIFY(call);
    QTRY_VERIFY2_WITH_TIMEOUT(reached(Call::State::StreamsRunning), qPrintable(peer.log()), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= 25, 30000);
    auto player = call->getPlayer();
    QVERIFY(player);
    auto eof = std::make_shared<EofCounter>();
    player->addListener(eof);
    QCOMPARE(player->open(file), 0);
    QCOMPARE(player->start(), 0);
    const auto startedAt = counters(call).packetsSent;
    QTRY_COMPARE_WITH_TIMEOUT((m_core->iterate(), eof->count), 1, 30000);
    QCOMPARE(player->getState(), Player::State::Paused);
    // The file's two seconds are about 100 packets of 20 ms.
    const auto sentDuring = counters(call).packetsSent - startedAt;
    QVERIFY2(sentDuring >= 95, qPrintable(QString::number(sentDuring)));
    const auto endedAt = counters(call).packetsSent;
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= endedAt + 50, 30000);

    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.decodedFiles().isEmpty(), 10000);
    peer.stop();
    int rate = 0, channels = 1;
    const auto received = BaresipPeer::readWav(peer.decodedFiles().first(), rate, channels);
    QVERIFY2(rate > 0 && received.size() >= size_t(3 * rate), qPrintable(peer.decodedFiles().first()));
    // 20 ms windows where the file's tone is clear: about the file's two seconds, not more.
    const size_t window = size_t(rate / 50);
    const double full = SignalAnalysis::tonePower(SignalAnalysis::sine(kFileTone, rate, window, 8000), kFileTone, rate);
    int windows = 0;
    for (size_t at = 0; at + window <= received.size(); at += window)
        if (SignalAnalysis::tonePower(received.data() + at, window, kFileTone, rate) > full / 4)
            ++windows;
    QVERIFY2(windows >= 85 && windows <= 110, qPrintable(QString::number(windows)));
    // Our microphone went on beside it.
    const double ours = SignalAnalysis::windowedTonePower(received, kOurTone, rate);
    QVERIFY2(ours > 1000.0, qPrintable(QString::number(ours)));
}

QTEST_GUILESS_MAIN(TestPulseCallAudio)
#include "tst_PulseCallAudio.moc"
