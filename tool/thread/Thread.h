// The SDK thread, in which the SDK core and every model live, and the thread checks.
#pragma once

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class Thread : public QThread {
public:
    explicit Thread(QObject *parent = nullptr);
    ~Thread() override;

    // The object that lives in this thread once run() has started; null before.
    // Jobs that must run in the SDK thread are invoked on it.
    QObject *getThreadId() const;
    // Blocks the calling thread for at most `ms` milliseconds, less when the context object
    // appears; true when it exists. Any thread other than this one.
    bool waitForThreadId(int ms) const;

    // The application object registers itself with its SDK thread when it creates the thread,
    // again with null once it has deleted it, and unregisters when it ends. Any thread.
    static void registerApplication(QThread *sdkThread);
    static void unregisterApplication();
    // The registered SDK thread; null without one.
    static QThread *getTavrelThread();
    // The GUI thread while an application object is registered, else null: cores made in
    // another thread move there only when an application runs them.
    static QThread *getApplicationThread();

    static bool isInTavrelThread();
    // The deleter of shared objects that may be released in another thread than their own:
    // deleteLater, or at once when the object's thread has ended (no event loop would ever
    // serve a deferred deletion there) while the application object still exists. Any thread.
    static void deleteInOwnThread(QObject *object);
    // Both checks only log (critical) when called from the wrong thread; callers go on. Without
    // a registered application object the SDK-thread check passes.
    static bool mustBeInTavrelThread(const QString &context);
    static bool mustBeInMainThread(const QString &context);

protected:
    void run() override;

private:
    std::atomic<QObject *> m_threadContext{nullptr};
    // Wakes a waitForThreadId() as soon as run() has made the context object.
    mutable std::mutex m_contextMutex;
    mutable std::condition_variable m_contextReady;
    static std::atomic<QThread *> s_tavrelThread;
    static std::atomic<bool> s_applicationRegistered;
};
