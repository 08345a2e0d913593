#include "tool/logger/StartupTrace.h"

#include <QtTest>

#include <thread>
#include <time.h>

using namespace Qt::StringLiterals;

// The start-up timing that developers switch on with RURURAREZOV_STARTUP_TRACE=1. The switch is
// read once per process, by start(); this test process switches it on.
class TestStartupTrace : public QObject {
    Q_OBJECT
private slots:
    // Before start() nothing is recorded and nothing is written, whatever the switch says: the
    // static objects that log before main must not fill or print a trace.
    void silentBeforeStart() {
        qputenv("RURURAREZOV_STARTUP_TRACE", "1");
        QVERIFY(!StartupTrace::enabled());
        StartupTrace::mark("too early");
        QVERIFY(StartupTrace::finish("too early as well").isEmpty());
    }

    // The block lists every step once, in order, with times that never go back; it is written
    // once, and steps after it are dropped. A step of the thread that started the trace gives
    // what that thread used since its step before: the processor time it worked and the times it
    // waited; a step of another thread gives neither.
    void blockListsStepsInOrderOnce() {
        StartupTrace::start();
        QVERIFY(StartupTrace::enabled());
        // 20 ms of this thread's processor time.
        const auto processorMs = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        };
        for (const double from = processorMs(); processorMs() - from < 20;) {
        }
        StartupTrace::mark("first");
        std::thread([] { StartupTrace::mark("second"); }).join();
        QThread::msleep(20);
        const QByteArray block = StartupTrace::finish("first frame");
        QVERIFY(!StartupTrace::enabled());
        StartupTrace::mark("late");
        QVERIFY(StartupTrace::finish("again").isEmpty());

        const QList<QByteArray> lines = block.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QList<QByteArray> names = {"first", "second", "first frame"};
        double previous = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            QVERIFY2(lines[i].startsWith("startup: "), lines[i].constData());
            QVERIFY2(lines[i].endsWith(") " + names[i]), lines[i].constData());
            QCOMPARE(fields.value(2), QByteArray("ms"));
            bool ok = false;
            const double at = fields.value(1).toDouble(&ok);
            QVERIFY(ok);
            QVERIFY(at >= previous);
            previous = at;
        }
        // "(+21.3, main thread 20.1 ms processor, 1 waits)"
        const QRegularExpression mainThread(uR"(\(\+[0-9.]+, main thread ([0-9.]+) ms processor, ([0-9]+) waits\) )"_s);
        const QRegularExpressionMatch worked = mainThread.match(QString::fromUtf8(lines[0]));
        QVERIFY2(worked.hasMatch(), lines[0].constData());
        QVERIFY2(worked.captured(1).toDouble() >= 19.9, lines[0].constData());
        QVERIFY2(!lines[1].contains("main thread"), lines[1].constData());
        // The sleep, and the wait for the other thread, since the first step.
        const QRegularExpressionMatch waited = mainThread.match(QString::fromUtf8(lines[2]));
        QVERIFY2(waited.hasMatch(), lines[2].constData());
        QVERIFY2(waited.captured(2).toInt() >= 1, lines[2].constData());
        QVERIFY(!block.contains("too early"));
        QVERIFY(!block.contains("late"));
    }
};

QTEST_GUILESS_MAIN(TestStartupTrace)
#include "tst_StartupTrace.moc"
