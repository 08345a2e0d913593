#include "Thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <clocale>

std::atomic<QThread *> Thread::s_tavrelThread{nullptr};
std::atomic<bool> Thread::s_applicationRegistered{false};

Thread::Thread(QObject *parent) : QThread(parent) {
}

Thread::~Thread() {
    // The context object belongs to the SDK thread. Once that thread has ended nothing serves
    // a deferred deletion any more and nothing else can touch the context: it is deleted here.
    // A thread still running (never the case for the application's) may only be asked.
    QObject *context = m_threadContext.exchange(nullptr);
    if (!context)
        return;
    if (isRunning())
        context->deleteLater();
    else
        delete context;
}

QObject *Thread::getThreadId() const {
    return m_threadContext.load();
}

bool Thread::waitForThreadId(int ms) const {
    std::unique_lock lock(m_contextMutex);
    return m_contextReady.wait_for(lock, std::chrono::milliseconds(ms), [this] { return getThreadId() != nullptr; });
}

void Thread::run() {
    qInfo() << "Thread is running";
    {
        // Set under the lock, so that a waiter cannot miss the wake-up between its check and
        // its wait.
        std::lock_guard lock(m_contextMutex);
        m_threadContext.exchange(new QObject(), std::memory_order_seq_cst);
    }
    m_contextReady.notify_all();
    setlocale(LC_CTYPE, ".UTF8");
    // A positive exit code restarts the event loop; exit(0) or a negative code ends the thread.
    while (exec() > 0) {
    }
}

void Thread::registerApplication(QThread *sdkThread) {
    s_tavrelThread.store(sdkThread);
    s_applicationRegistered.store(true);
}

void Thread::unregisterApplication() {
    s_applicationRegistered.store(false);
    s_tavrelThread.store(nullptr);
}

QThread *Thread::getTavrelThread() {
    return s_tavrelThread.load();
}

QThread *Thread::getApplicationThread() {
    if (!s_applicationRegistered.load())
        return nullptr;
    QCoreApplication *application = QCoreApplication::instance();
    return application ? application->thread() : nullptr;
}

bool Thread::isInTavrelThread() {
    QThread *sdkThread = s_tavrelThread.load();
    return sdkThread && QThread::currentThread() == sdkThread;
}

void Thread::deleteInOwnThread(QObject *object) {
    if (!object)
        return;
    // An object of a thread that has ended (an SDK-thread object released on the GUI side
    // after the core stopped) would wait for its deferred deletion forever. The thread touches
    // nothing of it now, so it goes at once, here. Once that thread's QThread is deleted too, the
    // object has no thread at all. Not once the application object is gone (process-wide
    // objects released at exit): Qt and the logging the destructors reach are being torn down
    // then, and the process frees everything anyway.
    QThread *thread = object->thread();
    const bool threadEnded =
        !thread || (thread != QThread::currentThread() && thread->isFinished() && thread->wait(QDeadlineTimer(0)));
    if (threadEnded && QCoreApplication::instance()) {
        delete object;
        return;
    }
    object->deleteLater();
}

bool Thread::mustBeInTavrelThread(const QString &context) {
    if (!s_applicationRegistered.load())
        return true;
    if (isInTavrelThread())
        return true;
    qCritical().noquote() << "[Thread] Not processing in core thread from " << context;
    return false;
}

bool Thread::mustBeInMainThread(const QString &context) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return true;
    if (QThread::currentThread() == application->thread())
        return true;
    qCritical().noquote() << "[Thread] Not processing in Main thread from " << context;
    return false;
}
