#include "tool/memory/HeapTrim.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

// A search typed key by key asks for a trim at each answer, from the SDK thread or the
// application's: the heaps are trimmed once, on the application's thread, after the last ask.
class TestHeapTrim : public QObject {
    Q_OBJECT

private slots:
    void asksEndInOneTrimAfterTheLast() {
        const int before = HeapTrim::trimsDone();
        // From a thread with no event loop of its own: served on the application's.
        std::unique_ptr<QThread> other(QThread::create([] {
            for (int i = 0; i < 3; ++i) {
                HeapTrim::request();
                QThread::msleep(100);
            }
        }));
        other->start();
        QVERIFY(other->wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(HeapTrim::trimsDone(), before + 1, 30000);
        QTest::qWait(int(HeapTrim::QuietTime.count()) + 500);
        QCOMPARE(HeapTrim::trimsDone(), before + 1);

        // From the application's thread, the last ask putting the trim off.
        HeapTrim::request();
        QTest::qWait(100);
        HeapTrim::request();
        QElapsedTimer sinceLastAsk;
        sinceLastAsk.start();
        QCOMPARE(HeapTrim::trimsDone(), before + 1);
        QTRY_COMPARE_WITH_TIMEOUT(HeapTrim::trimsDone(), before + 2, 30000);
        // A coarse timer may fire up to a twentieth early.
        QVERIFY2(sinceLastAsk.elapsed() >= HeapTrim::QuietTime.count() * 9 / 10,
                 qPrintable(u"trimmed %1 ms after the last ask"_qs.arg(sinceLastAsk.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_HeapTrim.moc"
