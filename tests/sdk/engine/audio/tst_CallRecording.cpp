// A call's recording: both directions mixed into one 16 kHz track whatever their codec rates,
// a direction that is silent (hold) still gives the track its length, sums clip instead of
// wrapping, and nothing is kept while the recording is paused.
#include "sdk/engine/audio/CallRecording.h"

#include "SignalAnalysis.h"

#include <QTest>

using namespace tavrel;

// Feeds a CallRecording by hand with 20 ms frames, each a sent and a played block with its own
// rate, and reads the mixed track back through samples(). The mixing test tells the directions
// apart by giving each its own tone and measuring both in the track. The other tests use constant
// samples, where the sum or the track length alone gives the answer. A recording keeps frames only
// after setRunning(true), so the tests that expect sound call it first.
class TestCallRecording : public QObject {
    Q_OBJECT

private slots:
    void mixesBothDirections_data();
    void mixesBothDirections();
    void sumsClip();
    void pausedKeepsNothing();
};

void TestCallRecording::mixesBothDirections_data() {
    QTest::addColumn<int>("sentRate");
    QTest::addColumn<int>("playedRate");
    QTest::addColumn<bool>("playing");
    QTest::newRow("G.711 both ways") << 8000 << 8000 << true;
    QTest::newRow("Opus both ways") << 48000 << 48000 << true;
    QTest::newRow("mixed rates") << 8000 << 48000 << true;
    QTest::newRow("held: nothing played") << 48000 << 8000 << false;
}

void TestCallRecording::mixesBothDirections() {
    QFETCH(int, sentRate);
    QFETCH(int, playedRate);
    QFETCH(bool, playing);
    CallRecording recording;
    recording.setRunning(true);
    const auto sent = SignalAnalysis::sine(1000.0, sentRate, size_t(sentRate), 6000.0);
    const auto played = SignalAnalysis::sine(440.0, playedRate, size_t(playedRate), 6000.0);
    const size_t sentFrame = size_t(sentRate / 50), playedFrame = size_t(playedRate / 50);
    for (int frame = 0; frame < 50; ++frame) {
        std::vector<int16_t> a(sent.begin() + ptrdiff_t(frame * sentFrame), sent.begin() + ptrdiff_t((frame + 1) * sentFrame));
        std::vector<int16_t> b;
        // When nothing is played, b stays empty but is still passed with its rate, so the track's
        // length has to come from the sent side.
        if (playing)
            b.assign(played.begin() + ptrdiff_t(frame * playedFrame), played.begin() + ptrdiff_t((frame + 1) * playedFrame));
        recording.addFrame(a, sentRate, b, playedRate);
    }
    const auto track = recording.samples();
    // 50 frames of 320 samples at 16 kHz make 16000.
    QCOMPARE(track.size(), size_t(CallRecording::kRate)); // one second, 20 ms per frame
    const size_t from = 1600; // past the resamplers' start
    const double ours = SignalAnalysis::tonePower(track.data() + from, track.size() - from, 1000.0, CallRecording::kRate);
    const double theirs = SignalAnalysis::tonePower(track.data() + from, track.size() - from, 440.0, CallRecording::kRate);
    // A sine of amplitude A has power A*A/4: 9e6 for 6000.
    QVERIFY2(ours > 9e6 * 0.8, qPrintable(QString::number(ours)));
    if (playing)
        QVERIFY2(theirs > 9e6 * 0.8, qPrintable(QString::number(theirs)));
    else
        QVERIFY2(theirs < 9e6 * 0.01, qPrintable(QString::number(theirs)));
}

void TestCallRecording::sumsClip() {
    CallRecording recording;
    recording.setRunning(true);
    const std::vector<int16_t> loud(320, 30000), quiet(320, -30000);
    for (int i = 0; i < 3; ++i)
        recording.addFrame(loud, 16000, loud, 16000);
    recording.addFrame(quiet, 16000, quiet, 16000);
    const auto track = recording.samples();
    QCOMPARE(track.size(), size_t(4 * 320));
    // Sample 400 lies in the second loud frame. 30000 + 30000 = 60000 must stop at 32767; a
    // wrapped 16-bit sum would be -5536.
    QCOMPARE(track[400], int16_t(32767));
    QCOMPARE(track.back(), int16_t(-32768));
}

void TestCallRecording::pausedKeepsNothing() {
    CallRecording recording;
    const std::vector<int16_t> frame(160, 1000);
    // No setRunning yet: a new recording starts paused.
    recording.addFrame(frame, 8000, frame, 8000);
    QVERIFY(recording.samples().empty());
    recording.setRunning(true);
    recording.addFrame(frame, 8000, frame, 8000);
    recording.setRunning(false);
    recording.addFrame(frame, 8000, frame, 8000);
    // Only the middle frame counts, 160 samples at 8 kHz becoming 320 at 16 kHz, and pausing again
    // does not discard it.
    QCOMPARE(recording.samples().size(), size_t(320));
}

QTEST_GUILESS_MAIN(TestCallRecording)
#include "tst_CallRecording.moc"
