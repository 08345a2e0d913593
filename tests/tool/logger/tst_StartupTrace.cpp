#include "tool/logger/StartupTrace.h"

#include <QtTest>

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
    // once, and steps after it are dropped.
    void blockListsStepsInOrderOnce() {
        StartupTrace::start();
        QVERIFY(StartupTrace::enabled());
        StartupTrace::mark("first");
        StartupTrace::mark("second");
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
        QVERIFY(!block.contains("too early"));
        QVERIFY(!block.contains("late"));
    }
};

QTEST_GUILESS_MAIN(TestStartupTrace)
#include "tst_StartupTrace.moc"
