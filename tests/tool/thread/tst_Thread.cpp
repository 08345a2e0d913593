#include "app/App.h"
#include "tests/support/TestSupport.h"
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

    void eventLoopRestartsOnPositiveExitCode() {
        Thread thread;
        thread.start();
        QTRY_VERIFY(thread.getThreadId());
        thread.exit(1);
        QTest::qWait(50);
        QVERIFY(thread.isRunning());
        thread.exit(0);
        QVERIFY(thread.wait(5000));
    }
};

int main(int argc, char *argv[]) {
    int failures = 0;
    {
        TestThreadWithoutApp test;
        failures += QTest::qExec(&test, argc, argv);
    }
    App app(argc, argv);
    TestThread test;
    failures += QTest::qExec(&test, argc, argv);
    return failures;
}

#include "tst_Thread.moc"
