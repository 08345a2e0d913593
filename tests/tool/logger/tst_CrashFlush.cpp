#include "tool/logger/CrashFlush.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

void count(void *context) noexcept {
    static_cast<std::atomic<int> *>(context)->fetch_add(1);
}

} // namespace

class TestCrashFlush : public QObject {
    Q_OBJECT

private slots:
    // The crash path reaches every writer registered, and a writer gone is never reached:
    // its memory may already be freed.
    void runReachesEachWriterUntilRemoved() {
        std::atomic<int> first{0};
        std::atomic<int> second{0};
        QVERIFY(CrashFlush::add(&count, &first));
        QVERIFY(CrashFlush::add(&count, &second));
        CrashFlush::run();
        QCOMPARE(first.load(), 1);
        QCOMPARE(second.load(), 1);

        CrashFlush::remove(&first);
        CrashFlush::run();
        QCOMPARE(first.load(), 1);
        QCOMPARE(second.load(), 2);
        CrashFlush::remove(&second);
        CrashFlush::run();
        QCOMPARE(second.load(), 2);
    }

    // Writers come and go in one thread while the crash path runs in another: each run
    // reaches only writers still registered (the sanitizers see any use after removal).
    void removalWhileRunning() {
        std::atomic<bool> stop{false};
        std::thread crashing([&stop] {
            while (!stop.load())
                CrashFlush::run();
        });
        for (int i = 0; i < 2000; ++i) {
            auto writer = std::make_unique<std::atomic<int>>(0);
            QVERIFY(CrashFlush::add(&count, writer.get()));
            CrashFlush::remove(writer.get());
        }
        stop.store(true);
        crashing.join();
    }
};

QTEST_GUILESS_MAIN(TestCrashFlush)
#include "tst_CrashFlush.moc"
