// The simulated engine's test pattern: the eight bars in their order and colours, the name
// written in its band, a counter that moves from frame to frame, and one source per name.
#include "sdk/engine/SimulatedEngine.h"
#include "sdk/engine/VideoPattern.h"

#include <QTest>

using namespace tavrel;

namespace {
uint32_t pixelAt(const std::vector<uint8_t> &px, int width, int x, int y) {
    const uint8_t *p = &px[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
// Any white pixel in the rectangle: a glyph was drawn there.
bool anyWhite(const std::vector<uint8_t> &px, int width, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (pixelAt(px, width, x, y) == 0xFFFFFF)
                return true;
    return false;
}
} // namespace

class TestVideoPattern : public QObject {
    Q_OBJECT

private slots:
    // The SMPTE-like order, read in the middle of each bar between the two bands.
    void bars_data() {
        QTest::addColumn<int>("bar");
        QTest::addColumn<uint>("rgb");
        const uint colours[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << colours[i];
    }
    void bars() {
        QFETCH(int, bar);
        QFETCH(uint, rgb);
        VideoPattern pattern("Bob");
        const auto px = pattern.render(0, 320, 180);
        QCOMPARE(px.size(), size_t(320 * 180 * 4));
        QCOMPARE(pixelAt(px, 320, bar * 40 + 20, 90), rgb);
        QCOMPARE(px[(90 * 320 + bar * 40 + 20) * 4 + 3], uint8_t(255)); // opaque
    }
    // The name is drawn at the top left; a source without a name leaves the band black.
    void nameBand() {
        const auto named = VideoPattern("ALICE").render(0, 320, 180);
        const auto unnamed = VideoPattern("").render(0, 320, 180);
        QVERIFY(anyWhite(named, 320, 0, 0, 100, 28));
        QVERIFY(!anyWhite(unnamed, 320, 0, 0, 320, 28));
        QCOMPARE(pixelAt(named, 320, 300, 10), 0x000000u);
    }
    // The counter's band walks along the bottom, so two frames differ there and only there.
    void counterMoves() {
        VideoPattern pattern("P");
        const auto first = pattern.render(1, 320, 180);
        const auto later = pattern.render(40, 320, 180);
        QVERIFY(first != later);
        const size_t topHalf = size_t(320) * 90 * 4;
        QVERIFY(std::equal(first.begin(), first.begin() + topHalf, later.begin()));
        QCOMPARE(pattern.nextFrame(), uint64_t(0));
        QCOMPARE(pattern.nextFrame(), uint64_t(1));
    }
    void degenerateSizes() {
        VideoPattern pattern("x");
        QVERIFY(pattern.render(0, 0, 10).empty());
        QVERIFY(pattern.render(0, 10, -1).empty());
        QCOMPARE(pattern.render(7, 1, 1).size(), size_t(4)); // no crash on the tiniest frame
        QCOMPARE(pattern.render(123456789, 3, 200).size(), size_t(3 * 200 * 4));
    }
    // The engine keeps one source per name, so its counter runs across viewers.
    void oneSourcePerName() {
        SimulatedEngine engine;
        const auto a = engine.videoSource("bob");
        QVERIFY(a);
        QCOMPARE(engine.videoSource("bob"), a);
        QVERIFY(engine.videoSource("carol") != a);
        QCOMPARE(engine.videoSource("carol")->name(), std::string("carol"));
    }
};

QTEST_GUILESS_MAIN(TestVideoPattern)
#include "tst_VideoPattern.moc"
