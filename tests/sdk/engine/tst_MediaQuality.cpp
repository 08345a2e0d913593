// The call quality score: the E-model's mapping of R to a mean opinion score at the points
// ITU-T G.107 lists, the best case of a clean call, and how loss and delay lower it.
#include "sdk/engine/MediaQuality.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tavrel;

class TestMediaQuality : public QObject {
    Q_OBJECT

private slots:
    void scoreOfRating_data();
    void scoreOfRating();
    void cleanCall_data();
    void cleanCall();
    void lossAndDelayLowerTheScore_data();
    void lossAndDelayLowerTheScore();
    void delayPastTheKneeCostsMore();
};

void TestMediaQuality::scoreOfRating_data() {
    QTest::addColumn<double>("r");
    QTest::addColumn<float>("mos");
    // G.107 Annex B: R against MOS (user satisfaction boundaries).
    QTest::newRow("R 90") << 90.0 << 4.34f;
    QTest::newRow("R 80") << 80.0 << 4.03f;
    QTest::newRow("R 70") << 70.0 << 3.60f;
    QTest::newRow("R 60") << 60.0 << 3.10f;
    QTest::newRow("R 50") << 50.0 << 2.58f;
    QTest::newRow("R 0 and below is 1") << -5.0 << 1.0f;
    QTest::newRow("R 100 and above is 4.5") << 120.0 << 4.5f;
}

void TestMediaQuality::scoreOfRating() {
    QFETCH(double, r);
    QFETCH(float, mos);
    QVERIFY2(std::abs(MediaQuality::scoreOfRating(r) - mos) < 0.01f, qPrintable(QString::number(MediaQuality::scoreOfRating(r))));
}

void TestMediaQuality::cleanCall_data() {
    QTest::addColumn<QString>("codec");
    QTest::newRow("PCMU") << QStringLiteral("PCMU/8000");
    QTest::newRow("opus") << QStringLiteral("opus/48000");
}

// No loss and no delay: the E-model's default R of 93.2, a score of 4.41.
void TestMediaQuality::cleanCall() {
    QFETCH(QString, codec);
    QVERIFY(std::abs(MediaQuality::rating(codec.toStdString(), 0, 0) - 93.2) < 1e-9);
    QVERIFY(std::abs(MediaQuality::meanOpinionScore(codec.toStdString(), 0, 0) - 4.41f) < 0.01f);
}

void TestMediaQuality::lossAndDelayLowerTheScore_data() {
    QTest::addColumn<double>("loss");
    QTest::addColumn<double>("delay");
    QTest::addColumn<float>("atMost");
    QTest::addColumn<float>("atLeast");
    QTest::newRow("1% loss stays good") << 1.0 << 40.0 << 4.40f << 4.2f;
    QTest::newRow("10% loss is poor") << 10.0 << 40.0 << 3.6f << 2.5f;
    QTest::newRow("all lost is worst") << 100.0 << 40.0 << 1.5f << 1.0f;
    QTest::newRow("loss not a number counts as all lost") << std::numeric_limits<double>::quiet_NaN() << 40.0 << 1.5f << 1.0f;
    QTest::newRow("negative loss counts as none") << -3.0 << 0.0 << 4.42f << 4.40f;
    QTest::newRow("400 ms one way") << 0.0 << 400.0 << 3.8f << 2.8f;
}

void TestMediaQuality::lossAndDelayLowerTheScore() {
    QFETCH(double, loss);
    QFETCH(double, delay);
    QFETCH(float, atMost);
    QFETCH(float, atLeast);
    const float mos = MediaQuality::meanOpinionScore("PCMU/8000", loss, delay);
    QVERIFY2(mos <= atMost && mos >= atLeast, qPrintable(QString::number(mos)));
}

// G.107's delay impairment bends at 177.3 ms: 50 ms more after the knee cost more than
// before it.
void TestMediaQuality::delayPastTheKneeCostsMore() {
    const double before = MediaQuality::rating("PCMU/8000", 0, 100) - MediaQuality::rating("PCMU/8000", 0, 150);
    const double after = MediaQuality::rating("PCMU/8000", 0, 200) - MediaQuality::rating("PCMU/8000", 0, 250);
    QVERIFY(after > before * 2);
}

QTEST_GUILESS_MAIN(TestMediaQuality)
#include "tst_MediaQuality.moc"
