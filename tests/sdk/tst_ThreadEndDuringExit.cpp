// A thread still on its way out while the program exits gives back what OpenSSL kept for it once
// the library's clean-up is kept through the exit, as a test's last access manager leaves Qt's
// network thread ending then. The leak checker at the program's end judges: with the library's
// own exit handler in force, the thread's random generators and their state stay allocated and
// the program fails.
#include "sdk/ThreadResources.h"

#include <QtTest>

#include <openssl/rand.h>

#include <atomic>
#include <cstdlib>
#include <semaphore>
#include <thread>

namespace {
std::binary_semaphore s_endReached{0};
std::binary_semaphore s_goOn{0};
std::thread s_worker;

// Made in the thread, destroyed as it ends (before the library's end-of-thread handler): holds
// that end until the program's exit.
struct HeldEnd {
    ~HeldEnd() {
        s_endReached.release();
        s_goOn.acquire();
    }
};

void letTheWorkerEnd() {
    if (!s_worker.joinable())
        return;
    s_goOn.release();
    s_worker.join();
}

// Registered before any use of the library: exit handlers run in the reverse order, so this one
// runs after the library's own would, as a late thread's end does.
[[maybe_unused]] const bool s_letGoAtExit = [] { return std::atexit(letTheWorkerEnd) == 0; }();
} // namespace

class TestThreadEndDuringExit : public QObject {
    Q_OBJECT

private slots:
    void threadEndingAsTheProgramExits() {
        tavrel::keepThreadCleanupThroughExit();
        std::atomic<bool> drew = false;
        s_worker = std::thread([&drew] {
            thread_local HeldEnd held;
            (void)held;
            unsigned char bytes[32];
            // The thread's own generators, as a TLS handshake makes them.
            drew = RAND_bytes(bytes, sizeof bytes) == 1 && RAND_priv_bytes(bytes, sizeof bytes) == 1;
        });
        s_endReached.acquire();
        QVERIFY(drew);
    }
};

QTEST_GUILESS_MAIN(TestThreadEndDuringExit)

#include "tst_ThreadEndDuringExit.moc"
