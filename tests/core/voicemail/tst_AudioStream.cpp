// The streamed voicemail audio and its device: sizes and flags as the download reports them,
// reads before, at and past the received bytes of running, complete and failed streams, a
// reader on another thread woken by new bytes and released by an abort, and the device's
// read-only, random-access face.
#include "core/voicemail/AudioStream.h"
#include "core/voicemail/AudioStreamDevice.h"

#include <QThread>
#include <QtTest>

using namespace Qt::StringLiterals;
using VoicemailInbox::AudioStream;
using VoicemailInbox::AudioStreamDevice;

class TestAudioStream : public QObject {
    Q_OBJECT

private slots:
    void beginKeepsWhatItIsTold_data() {
        QTest::addColumn<qint64>("told");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("reserved");
        // Any negative size is stored as -1, the mark for an unknown length, so -5 does not come
        // back as given.
        QTest::newRow("negative") << qint64(-5) << qint64(-1) << false;
        QTest::newRow("known") << qint64(4096) << qint64(4096) << true;
        // One byte past the limit, the announced size is still kept as the total; only the memory
        // for it is not set aside in advance.
        QTest::newRow("over the reserve limit") << AudioStream::ReserveLimit + 1 << AudioStream::ReserveLimit + 1 << false;
    }
    void beginKeepsWhatItIsTold() {
        QFETCH(qint64, told);
        QFETCH(qint64, total);
        QFETCH(bool, reserved);
        AudioStream stream;
        stream.begin(u"audio/wav"_s, told);
        QCOMPARE(stream.total(), total);
        QCOMPARE(stream.mime(), u"audio/wav"_s);
        // Nothing has been appended yet, so a capacity of 4096 or more can only come from the
        // reservation made in begin().
        QCOMPARE(stream.snapshot().capacity() >= 4096, reserved);
    }

    void appendAndFinish() {
        AudioStream stream;
        stream.begin(u"audio/mpeg"_s, 5000);
        stream.append(QByteArray());
        QCOMPARE(stream.received(), 0);
        stream.append(QByteArray(1000, 'a'));
        QVERIFY(!stream.ended());
        stream.finish(true);
        // The total is what arrived, whatever was announced.
        QCOMPARE(stream.total(), 1000);
        QVERIFY(stream.complete());
        // Bytes that come after the end are dropped, or the total fixed by finish() would no
        // longer match the data.
        stream.append("late");
        QCOMPARE(stream.received(), 1000);
        // The first finish() decides: a later one with the opposite result changes nothing. The
        // failing stream below checks the same the other way round, and without a begin().
        stream.finish(false);
        QVERIFY(stream.complete());
        QVERIFY(!stream.failed());

        AudioStream failing;
        failing.finish(false);
        failing.finish(true);
        QVERIFY(failing.failed());
        QVERIFY(!failing.complete());
        QVERIFY(failing.ended());
    }

    void readAt_data() {
        QTest::addColumn<int>("end"); // 0 running, 1 complete, 2 failed
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("result");
        QTest::newRow("length 0") << 0 << qint64(0) << qint64(0) << qint64(0);
        // A length of 0 is answered before the offset is looked at, so even -1 gives 0 and not an
        // error.
        QTest::newRow("length 0 at -1") << 0 << qint64(-1) << qint64(0) << qint64(0);
        QTest::newRow("offset -1") << 0 << qint64(-1) << qint64(10) << qint64(-1);
        QTest::newRow("inside") << 0 << qint64(2) << qint64(3) << qint64(3);
        // Ten bytes are there, so from offset 8 only 10 - 8 = 2 can be given, although 10 were
        // asked for.
        QTest::newRow("short at the tail") << 0 << qint64(8) << qint64(10) << qint64(2);
        // 0 has two meanings, no bytes yet or no more bytes. A caller has to ask the stream
        // whether it has ended to tell them apart.
        QTest::newRow("at the end, running") << 0 << qint64(10) << qint64(4) << qint64(0);
        QTest::newRow("at the end, complete") << 1 << qint64(10) << qint64(4) << qint64(0);
        // A failure shows only once the received bytes are used up; the next row still reads four
        // of them from the failed stream.
        QTest::newRow("at the end, failed") << 2 << qint64(10) << qint64(4) << qint64(-1);
        QTest::newRow("inside, failed") << 2 << qint64(0) << qint64(4) << qint64(4);
    }
    void readAt() {
        QFETCH(int, end);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        QFETCH(qint64, result);
        AudioStream stream;
        stream.append("0123456789");
        if (end)
            stream.finish(end == 1);
        char buffer[16] = {};
        // The false asks readAt() not to wait. In the row at the end of a running stream nothing
        // would ever wake the reader.
        QCOMPARE(stream.readAt(offset, buffer, length, false, nullptr), result);
        if (result > 0)
            QCOMPARE(QByteArray(buffer, int(result)), QByteArray("0123456789").mid(int(offset), int(result)));
    }

    // A reader waiting on another thread returns with the next block, and with -1 once its
    // device is aborted.
    void waitingReaderOnAnotherThread() {
        auto stream = std::make_shared<AudioStream>();
        stream->append("ab");
        // -2 is neither a byte count nor the error value -1, so it would show that the thread
        // never stored a result.
        qint64 got = -2;
        QByteArray read(8, '\0');
        std::unique_ptr<QThread> reader(QThread::create([&] { got = stream->readAt(2, read.data(), 8, true, nullptr); }));
        reader->start();
        // It does not matter which thread gets there first: a waiting reader is woken, a late one
        // finds the bytes. Either way 5 - 2 = 3 bytes are read.
        stream->append("cde");
        // The lambda writes got and read without a lock, so they may be looked at only after the
        // thread has ended.
        QVERIFY(reader->wait());
        QCOMPARE(got, 3);
        QCOMPARE(read.left(3), QByteArray("cde"));

        AudioStreamDevice device(stream);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Five bytes have arrived, so position 5 has nothing to give and the read has to wait.
        QVERIFY(device.seek(5));
        qint64 aborted = -2;
        char byte = 0;
        std::unique_ptr<QThread> blocked(QThread::create([&] { aborted = device.read(&byte, 1); }));
        blocked->start();
        // Gives the thread time to reach its wait. Should it be slower, the read starts after the
        // abort and must return -1 just the same.
        QTest::qWait(50);
        device.abort();
        QVERIFY(blocked->wait());
        QCOMPARE(aborted, -1);
        // The stream itself is still running; the abort alone puts the device at its end.
        QVERIFY(device.atEnd());
    }

    void deviceFace() {
        auto stream = std::make_shared<AudioStream>();
        stream->begin(u"audio/wav"_s, -1);
        stream->append("0123456789");
        AudioStreamDevice device(stream);
        QVERIFY(!device.open(QIODevice::ReadWrite));
        QVERIFY(!device.open(QIODevice::WriteOnly));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(!device.isSequential());
        // The test asked for ReadOnly, so the device adds this flag itself. It keeps QIODevice
        // from holding a read-ahead copy of its own.
        QVERIFY(device.openMode() & QIODevice::Unbuffered);
        // The announced length is unknown, so the size is what has arrived so far; it grows to
        // 1000 below.
        QCOMPARE(device.size(), 10);
        QCOMPARE(device.bytesAvailable(), 10);
        QVERIFY(!device.atEnd());
        // The GUI thread never waits: a read past the bytes of a running stream gives nothing.
        QVERIFY(device.seek(10));
        char buffer[4];
        QCOMPARE(device.read(buffer, 4), 0);
        // The position equals the size, but the stream is still running, so more may follow and
        // this is not the end.
        QVERIFY(!device.atEnd());
        QCOMPARE(device.write("x", 1), -1);
        stream->append(QByteArray(990, 'z'));
        stream->finish(true);
        QCOMPARE(device.size(), 1000);
        QVERIFY(device.seek(2));
        QCOMPARE(device.read(buffer, 4), 4);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("2345"));
        QVERIFY(device.seek(1000));
        // Again the position equals the size, and now the stream is finished, so the device
        // reports its end.
        QVERIFY(device.atEnd());
    }
};

QTEST_GUILESS_MAIN(TestAudioStream)
#include "tst_AudioStream.moc"
