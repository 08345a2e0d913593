#include "KeychainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr unsigned long kStopWaitMs = 5000;

// Shared by the caller and the completion function, so a late completion touches live memory.
struct Wait {
    QMutex mutex; // guards done and loop
    bool done = false;
    QEventLoop *loop = nullptr; // the caller's loop while it waits
};
// The worker whose posted function runs on this thread now; null elsewhere.
thread_local QObject *t_runningWorker = nullptr;
} // namespace

KeychainThread::State &KeychainThread::state() {
    static State *s = new State();
    return *s;
}

void KeychainThread::post(std::function<void()> function) {
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.thread) {
        s.thread = new QThread();
        s.thread->setObjectName(u"quillet-keychain"_s);
        s.worker = new QObject();
        s.worker->moveToThread(s.thread);
        s.thread->start(QThread::InheritPriority);
        if (!s.cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(&KeychainThread::cleanup);
            s.cleanupRegistered = true;
        }
    }
    // The worker is named for the function while it runs, not looked up in the state, which the
    // clean-up may have cleared by then.
    QMetaObject::invokeMethod(s.worker, [worker = s.worker, function = std::move(function)] {
        QObject *const outer = t_runningWorker;
        t_runningWorker = worker;
        function();
        t_runningWorker = outer;
    }, Qt::QueuedConnection);
}

QObject *KeychainThread::currentWorker() {
    return t_runningWorker;
}

bool KeychainThread::runBlocking(const Job &job, int timeoutMs) {
    auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    {
        QMutexLocker lock(&wait->mutex);
        wait->loop = &loop;
    }
    const std::function<void()> done = [wait]() {
        QMutexLocker lock(&wait->mutex);
        if (wait->done)
            return;
        wait->done = true;
        if (wait->loop)
            QMetaObject::invokeMethod(wait->loop, &QEventLoop::quit, Qt::QueuedConnection);
    };

    State &s = state();
    bool onKeychainThread;
    {
        QMutexLocker lock(&s.mutex);
        onKeychainThread = s.thread && QThread::currentThread() == s.thread;
    }
    if (onKeychainThread)
        job(done);
    else
        post([job, done]() { job(done); });

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    bool finished;
    {
        QMutexLocker lock(&wait->mutex);
        finished = wait->done;
    }
    if (!finished)
        loop.exec(QEventLoop::AllEvents);
    QMutexLocker lock(&wait->mutex);
    wait->loop = nullptr;
    return wait->done;
}

void KeychainThread::cleanup() {
    State &s = state();
    QThread *thread;
    QObject *worker;
    {
        QMutexLocker lock(&s.mutex);
        thread = s.thread;
        worker = s.worker;
        s.thread = nullptr;
        s.worker = nullptr;
    }
    if (thread) {
        thread->quit();
        if (thread->wait(kStopWaitMs)) {
            delete worker;
            delete thread;
        }
    }
    QMutexLocker lock(&s.mutex);
    s.cleanupRegistered = false;
}
