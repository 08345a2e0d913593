// The keychain secret store when the secret service never answers, in a program of its own: it
// ends the keychain thread, which the secret-service library's own state outlives.
#include "model/auth/KeychainThread.h"
#include "platform/KeychainSecretStore.h"
#include "tests/support/PrivateSessionBus.h"

#include <QSemaphore>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillet::platform;

class TestKeychainUnanswered : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    KeychainSecretStore m_store{u"RururarEzov.test"_s};

private slots:
    void initTestCase() { QVERIFY(m_bus.startWithKeyring()); }

    // Fault: an operation the secret service never answered never called back, so whoever
    // waited on it (a token read at start-up) waited for good. Past the store's time-out it ends
    // with an error, once; what the callback held goes with it, while the job keeps its own way
    // back until the service answers at last, and that late answer calls nothing again.
    void unansweredOperationEndsWithAnError() {
        KeychainSecretStore store(u"RururarEzov.test"_s, 300);
        QVERIFY(m_bus.pauseKeyring());
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> heldByCallback = held;
        QList<SecretResult> results;
        store.read(u"late"_s, [held, &results](SecretResult result) { results << result; });
        held.reset();
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
        QVERIFY(!results.first().ok);
        QVERIFY(!results.first().notFound);
        QCOMPARE(results.first().errorText, u"OS secret service did not answer"_s);
        QTRY_VERIFY(heldByCallback.expired());
        // The service answers again: the late job ends, and an operation after it is answered.
        QVERIFY(m_bus.resumeKeyring());
        bool written = false;
        store.write(u"after"_s, "x", [&written](SecretResult result) { written = result.ok; });
        QTRY_VERIFY_WITH_TIMEOUT(written, 30000);
        QCOMPARE(results.size(), 1);
    }

    // Fault: an operation the secret service never answers kept its context object and its
    // callback (with all it holds) for good. They go at the keychain thread's clean-up, the
    // application's end, for a job started and for one queued behind other work (started or
    // not by then); the callback is never called.
    void unansweredOperationsAreReleased() {
        QVERIFY(m_bus.pauseKeyring());
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> started = held;
        bool answered = false;
        m_store.read(u"never"_s, [held, &answered](SecretResult) { answered = true; });
        held = std::make_shared<int>(0);
        const std::weak_ptr<int> queued = held;
        // Queued behind a function that holds the keychain thread until the clean-up begins.
        QSemaphore hold;
        KeychainThread::post([&hold] { hold.acquire(); });
        m_store.write(u"never"_s, "x", [held, &answered](SecretResult) { answered = true; });
        held.reset();
        QTest::qWait(500);
        QVERIFY(!started.expired());
        QVERIFY(!queued.expired());
        hold.release();
        KeychainThread::cleanup();
        QVERIFY(started.expired());
        QVERIFY(queued.expired());
        QVERIFY(m_bus.resumeKeyring());
        QTest::qWait(500);
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnanswered)
#include "tst_KeychainUnanswered.moc"
