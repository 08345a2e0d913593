// The mix of a conference hosted here: who hears whom, measured by the power of each party's
// own tone in what the others get, with members at different rates.
#include "sdk/engine/audio/ConferenceMix.h"
#include "tests/support/SignalAnalysis.h"

#include <QTest>

#include <cmath>
#include <map>

using namespace tavrel;

namespace {
struct Party {
    const char *id;
    int rate;
    double tone;
};
// Three members with three codec rates, and our microphone.
const Party kMembers[] = {{"bob", 8000, 440}, {"carol", 16000, 700}, {"dave", 48000, 1100}};
const Party kLocal = {"", 48000, 1500};

// A clock of the test's own that moves 20 ms a frame, so that a loaded machine's pauses never
// make a party look stopped.
struct FrameClock {
    ConferenceMix::Clock::time_point at = ConferenceMix::Clock::now();
    void tick() { at += std::chrono::milliseconds(20); }
};

// Runs the parties side by side for the frames, one tick of the clock each; returns what each
// got (member ids, and "" for our speaker), at its own rate.
std::map<std::string, std::vector<int16_t>> run(ConferenceMix &mix, FrameClock &clock, int frames) {
    std::map<std::string, std::vector<int16_t>> got;
    std::map<std::string, size_t> phase;
    auto toneFrame = [&](const Party &p) {
        const size_t n = size_t(p.rate / 50);
        auto all = SignalAnalysis::sine(p.tone, p.rate, phase[p.id] + n, 6000.0);
        std::vector<int16_t> frame(all.end() - long(n), all.end());
        phase[p.id] += n;
        return frame;
    };
    for (int f = 0; f < frames; ++f) {
        clock.tick();
        for (const auto &p : kMembers) {
            const auto frame = toneFrame(p);
            mix.memberHeard(p.id, frame.data(), frame.size(), p.rate);
        }
        const auto mic = toneFrame(kLocal);
        mix.localCaptured(mic.data(), mic.size(), kLocal.rate);
        for (const auto &p : kMembers) {
            std::vector<int16_t> out(size_t(p.rate / 50));
            mix.memberSends(p.id, out.data(), out.size(), p.rate);
            got[p.id].insert(got[p.id].end(), out.begin(), out.end());
        }
        std::vector<int16_t> speaker(size_t(kLocal.rate / 50));
        mix.localPlays(speaker.data(), speaker.size(), kLocal.rate);
        got[""].insert(got[""].end(), speaker.begin(), speaker.end());
    }
    return got;
}

int rateOf(const std::string &id) {
    for (const auto &p : kMembers)
        if (id == p.id)
            return p.rate;
    return kLocal.rate;
}
} // namespace

class TestConferenceMix : public QObject {
    Q_OBJECT

private slots:
    void whoHearsWhom_data();
    void whoHearsWhom();
    void levelsFollowTheParties();
    void loudSumTurnedDownNotClipped();
};

void TestConferenceMix::whoHearsWhom_data() {
    QTest::addColumn<QString>("held");   // a member on hold, or none
    QTest::addColumn<bool>("localIn");
    // "listener:tone" pairs that must be heard; every other tone must be absent.
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("everyone") << QString() << true
                              << QStringList{"bob:700", "bob:1100", "bob:1500", "carol:440", "carol:1100", "carol:1500",
                                             "dave:440", "dave:700", "dave:1500", ":440", ":700", ":1100"};
    QTest::newRow("carol held") << "carol" << true
                                << QStringList{"bob:1100", "bob:1500", "dave:440", "dave:1500", ":440", ":1100"};
    QTest::newRow("we left") << QString() << false
                             << QStringList{"bob:700", "bob:1100", "carol:440", "carol:1100", "dave:440", "dave:700"};
}

void TestConferenceMix::whoHearsWhom() {
    QFETCH(QString, held);
    QFETCH(bool, localIn);
    QFETCH(QStringList, heard);
    FrameClock clock;
    ConferenceMix mix([&clock] { return clock.at; });
    for (const auto &p : kMembers)
        mix.addMember(p.id);
    if (!held.isEmpty())
        mix.setHeld(held.toStdString(), true);
    mix.setLocalIn(localIn);
    const auto got = run(mix, clock, 100);
    const double tones[] = {440, 700, 1100, 1500};
    for (const auto &[listener, samples] : got) {
        const int rate = rateOf(listener);
        const size_t skip = size_t(rate / 5); // the converters' start
        for (const double tone : tones) {
            if (tone * 2 >= rate)
                continue; // above what the listener's rate carries
            // One Goertzel over the whole run: the signals are synthetic and continuous, and a
            // long window keeps the other tones' leakage out of this one's bin.
            const double power = SignalAnalysis::tonePower(samples.data() + skip, samples.size() - skip, tone, rate);
            const QString key = QString::fromStdString(listener) + ':' + QString::number(tone);
            if (heard.contains(key))
                QVERIFY2(power > 1e6, qPrintable(key + " too faint: " + QString::number(power)));
            else
                QVERIFY2(power < 1e3, qPrintable(key + " should be absent: " + QString::number(power)));
        }
    }
}

void TestConferenceMix::levelsFollowTheParties() {
    ConferenceMix mix;
    mix.addMember("bob");
    mix.addMember("carol");
    const auto tone = SignalAnalysis::sine(440, 8000, 160 * 5, 8000.0);
    for (size_t at = 0; at < tone.size(); at += 160)
        mix.memberHeard("bob", tone.data() + at, 160, 8000);
    auto levels = mix.levels();
    QVERIFY(levels["bob"] > -20.0f);
    QCOMPARE(levels["carol"], -120.0f); // never sent
    QCOMPARE(levels[ConferenceMix::kLocal], -120.0f);
    mix.setHeld("bob", true);
    QCOMPARE(mix.levels()["bob"], -120.0f);
    mix.setHeld("bob", false);
    QTest::qWait(ConferenceMix::kStaleMs + 40);
    QCOMPARE(mix.levels()["bob"], -120.0f); // a stream that stopped is silent
    mix.removeMember("bob");
    QVERIFY(!mix.hasMember("bob"));
    std::vector<int16_t> out(160, 1);
    mix.memberSends("bob", out.data(), out.size(), 8000);
    QVERIFY(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// Two members near full scale: the third hears both tones, and none of the frequencies that
// clipping their sum would make (2*700-440, 2*440-700).
void TestConferenceMix::loudSumTurnedDownNotClipped() {
    ConferenceMix mix;
    for (const char *id : {"bob", "carol", "dave"})
        mix.addMember(id);
    const auto bob = SignalAnalysis::sine(440, 48000, 960 * 100, 24000.0);
    const auto carol = SignalAnalysis::sine(700, 48000, 960 * 100, 24000.0);
    std::vector<int16_t> heard;
    for (size_t at = 0; at < bob.size(); at += 960) {
        mix.memberHeard("bob", bob.data() + at, 960, 48000);
        mix.memberHeard("carol", carol.data() + at, 960, 48000);
        std::vector<int16_t> out(960);
        mix.memberSends("dave", out.data(), out.size(), 48000);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    const size_t skip = 48000 / 5;
    auto power = [&](double f) { return SignalAnalysis::tonePower(heard.data() + skip, heard.size() - skip, f, 48000); };
    QVERIFY(power(440) > 1e7 && power(700) > 1e7);
    for (const double product : {960.0, 180.0, 1140.0})
        QVERIFY2(power(product) < power(440) / 1e5, qPrintable(QString::number(product)));
}

QTEST_GUILESS_MAIN(TestConferenceMix)
#include "tst_ConferenceMix.moc"
