// The keychain thread and the blocking wait: completion before and after the wait starts, the
// time-out with a late completion, re-entrant delivery of the caller's events, calls from the
// keychain thread itself and a fresh thread after cleanup.
#include "model/auth/KeychainThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace Qt::StringLiterals;

// The tests go through runBlocking(), which hands the job a done callback and returns true once it
// is called, or false when the given milliseconds run out. The thread is static state that
// outlives a single test, so a test must leave it usable for the next. The large limits are upper
// bounds, not delays.
class TestKeychainThread : public QObject {
    Q_OBJECT
private slots:
    void jobRunsOnTheKeychainThread();
    void completionBeforeTheWaitReturnsAtOnce();
    void asynchronousCompletionIsAwaited();
    void silentJobTimesOutAndLateCompletionIsHarmless();
    void callerEventsAreDeliveredWhileWaiting();
    void callFromTheKeychainThreadRunsDirectly();
    void cleanupThenFreshThread();
};

void TestKeychainThread::jobRunsOnTheKeychainThread() {
    QString name;
    QThread *thread = nullptr;
    // The locals are written before done(), and the caller reads them only after the wait has
    // returned, so they need no lock.
    QVERIFY(KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            name = QThread::currentThread()->objectName();
            thread = QThread::currentThread();
            done();
        },
        10000));
    QCOMPARE(name, u"quillet-keychain"_s);
    QVERIFY(thread != QThread::currentThread());
}

void TestKeychainThread::completionBeforeTheWaitReturnsAtOnce() {
    // Done is called twice: the second call must change nothing.
    QVERIFY(KeychainThread::runBlocking(
        [](const std::function<void()> &done) {
            done();
            done();
        },
        10000));
}

void TestKeychainThread::asynchronousCompletionIsAwaited() {
    std::atomic<bool> finished{false};
    QVERIFY(KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            // Completes from a later event of the keychain thread, like a keychain job.
            QTimer::singleShot(20, [&finished, done] {
                // Set before done(), otherwise the caller could wake up and still read false.
                finished = true;
                done();
            });
        },
        10000));
    QVERIFY(finished);
}

void TestKeychainThread::silentJobTimesOutAndLateCompletionIsHarmless() {
    // Held by a shared pointer and guarded by the mutex, because after the time-out the keychain
    // thread and the test thread no longer wait for each other.
    auto late = std::make_shared<std::function<void()>>();
    QMutex mutex;
    QVERIFY(!KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            QMutexLocker lock(&mutex);
            *late = done;
        },
        50));
    std::function<void()> done;
    {
        QMutexLocker lock(&mutex);
        // Copied under the lock and called after it, so the late completion runs on the test
        // thread without holding the mutex.
        done = *late;
    }
    QVERIFY(done);
    done(); // the waiting loop is gone: nothing to quit, nothing to crash
    QCoreApplication::processEvents();
    // A timed-out job must not block the thread: the next one still completes.
    QVERIFY(KeychainThread::runBlocking([](const std::function<void()> &next) { next(); }, 10000));
}

void TestKeychainThread::callerEventsAreDeliveredWhileWaiting() {
    bool delivered = false;
    // This event waits in the caller's queue and can fire only if runBlocking() runs an event loop
    // here. The job completes after 100 ms, which leaves time for it.
    QTimer::singleShot(0, this, [&delivered] { delivered = true; });
    QVERIFY(KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            QTimer::singleShot(100, [&, done] { done(); });
        },
        10000));
    QVERIFY(delivered);
}

void TestKeychainThread::callFromTheKeychainThreadRunsDirectly() {
    std::atomic<bool> innerResult{false};
    std::atomic<bool> sameThread{false};
    QVERIFY(KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            QThread *outer = QThread::currentThread();
            // Queued to its own thread, the inner job could not start while the outer one blocks;
            // it therefore has to run in place.
            innerResult = KeychainThread::runBlocking(
                [&, outer](const std::function<void()> &innerDone) {
                    sameThread = QThread::currentThread() == outer;
                    innerDone();
                },
                10000);
            // Called whatever the inner result was, so a failure shows in the check of innerResult
            // and not as an outer time-out. The outer limit of 20000 ms exceeds the inner 10000 ms
            // for the same reason.
            done();
        },
        20000));
    QVERIFY(innerResult);
    QVERIFY(sameThread);
}

void TestKeychainThread::cleanupThenFreshThread() {
    // Makes sure a thread exists, so the test does not depend on others having run before it.
    QVERIFY(KeychainThread::runBlocking([](const std::function<void()> &done) { done(); }, 10000));
    QVERIFY(KeychainThread::state().thread);
    KeychainThread::cleanup();
    QVERIFY(!KeychainThread::state().thread);
    QVERIFY(!KeychainThread::state().cleanupRegistered);
    QString name;
    QVERIFY(KeychainThread::runBlocking(
        [&](const std::function<void()> &done) {
            name = QThread::currentThread()->objectName();
            done();
        },
        10000));
    QCOMPARE(name, u"quillet-keychain"_s);
    QVERIFY(KeychainThread::state().thread);
    // The cleanup has to be registered anew for the second thread, as cleanup() cleared the flag
    // along with the thread.
    QVERIFY(KeychainThread::state().cleanupRegistered);
}

QTEST_GUILESS_MAIN(TestKeychainThread)
#include "tst_KeychainThread.moc"
