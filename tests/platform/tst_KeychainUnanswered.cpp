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
