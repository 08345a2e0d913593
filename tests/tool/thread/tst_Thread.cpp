#include "app/App.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProgramFolders.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Thread.h"

#include <QtTest>

namespace {
class Named : public AbstractObject {
    DECLARE_ABSTRACT_OBJECT
};
DEFINE_ABSTRACT_OBJECT(Named)

template <typename F>
auto runInOtherThread(F &&f) {
    decltype(f()) result{};
    std::unique_ptr<QThread> thread(QThread::create([&] { result = f(); }));
    thread->start();
    thread->wait();
    return result;
}
} // namespace

// Checks that hold before any Qt application instance exists.
class TestThreadWithoutApp : public QObject {
    Q_OBJECT
private slots:
    void checksPassSilentlyWithoutApplication() {
        LogCapture logs;
        QVERIFY(Thread::mustBeInTavrelThread(u"ctx"_qs));
        QVERIFY(!Thread::isInTavrelThread());
        QVERIFY(Thread::mustBeInMainThread(u"ctx"_qs));
        QVERIFY(runInOtherThread([] { return Thread::mustBeInMainThread(u"ctx"_qs); }));
        QVERIFY(logs.lines().isEmpty());
        // Without an application nothing moves cores to a GUI thread.
        QCOMPARE(Thread::getApplicationThread(), nullptr);
    }

    void logPrefixCarriesClassName() {
        Named named;
        QCOMPARE(named.log(), u"[Named]: %1"_qs);
        QCOMPARE(named.log().arg(u"x"_qs), u"[Named]: x"_qs);
    }
};

class TestThread : public QObject {
    Q_OBJECT
private slots:
    void contextIsNullUntilRunStarts() {
        Thread thread;
        QCOMPARE(thread.getThreadId(), nullptr);
    }

    // The start-up waits on this between its checks: a wait must neither report a context that
    // is not there (before the start) nor miss the one run() makes (the generous limit is only
    // the fallback; the wait returns when the context appears).
    void waitForThreadIdSeesTheContextRunMakes() {
        Thread thread;
        QVERIFY(!thread.waitForThreadId(0));
        QVERIFY(!thread.waitForThreadId(20));
        QCOMPARE(thread.getThreadId(), nullptr);
        thread.start();
        QVERIFY(thread.waitForThreadId(60000));
        QVERIFY(thread.getThreadId());
        QCOMPARE(thread.getThreadId()->thread(), &thread);
        // Once there, it stays there: a later wait answers at once.
        QVERIFY(thread.waitForThreadId(0));
        thread.exit(0);
        QVERIFY(thread.wait(60000));
    }

    void checksInsideAndOutsideTheSdkThread() {
        App *app = App::getInstance();
        QVERIFY(app);
        app->init();
        Thread *sdk = App::getTavrelThread();
        QVERIFY(sdk && sdk->isRunning());
        QVERIFY(sdk->getThreadId());
        QCOMPARE(sdk->getThreadId()->thread(), sdk);

        LogCapture logs;
        bool inside = false;
        bool mainCheck = true;
        app->postModelSync([&] {
            inside = Thread::mustBeInTavrelThread(u"job"_qs);
            mainCheck = Thread::mustBeInMainThread(u"ctx-main"_qs);
        });
        QVERIFY(inside);
        QVERIFY(!mainCheck);
        QCOMPARE(logs.count(QtCriticalMsg, u"[Thread] Not processing in Main thread from  ctx-main"_qs), 1);

        QVERIFY(!Thread::mustBeInTavrelThread(u"ctx-gui"_qs));
        QCOMPARE(logs.count(QtCriticalMsg, u"[Thread] Not processing in core thread from  ctx-gui"_qs), 1);
        QVERIFY(Thread::mustBeInMainThread(u"gui"_qs));
    }

    // The context object of a thread that has ended goes with the thread object: no loop is
    // left to serve a deferred deletion of it.
    void contextGoesWithTheEndedThread() {
        QPointer<QObject> context;
        {
            Thread thread;
            thread.start();
            QTRY_VERIFY(thread.getThreadId());
            context = thread.getThreadId();
            QMetaObject::invokeMethod(thread.getThreadId(), [] {}, Qt::BlockingQueuedConnection);
            thread.exit(0);
            QVERIFY(thread.wait(5000));
            QVERIFY(context);
        }
        QVERIFY(context.isNull());
    }

    void eventLoopRestartsOnPositiveExitCode() {
        Thread thread;
        thread.start();
        QTRY_VERIFY(thread.getThreadId());
        // An exit() that lands before the event loop has entered exec() ends the loop with -1
        // (a Qt race): wait until the loop serves a job, as the application only exits then.
        QMetaObject::invokeMethod(thread.getThreadId(), [] {}, Qt::BlockingQueuedConnection);
        thread.exit(1);
        QTest::qWait(50);
        QVERIFY(thread.isRunning());
        thread.exit(0);
        QVERIFY(thread.wait(5000));
    }

    void exitCodeEndsOrRestartsTheLoop_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("zero ends") << 0 << false;
        QTest::newRow("negative ends") << -1 << false;
        QTest::newRow("one restarts") << 1 << true;
        QTest::newRow("other positive restarts") << 7 << true;
    }

    void exitCodeEndsOrRestartsTheLoop() {
        QFETCH(int, code);
        QFETCH(bool, restarts);
        Thread thread;
        thread.start();
        QTRY_VERIFY(thread.getThreadId());
        std::atomic_bool exited{false};
        std::atomic_bool served{false};
        // Exiting from inside the thread: the current loop ends as soon as this job returns,
        // so a job posted afterwards can only be served by a restarted loop.
        QMetaObject::invokeMethod(
            thread.getThreadId(),
            [code, &exited] {
                QThread::currentThread()->exit(code);
                exited = true;
            },
            Qt::QueuedConnection);
        QTRY_VERIFY(exited);
        // A loop that ends takes the thread with it: the next job is posted once it has gone,
        // not while Qt tears the thread's event dispatcher down.
        if (!restarts)
            QVERIFY(thread.wait(5000));
        QMetaObject::invokeMethod(thread.getThreadId(), [&served] { served = true; }, Qt::QueuedConnection);
        if (restarts) {
            QTRY_VERIFY(served);
            QVERIFY(thread.isRunning());
            thread.exit(0);
        }
        QVERIFY(thread.wait(5000));
        QCOMPARE(served.load(), restarts);
    }

    void mainCheckFailsInAnyOtherThread() {
        LogCapture logs;
        QVERIFY(!runInOtherThread([] { return Thread::mustBeInMainThread(u"ctx-plain"_qs); }));
        QCOMPARE(logs.count(QtCriticalMsg, u"[Thread] Not processing in Main thread from  ctx-plain"_qs), 1);
    }

    // Cores made in another thread move to the GUI thread only while an application is
    // registered: the answer is the GUI thread from any thread, and null once it unregisters.
    void applicationThreadOnlyWhileRegistered() {
        QThread *gui = QThread::currentThread();
        QCOMPARE(Thread::getApplicationThread(), gui);
        QCOMPARE(runInOtherThread([] { return Thread::getApplicationThread(); }), gui);
        Thread::unregisterApplication();
        QCOMPARE(Thread::getApplicationThread(), nullptr);
        Thread::registerApplication(App::getTavrelThread());
        QCOMPARE(Thread::getApplicationThread(), gui);
    }

    void onlyTheSdkThreadIsTheSdkThread() {
        App *app = App::getInstance();
        app->init();
        QVERIFY(!Thread::isInTavrelThread());
        QVERIFY(!runInOtherThread([] { return Thread::isInTavrelThread(); }));
        // A second Thread object is not the application's SDK thread.
        Thread other;
        other.start();
        QTRY_VERIFY(other.getThreadId());
        std::atomic_int inOther{-1};
        QMetaObject::invokeMethod(other.getThreadId(), [&inOther] { inOther = Thread::isInTavrelThread(); });
        QTRY_COMPARE(inOther.load(), 0);
        other.exit(0);
        QVERIFY(other.wait(5000));
        bool inSdk = false;
        app->postModelSync([&inSdk] { inSdk = Thread::isInTavrelThread(); });
        QVERIFY(inSdk);
    }
};

// Checks once the application object holds no SDK thread any more.
class TestThreadAfterClean : public QObject {
    Q_OBJECT
private slots:
    void sdkCheckFailsWithoutSdkThread() {
        App *app = App::getInstance();
        QVERIFY(app);
        app->clean();
        QCOMPARE(App::getTavrelThread(), nullptr);
        LogCapture logs;
        QVERIFY(!Thread::isInTavrelThread());
        QVERIFY(!Thread::mustBeInTavrelThread(u"ctx-gone"_qs));
        QVERIFY(!runInOtherThread([] { return Thread::mustBeInTavrelThread(u"ctx-gone"_qs); }));
        QCOMPARE(logs.count(QtCriticalMsg, u"[Thread] Not processing in core thread from  ctx-gone"_qs), 2);
        // Cleaning twice is harmless.
        app->clean();
    }
};

int main(int argc, char *argv[]) {
    ProgramFolders folders;
    if (!folders.make())
        return 1;
    int failures = 0;
    {
        TestThreadWithoutApp test;
        failures += QTest::qExec(&test, argc, argv);
    }
    App app(argc, argv);
    {
        TestThread test;
        failures += QTest::qExec(&test, argc, argv);
    }
    TestThreadAfterClean afterClean;
    failures += QTest::qExec(&afterClean, argc, argv);
    return failures;
}

#include "tst_Thread.moc"
