#include "model/setting/SimpleCaptureGraph.h"
#include "sdk/AudioDevice.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using KavodelUtils::SimpleCaptureGraph;
using tavrel::Factory;
using tavrel::TestControl;

namespace {
const std::string kMic = "Sim: Built-in Microphone";
const std::string kSpeakers = "Sim: Built-in Speakers";
} // namespace

// The microphone test graph over the simulated engine's cards, whose levels the tests set.
class TestSimpleCaptureGraph : public QObject {
    Q_OBJECT

private slots:
    void init() { m_core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr); }
    void cleanup() { m_core.reset(); }

    void levelFollowsCardAndGain();
    void gainsOnlyWhileRunning();
    void missingCardLeavesGraphInert_data();
    void missingCardLeavesGraphInert();
    void formatChangeAfterDestroyReachesNoCallback();
    void startStopAreIdempotent();
    void microphoneHeardOnSoundServer();

private:
    std::shared_ptr<tavrel::Core> m_core;
};

void TestSimpleCaptureGraph::levelFollowsCardAndGain() {
    SimpleCaptureGraph graph(m_core, kMic, kSpeakers);
    QVERIFY(!graph.isRunning());
    graph.start();
    QVERIFY(graph.isRunning());
    TestControl::setCaptureLevel(m_core, kMic, -10.0f);
    QCOMPARE(graph.getCaptureVolume(), -10.0f);
    // A tenth of the amplitude is 20 dB less at the meter.
    graph.setCaptureGain(0.1f);
    QVERIFY(qAbs(graph.getCaptureVolume() - -30.0f) < 0.01f);
    TestControl::setCaptureLevel(m_core, kMic, 2.0f);
    graph.setCaptureGain(1.0f);
    QCOMPARE(graph.getCaptureVolume(), 2.0f);
    // The level reading ignores the running flag.
    graph.stop();
    QCOMPARE(graph.getCaptureVolume(), 2.0f);
    graph.destroy();
    QCOMPARE(graph.getCaptureVolume(), -120.0f);
}

void TestSimpleCaptureGraph::gainsOnlyWhileRunning() {
    SimpleCaptureGraph graph(m_core, kMic, kSpeakers);
    QCOMPARE(graph.getCaptureGain(), 0.0f);
    graph.setCaptureGain(0.3f); // not running: ignored
    graph.start();
    QCOMPARE(graph.getCaptureGain(), 1.0f);
    QCOMPARE(graph.getPlaybackGain(), 1.0f);
    graph.setCaptureGain(0.3f);
    graph.setPlaybackGain(1.7f);
    QCOMPARE(graph.getCaptureGain(), 0.3f);
    QCOMPARE(graph.getPlaybackGain(), 1.7f);
    graph.stop();
    QCOMPARE(graph.getCaptureGain(), 0.0f);
    QCOMPARE(graph.getPlaybackGain(), 0.0f);
}

void TestSimpleCaptureGraph::missingCardLeavesGraphInert_data() {
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("playback");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no capture card") << u"Sim: Gone"_qs << QString::fromStdString(kSpeakers) << u"capture card"_qs;
    QTest::newRow("no playback card") << QString::fromStdString(kMic) << u"Sim: Gone"_qs << u"playback card"_qs;
    QTest::newRow("empty ids") << QString() << QString() << u"capture card"_qs;
    // A reader cannot be made on a playback-only card.
    QTest::newRow("speakers as microphone") << QString::fromStdString(kSpeakers) << QString::fromStdString(kSpeakers)
                                            << QString();
}

void TestSimpleCaptureGraph::missingCardLeavesGraphInert() {
    QFETCH(QString, capture);
    QFETCH(QString, playback);
    QFETCH(QString, warning);
    LogCapture logs;
    SimpleCaptureGraph graph(m_core, capture.toStdString(), playback.toStdString());
    if (!warning.isEmpty())
        QCOMPARE(logs.count(QtWarningMsg, warning), 1);
    graph.start();
    QVERIFY(!graph.isRunning());
    QCOMPARE(graph.getCaptureGain(), 0.0f);
    QCOMPARE(graph.getCaptureVolume(), -120.0f);
}

// After the graph is gone, a format change of its cards reaches no callback of it: the cards
// tell no watcher. Whether a callback left behind ran on the freed graph only the address
// sanitizer would tell. While it is alive, a format change of either card reaches the graph
// (its callback reconfigures the resampler) and leaves the chain running: the meter still reads
// the card's level.
void TestSimpleCaptureGraph::formatChangeAfterDestroyReachesNoCallback() {
    auto graph = std::make_unique<SimpleCaptureGraph>(m_core, kMic, kSpeakers);
    graph->start();
    QCOMPARE(TestControl::setCardFormat(m_core, kMic, 16000, 2), 1);
    QCOMPARE(TestControl::setCardFormat(m_core, kSpeakers, 44100, 1), 1);
    QVERIFY(graph->isRunning());
    TestControl::setCaptureLevel(m_core, kMic, -20.0f);
    QCOMPARE(graph->getCaptureVolume(), -20.0f);
    graph.reset();
    QCOMPARE(TestControl::setCardFormat(m_core, kMic, 8000, 1), 0);
    QCOMPARE(TestControl::setCardFormat(m_core, kSpeakers, 8000, 1), 0);
}

void TestSimpleCaptureGraph::startStopAreIdempotent() {
    SimpleCaptureGraph graph(m_core, kMic, kSpeakers);
    graph.start();
    graph.start();
    QVERIFY(graph.isRunning());
    graph.stop();
    graph.stop();
    QVERIFY(!graph.isRunning());
    graph.destroy();
    graph.destroy();
    graph.start(); // no reader any more
    QVERIFY(!graph.isRunning());
}

// On a PulseAudio server of the test's own, the graph plays the microphone (a 1000 Hz sine
// source) through the speaker (a null sink, read back by parec): the tone is heard, the meter
// shows its level, and the capture gain at 0 silences both.
void TestSimpleCaptureGraph::microphoneHeardOnSoundServer() {
    QTemporaryDir folder;
    SoundServer sound;
    QVERIFY2(sound.start(folder.path() + "/pulse", 1000), qPrintable(sound.error()));
    // libpulse in this process talks to the test's server until the test ends.
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", sound.address().toUtf8());
    const auto restore = qScopeGuard([previous] { qputenv("PULSE_SERVER", previous); });
    auto core = Factory::get()->createCoreWithConfig(realEngineConfig({}), nullptr);
    QCOMPARE(core->start(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((core->iterate(), core->getExtendedAudioDevices().size() >= 2), 10000);
    const auto input = core->getDefaultInputAudioDevice(), output = core->getDefaultOutputAudioDevice();
    QVERIFY(input && output);

    // The null sink renders ahead by its latency until its monitor's reader asks for less:
    // start once the monitor delivers in small steps.
    QVERIFY(sound.startRecording("speakers", 8000));
    QTRY_VERIFY_WITH_TIMEOUT(sound.recordedBytes() > 0, 30000);
    const qint64 warm = sound.recordedBytes();
    QTRY_VERIFY_WITH_TIMEOUT(sound.recordedBytes() > warm, 30000);
    {
        SimpleCaptureGraph graph(core, input->getId(), output->getId());
        graph.start();
        QVERIFY(graph.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(graph.getCaptureVolume() > -40.0f, 10000);
        const qint64 startedAt = sound.recordedBytes();
        QTRY_VERIFY_WITH_TIMEOUT(sound.recordedBytes() >= startedAt + 16000, 30000);
        // A gain of 0 takes the tone out of the meter and the speaker.
        graph.setCaptureGain(0.0f);
        QTRY_COMPARE_WITH_TIMEOUT(graph.getCaptureVolume(), -120.0f, 10000);
        const qint64 silencedAt = sound.recordedBytes();
        QTRY_VERIFY_WITH_TIMEOUT(sound.recordedBytes() >= silencedAt + 8000, 30000);
        graph.destroy();
        QVERIFY(!graph.isRunning());
    }
    const QByteArray raw = sound.stopRecording();
    std::vector<int16_t> heard(size_t(raw.size() / 2));
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    QVERIFY(heard.size() >= 12000);
    const std::vector<int16_t> first(heard.end() - 12000, heard.end() - 4000), last(heard.end() - 2000, heard.end());
    const double tone = SignalAnalysis::tonePower(first, 1000, 8000);
    QVERIFY2(tone > 1000.0 && tone > 100.0 * (SignalAnalysis::tonePower(first, 700, 8000) + 1.0),
             qPrintable(QString::number(tone)));
    QVERIFY2(SignalAnalysis::tonePower(last, 1000, 8000) * 100.0 < tone,
             qPrintable(QString::number(SignalAnalysis::tonePower(last, 1000, 8000))));
    core->stop();
    core->iterate();
    sound.stop();
}

QTEST_MAIN(TestSimpleCaptureGraph)
#include "tst_SimpleCaptureGraph.moc"
