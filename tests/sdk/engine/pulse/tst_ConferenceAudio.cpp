// A conference hosted here on the real engine, heard by real peers: three baresip processes,
// each sending a tone of its own and writing what it decodes, and our microphone a tone of the
// test's sound server. Who hears whom is read from the tones' powers in what each party got,
// with a Goertzel detector of the test, never with our codecs. The members use G.711, Opus,
// and G.711 over SRTP side by side. Our device in the conference follows the devices the user
// chooses while it runs (a headset plugged in on the sound server).
#include "sdk/AudioDevice.h"
#include "sdk/ConferenceListener.h"
#include "sdk/Core.h"
#include "tests/support/BaresipPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SoundServer.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <map>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
constexpr int kOurTone = 1000; // the sound server's microphone

struct PeerSetup {
    const char *user;
    const char *module;
    int tone;
    bool srtp;
};
const PeerSetup kPeers[] = {{"bob", "g711.so", 440, false}, {"carol", "opus.so", 700, false},
                            {"dave", "g711.so", 1300, true}};
constexpr int kHeadsetTone = 1500; // the headset's microphone
const int kTones[] = {440, 700, 1000, 1300, kHeadsetTone};

std::vector<int16_t> samplesOf(const QByteArray &raw) {
    std::vector<int16_t> out(size_t(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

// The tones' powers over the samples from `from` to `to` seconds before their end.
std::map<int, double> tonePowers(const std::vector<int16_t> &samples, int rate, double from, double to) {
    std::map<int, double> out;
    const size_t end = samples.size() > size_t(to * rate) ? samples.size() - size_t(to * rate) : 0;
    const size_t begin = end > size_t((from - to) * rate) ? end - size_t((from - to) * rate) : 0;
    const std::vector<int16_t> slice(samples.begin() + long(begin), samples.begin() + long(end));
    // Averaged over 100 ms Hann windows: short enough that a gap of a loaded machine spoils
    // one window only; tapered, so that a loud tone (or the click of a gap) does not leak into
    // the bins of the others, 40 dB and more below it.
    const size_t window = size_t(rate / 10);
    std::vector<double> hann(window);
    double weight = 0;
    for (size_t n = 0; n < window; ++n) {
        hann[n] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(n) / double(window - 1));
        weight += hann[n];
    }
    for (const int tone : kTones) {
        double sum = 0;
        int windows = 0;
        const double step = 2.0 * M_PI * tone / rate;
        for (size_t at = 0; at + window <= slice.size(); at += window, ++windows) {
            double re = 0, im = 0;
            for (size_t n = 0; n < window; ++n) {
                re += slice[at + n] * hann[n] * std::cos(step * double(n));
                im -= slice[at + n] * hann[n] * std::sin(step * double(n));
            }
            // A sine of amplitude A gives A*A/4, as SignalAnalysis::tonePower does.
            sum += (re * re + im * im) / (weight * weight);
        }
        out[tone] = windows ? sum / windows : 0.0;
    }
    return out;
}

QString describe(const std::map<int, double> &powers) {
    QStringList parts;
    for (const auto &[tone, power] : powers)
        parts << u"%1 Hz: %2"_s.arg(tone).arg(power, 0, 'f', 0);
    return parts.join(u", "_s);
}

// A peer's tone as another party gets it (amplitude about 11000).
constexpr double kPeerTonePower = 3e7;

// The tones heard must stand out; every other one must be 30 dB below the loudest heard (or
// below a peer's tone as heard, when only our fainter microphone is) and 10 dB below the
// faintest heard, or below a floor of silence when none is to be heard. What is absent still
// leaves a trace some 38 to 45 dB below the peers' tones (codecs and converters).
QString checkHeard(const std::map<int, double> &powers, const QList<int> &heard) {
    double faintest = 1e15, loudest = 0;
    for (const int tone : heard) {
        if (powers.at(tone) < 1000.0)
            return u"%1 Hz too faint"_s.arg(tone);
        faintest = std::min(faintest, powers.at(tone));
        loudest = std::max(loudest, powers.at(tone));
    }
    const double ceiling = heard.isEmpty() ? 100.0 : std::min(std::max(loudest, kPeerTonePower) / 1e3, faintest / 10.0);
    for (const int tone : kTones)
        if (!heard.contains(tone) && powers.at(tone) > ceiling)
            return u"%1 Hz should be absent"_s.arg(tone);
    return {};
}

class SpeakerWatch : public ConferenceListener {
public:
    void onActiveSpeakerParticipantDevice(const Conf &, const std::shared_ptr<ParticipantDevice> &device) override {
        if (device)
            actives << QString::fromStdString(device->getAddress()->getUsername());
    }
    QStringList actives;
};
} // namespace

class TestConferenceAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void whoHearsWhom_data();
    void whoHearsWhom();
    void memberHangsUp();
    void ourDeviceFollowsTheChosenDevices();

private:
    // Empty once the three answer calls; else what went wrong.
    QString startPeers(const QString &tag);
    bool placeCalls();
    bool allReached(Call::State state);
    // Turns the loop until bob's call has sent this many more packets (the packets tell the
    // time, not a clock of the test).
    bool runFor(int packets);

    QTemporaryDir m_folder;
    SoundServer m_sound;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::vector<std::unique_ptr<BaresipPeer>> m_peers;
    std::vector<std::shared_ptr<Call>> m_calls;
};

void TestConferenceAudio::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_sound.start(m_folder.path() + u"/pulse"_s, kOurTone, SoundServer::Microphone::Steady), qPrintable(m_sound.error()));
    qputenv("PULSE_SERVER", m_sound.address().toUtf8());
}

void TestConferenceAudio::init() {
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore();
    QVERIFY(m_core);
    // Steady tones and no echo path are the worst case for an adaptive echo canceller.
    m_core->enableEchoCancellation(false);
}

void TestConferenceAudio::cleanup() {
    m_sound.stopRecording();
    m_calls.clear();
    m_journal->stop(m_core);
    m_peers.clear();
}

void TestConferenceAudio::cleanupTestCase() {
    m_sound.stop();
}

QString TestConferenceAudio::startPeers(const QString &tag) {
    for (const auto &setup : kPeers) {
        auto peer = std::make_unique<BaresipPeer>();
        const QString folder = m_folder.path() + u"/"_s + tag + u"-"_s + QLatin1String(setup.user);
        const bool ready = peer->startedAndReady(folder, QLatin1String(setup.module), setup.tone, setup.srtp, 0,
                                                 QLatin1String(setup.user), 60000);
        const QString said = peer->log().right(3000);
        m_peers.push_back(std::move(peer));
        if (!ready)
            return u"baresip did not get ready; it said:\n"_s + said;
    }
    return {};
}

bool TestConferenceAudio::allReached(Call::State state) {
    m_core->iterate();
    return std::all_of(m_calls.begin(), m_calls.end(), [&](const auto &call) { return call->getState() == state; });
}

bool TestConferenceAudio::placeCalls() {
    if (!QTest::qWaitFor([&] { return m_core->iterate(), m_core->getExtendedAudioDevices().size() >= 2; }, 10000))
        return false;
    for (size_t i = 0; i < m_peers.size(); ++i) {
        auto params = m_core->createCallParams(nullptr);
        params->setMediaEncryption(kPeers[i].srtp ? MediaEncryption::SRTP : MediaEncryption::None);
        auto call = m_core->inviteAddressWithParams(Address::parse(m_peers[i]->uri().toStdString()), params);
        if (!call)
            return false;
        m_calls.push_back(call);
    }
    return QTest::qWaitFor([&] { return allReached(Call::State::StreamsRunning); }, 30000);
}

bool TestConferenceAudio::runFor(int packets) {
    const auto start = mediaCounters(*m_core, m_calls[0]).packetsSent;
    return QTest::qWaitFor([&] { return mediaCounters(*m_core, m_calls[0]).packetsSent >= start + uint64_t(packets); },
                           30000);
}

void TestConferenceAudio::whoHearsWhom_data() {
    QTest::addColumn<QString>("action");
    // Per listener (bob, carol, dave, then our speaker): the tones it must hear.
    QTest::addColumn<QList<QList<int>>>("heard");
    QTest::newRow("everyone") << u"none"_s
                              << QList<QList<int>>{{700, 1000, 1300}, {440, 1000, 1300}, {440, 700, 1000}, {440, 700, 1300}};
    // Held, carol gets nothing from the mix: what she decoded is not read.
    QTest::newRow("carol held") << u"hold carol"_s
                                << QList<QList<int>>{{1000, 1300}, {-1}, {440, 1000}, {440, 1300}};
    QTest::newRow("we left") << u"leave"_s << QList<QList<int>>{{700, 1300}, {440, 1300}, {440, 700}, {}};
    QTest::newRow("left and back") << u"leave enter"_s
                                   << QList<QList<int>>{{700, 1000, 1300}, {440, 1000, 1300}, {440, 700, 1000}, {440, 700, 1300}};
    // Only carol is heard, far louder than our microphone: she is the active speaker.
    QTest::newRow("bob and dave held") << u"hold bob hold dave"_s
                                       << QList<QList<int>>{{-1}, {1000}, {-1}, {700}};
}

void TestConferenceAudio::whoHearsWhom() {
    QFETCH(QString, action);
    QFETCH(QList<QList<int>>, heard);
    const QString started = startPeers(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY2(placeCalls(), qPrintable(m_peers[0]->log().right(2000)));

    auto conference = m_core->createConferenceWithParams(m_core->createConferenceParams(nullptr));
    QVERIFY(conference);
    auto watch = std::make_shared<SpeakerWatch>();
    conference->addListener(watch);
    QCOMPARE(conference->addParticipants({m_calls.begin(), m_calls.end()}), 0);
    m_core->iterate();
    QCOMPARE(conference->getParticipantDeviceList().size(), size_t(4));
    for (size_t i = 0; i < m_peers.size(); ++i) {
        if (!action.contains(u"hold "_s + QLatin1String(kPeers[i].user)))
            continue;
        QCOMPARE(m_calls[i]->pause(), 0);
        QVERIFY(QTest::qWaitFor([&] { return m_core->iterate(), m_calls[i]->getState() == Call::State::Paused; }, 10000));
        QCOMPARE(conference->deviceOfCall(m_calls[i])->getState(), ParticipantDevice::State::OnHold);
    }
    if (action.contains(u"leave"_s)) {
        QVERIFY(runFor(50));
        QCOMPARE(conference->leave(), 0);
    }
    if (action.contains(u"enter"_s)) {
        QVERIFY(runFor(50));
        QCOMPARE(conference->enter(), 0);
    }
    // The mix settles, and what the sound server still buffered from before has played.
    QVERIFY(runFor(75));
    QVERIFY(m_sound.startRecording(u"speakers"_s, 8000));
    QVERIFY(runFor(150));
    const auto speaker = samplesOf(m_sound.stopRecording());
    QVERIFY(runFor(25));
    // Someone who is heard is the active speaker, never a held member.
    const auto active = conference->getActiveSpeakerParticipantDevice();
    QVERIFY(active);
    for (const auto &setup : kPeers)
        if (action.contains(u"hold "_s + QLatin1String(setup.user)))
            QVERIFY(active->getAddress()->getUsername() != setup.user);
    if (action == u"hold bob hold dave"_s)
        QCOMPARE(QString::fromStdString(active->getAddress()->getUsername()), u"carol"_s);
    QVERIFY(watch->actives.size() >= 1);

    QCOMPARE(conference->terminate(), 0);
    QVERIFY(QTest::qWaitFor([&] { return allReached(Call::State::Released); }, 30000));
    for (size_t i = 0; i < m_peers.size(); ++i) {
        // baresip writes its files when the call ends.
        QVERIFY2(QTest::qWaitFor([&] { return !m_peers[i]->decodedFiles().isEmpty(); }, 10000),
                 qPrintable(m_peers[i]->log().right(2000)));
        m_peers[i]->stop();
        if (heard[int(i)] == QList<int>{-1})
            continue;
        int rate = 0, channels = 1;
        const auto decoded = BaresipPeer::readWav(m_peers[i]->decodedFiles().first(), rate, channels);
        // A loaded machine makes baresip drop some of what it gets: its file is shorter than
        // the call, but ends with the call's end.
        QVERIFY2(rate > 0 && decoded.size() > size_t(2 * rate), qPrintable(QString::number(decoded.size())));
        // The last stretch only, well after the merge and any leave or enter: before the merge
        // each call had its own device.
        const auto powers = tonePowers(decoded, rate, 1.75, 0.25);
        const QString fault = checkHeard(powers, heard[int(i)]);
        QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(kPeers[i].user) + u": "_s + fault + u" ("_s +
                                             describe(powers) + u")"_s));
    }
    QVERIFY(speaker.size() >= 8000 * 2);
    const auto powers = tonePowers(speaker, 8000, double(speaker.size()) / 8000, 0.0);
    const QString fault = checkHeard(powers, heard[3]);
    QVERIFY2(fault.isEmpty(), qPrintable(u"our speaker: "_s + fault + u" ("_s + describe(powers) + u")"_s));
}

// A peer that goes away hangs up its call: its participant and device leave the conference,
// the others stay in the mix.
void TestConferenceAudio::memberHangsUp() {
    const QString started = startPeers(u"hang-up"_s);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY2(placeCalls(), qPrintable(m_peers[0]->log().right(2000)));
    auto conference = m_core->createConferenceWithParams(m_core->createConferenceParams(nullptr));
    QCOMPARE(conference->addParticipants({m_calls.begin(), m_calls.end()}), 0);
    m_core->iterate();
    QVERIFY(runFor(25));
    m_peers[2]->stop(); // baresip hangs up as it ends
    QVERIFY2(QTest::qWaitFor([&] { return m_core->iterate(), conference->getParticipantCount() == 2; }, 15000),
             qPrintable(m_peers[2]->log().right(2000)));
    QCOMPARE(conference->getParticipantDeviceList().size(), size_t(3));
    QVERIFY(!conference->deviceOfCall(m_calls[2]));
    QCOMPARE(m_calls[0]->getState(), Call::State::StreamsRunning);
    QVERIFY(runFor(25));
    QCOMPARE(conference->terminate(), 0);
}

// The user picks a headset (its speaker and its microphone) while the conference runs: the mix
// plays into the headset's sink and no longer into the speakers, and the members hear the
// headset's microphone instead of the first one, as a single call's device moves.
void TestConferenceAudio::ourDeviceFollowsTheChosenDevices() {
    QStringList modules;
    auto load = [&](const QString &arguments) {
        bool ok = false;
        const QByteArray id = m_sound.pactl(QStringList{u"load-module"_s} + arguments.split(u' '), &ok);
        if (ok)
            modules.prepend(QString::fromLatin1(id).trimmed());
        return ok;
    };
    auto unload = qScopeGuard([&] {
        for (const QString &module : modules)
            m_sound.pactl({u"unload-module"_s, module});
    });
    QVERIFY(load(u"module-null-sink sink_name=headset sink_properties=device.description=Test-Headset"_s));
    QVERIFY(load(u"module-null-sink sink_name=headset_feed rate=48000 sink_properties=device.description=Test-Headset-Feed"_s));
    QVERIFY(load(u"module-sine sink=headset_feed frequency="_s + QString::number(kHeadsetTone)));
    QVERIFY(load(u"module-remap-source source_name=headset_mic master=headset_feed.monitor channels=1 rate=48000 "
                 "source_properties=device.description=Test-Headset-Microphone"_s));
    auto findDevice = [&](const std::string &name, AudioDevice::Capabilities capability) -> std::shared_ptr<AudioDevice> {
        for (const auto &device : m_core->getExtendedAudioDevices())
            if (device->getDeviceName() == name && device->hasCapability(capability))
                return device;
        return nullptr;
    };
    std::shared_ptr<AudioDevice> headset, headsetMicrophone;
    // The application reloads the list when the sound server tells of a change; so does this.
    QVERIFY(QTest::qWaitFor([&] {
        m_core->iterate();
        m_core->reloadSoundDevices();
        headset = findDevice("Test-Headset", AudioDevice::Capabilities::CapabilityPlay);
        headsetMicrophone = findDevice("Test-Headset-Microphone", AudioDevice::Capabilities::CapabilityRecord);
        return headset && headsetMicrophone;
    }, 10000));

    const QString started = startPeers(u"devices"_s);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY2(placeCalls(), qPrintable(m_peers[0]->log().right(2000)));
    auto conference = m_core->createConferenceWithParams(m_core->createConferenceParams(nullptr));
    QVERIFY(conference);
    QCOMPARE(conference->addParticipants({m_calls.begin(), m_calls.end()}), 0);
    m_core->iterate();
    QVERIFY(runFor(75));
    QVERIFY(m_sound.startRecording(u"speakers"_s, 8000));
    QVERIFY(runFor(100));
    const auto before = samplesOf(m_sound.stopRecording());
    QVERIFY(before.size() >= 8000);
    QString fault = checkHeard(tonePowers(before, 8000, double(before.size()) / 8000, 0.0), {440, 700, 1300});
    QVERIFY2(fault.isEmpty(), qPrintable(u"the speakers before: "_s + fault));

    // Chosen as the settings choose a device: for the core, during the conference.
    m_core->setOutputAudioDevice(headset);
    m_core->setInputAudioDevice(headsetMicrophone);
    QVERIFY(runFor(75));
    QVERIFY(m_sound.startRecording(u"speakers"_s, 8000));
    QVERIFY(m_sound.startSecondRecording(u"headset"_s, 8000));
    QVERIFY(runFor(150));
    const auto speakers = samplesOf(m_sound.stopRecording());
    const auto inHeadset = samplesOf(m_sound.stopSecondRecording());
    QVERIFY2(inHeadset.size() >= 8000 * 2, "the headset played nothing: the mix stayed on the speakers");
    const auto headsetPowers = tonePowers(inHeadset, 8000, double(inHeadset.size()) / 8000, 0.0);
    fault = checkHeard(headsetPowers, {440, 700, 1300});
    QVERIFY2(fault.isEmpty(), qPrintable(u"the headset: "_s + fault + u" ("_s + describe(headsetPowers) + u")"_s));
    // A null sink's monitor reads silence when nothing plays into it.
    const auto speakerPowers = tonePowers(speakers, 8000, double(speakers.size()) / 8000, 0.0);
    fault = checkHeard(speakerPowers, {});
    QVERIFY2(fault.isEmpty(), qPrintable(u"the speakers after: "_s + fault + u" ("_s + describe(speakerPowers) + u")"_s));

    QCOMPARE(conference->terminate(), 0);
    QVERIFY(QTest::qWaitFor([&] { return allReached(Call::State::Released); }, 30000));
    for (size_t i = 0; i < m_peers.size(); ++i) {
        QVERIFY2(QTest::qWaitFor([&] { return !m_peers[i]->decodedFiles().isEmpty(); }, 10000),
                 qPrintable(m_peers[i]->log().right(2000)));
        m_peers[i]->stop();
        int rate = 0, channels = 1;
        const auto decoded = BaresipPeer::readWav(m_peers[i]->decodedFiles().first(), rate, channels);
        QVERIFY2(rate > 0 && decoded.size() > size_t(2 * rate), qPrintable(QString::number(decoded.size())));
        QList<int> heard{kHeadsetTone};
        for (const auto &other : kPeers)
            if (&other != &kPeers[i])
                heard << other.tone;
        const auto powers = tonePowers(decoded, rate, 1.75, 0.25);
        fault = checkHeard(powers, heard);
        QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(kPeers[i].user) + u": "_s + fault + u" ("_s + describe(powers) + u")"_s));
    }
}

QTEST_GUILESS_MAIN(TestConferenceAudio)
#include "tst_ConferenceAudio.moc"
