// The jitter buffer as a table of arrival scripts and what playout hands out for each.
#include "sdk/engine/audio/JitterBuffer.h"

#include <QTest>

using namespace tavrel;

class TestJitterBuffer : public QObject {
    Q_OBJECT

private slots:
    void playout_data();
    void playout();
    void targetFollowsJitter_data();
    void targetFollowsJitter();
    void depthKeptInTime_data();
    void depthKeptInTime();
};

namespace {
// A script is a list of steps: "5" a packet with sequence 5 arrives on time (at 20 ms per
// sequence number), "5@130" arrives at 130 ms, "p" is one pull. Each pull writes the
// sequence it played, "L" for a lost turn ("L6" when packet 6 is there for the concealment)
// or "-" when there was nothing.
QString run(JitterBuffer &buffer, const QString &script) {
    QStringList out;
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"p") {
            const auto o = buffer.pull();
            switch (o.kind) {
            case JitterBuffer::Kind::Frame: out << QString::number(o.packet.sequence); break;
            case JitterBuffer::Kind::Lost:
                out << (o.next ? QStringLiteral("L%1").arg(o.next->sequence) : QStringLiteral("L"));
                break;
            case JitterBuffer::Kind::Empty: out << QStringLiteral("-"); break;
            }
            continue;
        }
        const auto parts = step.split(u'@');
        const uint16_t sequence = uint16_t(parts[0].toUInt());
        JitterBuffer::Packet packet;
        packet.sequence = sequence;
        packet.timestamp = uint32_t(sequence) * 160;
        packet.payload = {uint8_t(sequence & 0xFF)};
        const int64_t at = parts.size() > 1 ? parts[1].toLongLong() : int64_t(sequence) * 20;
        buffer.put(packet, at);
    }
    return out.join(u' ');
}
} // namespace

void TestJitterBuffer::playout_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("played");
    QTest::addColumn<QString>("counters"); // lost late duplicates overflows underruns resets

    QTest::newRow("in order") << "1 p 2 p 3 p" << "1 2 3" << "0 0 0 0 0 0";
    QTest::newRow("nothing yet") << "p p 1 p" << "- - 1" << "0 0 0 0 0 0";
    QTest::newRow("swapped pair") << "1 3 2 p p p" << "1 2 3" << "0 0 0 0 0 0";
    QTest::newRow("earlier packet before playout starts it earlier") << "3 2 1 p p p" << "1 2 3" << "0 0 0 0 0 0";
    QTest::newRow("lost with next at hand") << "1 p 3 p p" << "1 L3 3" << "1 0 0 0 0 0";
    QTest::newRow("burst of losses") << "1 p 5 p p p p" << "1 L L L5 5" << "3 0 0 0 0 0";
    QTest::newRow("late after its turn") << "1 p 3 p 2 p" << "1 L3 3" << "1 1 0 0 0 0";
    QTest::newRow("duplicate") << "1 1 p 2 2 p" << "1 2" << "0 0 2 0 0 0";
    QTest::newRow("duplicate of a played packet is late") << "1 p 1 2 p" << "1 2" << "0 1 0 0 0 0";
    QTest::newRow("runs dry then primes again") << "1 p p 2 p" << "1 - 2" << "0 0 0 0 1 0";
    QTest::newRow("sequence wraps") << "65534 p 65535 p 0 p 1 p" << "65534 65535 0 1" << "0 0 0 0 0 0";
    QTest::newRow("reordered across the wrap") << "65535 1 0 p p p" << "65535 0 1" << "0 0 0 0 0 0";
    QTest::newRow("new source far ahead") << "1 p 9000 p 9001 p" << "1 9000 9001" << "0 0 0 0 0 1";
    QTest::newRow("far behind is a restart too") << "500 p 100 p" << "500 100" << "0 0 0 0 0 1";
    QTest::newRow("full buffer drops the oldest")
        << "1 2 3 4 5 6 7 8 9 10 11 12 p p" << "3 4" << "0 0 0 2 0 0";
}

void TestJitterBuffer::playout() {
    QFETCH(QString, script);
    QFETCH(QString, played);
    QFETCH(QString, counters);
    JitterBuffer buffer(20, 8000, 200);
    QCOMPARE(run(buffer, script), played);
    const auto &c = buffer.counters();
    const QString seen = QStringLiteral("%1 %2 %3 %4 %5 %6")
                             .arg(c.lost).arg(c.late).arg(c.duplicates).arg(c.overflows).arg(c.underruns).arg(c.resets);
    QCOMPARE(seen, counters);
}

void TestJitterBuffer::targetFollowsJitter_data() {
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<int>("minTarget");
    QTest::addColumn<int>("maxTarget");
    QTest::addColumn<QString>("notYet"); // pulls while fewer than the target are in
    // Evenly spaced packets: one frame of depth, so the first packet plays at once.
    QTest::newRow("no jitter") << "1 2 3 4 5 6 7 8" << 1 << 1 << "";
    // Every other packet 40 ms late: the estimate tends to 40 ms, three times that is six
    // frames of 20 ms; after 19 steps it stands near 28 ms.
    QString jittery;
    for (int i = 1; i <= 20; ++i)
        jittery += QStringLiteral("%1@%2 ").arg(i).arg(i * 20 + (i % 2 ? 0 : 40));
    QTest::newRow("40 ms every other packet") << jittery.trimmed() << 4 << 7 << "-";
}

void TestJitterBuffer::targetFollowsJitter() {
    QFETCH(QString, arrivals);
    QFETCH(int, minTarget);
    QFETCH(int, maxTarget);
    QFETCH(QString, notYet);
    JitterBuffer buffer(20, 8000, 600);
    run(buffer, arrivals);
    QVERIFY2(buffer.targetFrames() >= minTarget && buffer.targetFrames() <= maxTarget,
             qPrintable(QString::number(buffer.targetFrames())));
    // Once deep enough, playout runs through every packet in order without a loss.
    const int count = int(arrivals.split(u' ').size());
    QString pulls, expected;
    for (int i = 1; i <= count; ++i) {
        pulls += QStringLiteral("p ");
        expected += QStringLiteral("%1 ").arg(i);
    }
    QCOMPARE(run(buffer, pulls), expected.trimmed());
    QCOMPARE(buffer.counters().lost, uint64_t(0));

    // The same arrivals, the last pulls checked: after the jitter is learned and playout ran
    // dry, fewer packets than the target do not start it again.
    if (!notYet.isEmpty()) {
        QCOMPARE(run(buffer, QStringLiteral("p")), QStringLiteral("-"));
        QCOMPARE(run(buffer, QStringLiteral("21@440 p")), notYet);
    }
}

void TestJitterBuffer::depthKeptInTime_data() {
    // Runs of packets, each "count x ms @ clock", played back to back with continuing
    // sequence numbers and timestamps; "late" puts every other packet that many ms late.
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("packetMs");  // what the buffer reads from the timestamps
    QTest::addColumn<int>("minTargetMs");
    QTest::addColumn<int>("maxTargetMs");
    // A peer that said nothing of its packet time: the timestamps tell it.
    QTest::newRow("10 ms packets, steady") << "40x10@8000" << 0 << 10 << 10 << 10;
    QTest::newRow("30 ms packets, steady") << "20x30@8000" << 0 << 30 << 30 << 30;
    QTest::newRow("40 ms Opus packets, steady") << "20x40@48000" << 0 << 40 << 40 << 40;
    // The same 40 ms of jitter asks for the same delay whatever the packet time: about 28 ms
    // of estimate after 20 packets, three times that rounded up to whole packets.
    QTest::newRow("20 ms packets, jitter") << "20x20@8000" << 40 << 20 << 80 << 140;
    QTest::newRow("10 ms packets, jitter") << "20x10@8000" << 40 << 10 << 80 << 140;
    QTest::newRow("30 ms packets, jitter") << "20x30@8000" << 40 << 30 << 90 << 150;
    // The peer changes codec (another one of our answer): the new clock's transit is a
    // new origin, not jitter; the depth stays at one packet.
    QTest::newRow("codec of another clock") << "20x20@8000 20x20@48000" << 0 << 20 << 20 << 20;
    // More jitter than the buffer holds: the depth stops at its maximum, in time.
    QTest::newRow("10 ms packets, jitter past the maximum") << "60x10@8000" << 400 << 10 << 200 << 200;
}

// Fault: the depth counted in packets of an assumed 20 ms (10 ms peers got half the delay they
// need and 30 ms ones more), and the transit of a new clock counted as jitter.
void TestJitterBuffer::depthKeptInTime() {
    QFETCH(QString, runs);
    QFETCH(int, lateMs);
    QFETCH(int, packetMs);
    QFETCH(int, minTargetMs);
    QFETCH(int, maxTargetMs);
    JitterBuffer buffer(20, 8000, 200);
    uint16_t sequence = 100;
    uint32_t timestamp = 40000; // a change of clock then moves the transit by seconds
    int64_t sentMs = 1000;
    int index = 0;
    for (const QString &run : runs.split(u' ')) {
        const auto count = run.section(u'x', 0, 0).toInt();
        const auto ms = run.section(u'x', 1).section(u'@', 0, 0).toInt();
        const auto clock = run.section(u'@', 1).toInt();
        for (int i = 0; i < count; ++i, ++index) {
            JitterBuffer::Packet packet;
            packet.sequence = sequence++;
            packet.timestamp = timestamp;
            packet.clockRate = clock;
            packet.payload = {uint8_t(index)};
            buffer.put(packet, sentMs + (index % 2 ? lateMs : 0));
            timestamp += uint32_t(clock / 1000 * ms);
            sentMs += ms;
        }
    }
    QCOMPARE(buffer.packetMs(), packetMs);
    QVERIFY2(buffer.targetMs() >= minTargetMs && buffer.targetMs() <= maxTargetMs,
             qPrintable(QString::number(buffer.targetMs())));
    QVERIFY(buffer.bufferedFrames() * buffer.packetMs() <= 200);
    // Whatever the depth, the packets play out in order, none lost.
    int played = 0;
    for (auto out = buffer.pull(); out.kind == JitterBuffer::Kind::Frame; out = buffer.pull())
        ++played;
    QVERIFY(played > 0);
    QCOMPARE(uint64_t(played), buffer.counters().played);
    QCOMPARE(buffer.counters().lost, uint64_t(0));
}

QTEST_GUILESS_MAIN(TestJitterBuffer)
#include "tst_JitterBuffer.moc"
