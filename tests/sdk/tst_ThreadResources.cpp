// A thread that used the SDK's libraries and gave back what they keep for it leaves nothing
// allocated, even when it ends only after the process has cleaned the libraries up, as a thread
// whose waiter went on before the thread's own end can (QThread::wait returns first). The leak
// checker at the program's exit judges: without the release, the thread's random generators
// and their state stay allocated and the program fails.
#include "sdk/ThreadResources.h"

#include <QtTest>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <semaphore>
#include <thread>

namespace {
// Made in the thread that ends, destroyed as it ends (before the library's own end-of-thread
// handler): holds that end until the test has cleaned the library up.
struct HeldEnd {
    std::binary_semaphore &reached;
    std::binary_semaphore &goOn;
    ~HeldEnd() {
        reached.release();
        goOn.acquire();
    }
};
} // namespace

class TestThreadResources : public QObject {
    Q_OBJECT

private slots:
    void threadEndingAfterTheLibraryCleanup() {
        std::binary_semaphore reached{0};
        std::binary_semaphore goOn{0};
        bool drew = false;
        std::thread worker([&] {
            thread_local HeldEnd held{reached, goOn};
            (void)held;
            unsigned char bytes[32];
            // The thread's own generators, as a TLS handshake or a key the engine makes.
            drew = RAND_bytes(bytes, sizeof bytes) == 1 && RAND_priv_bytes(bytes, sizeof bytes) == 1;
            tavrel::releaseThreadResources();
        });
        reached.acquire();
        // As the process's exit does while the thread is still on its way out.
        OPENSSL_cleanup();
        goOn.release();
        worker.join();
        QVERIFY(drew);
    }
};

QTEST_GUILESS_MAIN(TestThreadResources)

#include "tst_ThreadResources.moc"
