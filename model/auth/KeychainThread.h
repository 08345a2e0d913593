// The one process-wide thread on which every keychain job runs, and the blocking wait for a
// job's completion; callable from any thread that runs a Qt event loop.
#pragma once

#include <QMutex>
#include <functional>

class QThread;
class QObject;

class KeychainThread {
public:
    // A job starts asynchronous work on the keychain thread and calls the completion function
    // (from any thread) when it has finished. Later calls of it do nothing.
    using Job = std::function<void(const std::function<void()> &done)>;

    struct State {
        QMutex mutex; // guards the three fields below; never held with a wait's mutex
        QThread *thread = nullptr; // object name "quillet-keychain"; null until first use
        QObject *worker = nullptr; // lives in thread; queued calls to it run there
        bool cleanupRegistered = false;
    };

    // Runs job on the keychain thread (directly when the caller is that thread) and waits for
    // its completion in a local event loop, so the caller's own events keep being delivered
    // (re-entrancy is the caller's concern). True when the job completed within timeoutMs;
    // a late job is not cancelled and its completion then changes nothing for this caller.
    static bool runBlocking(const Job &job, int timeoutMs);
    // Queues function to the keychain thread, starting the thread when needed.
    static void post(std::function<void()> function);
    // The worker object, for a function that post runs, while it runs: a parent whose deletion
    // at clean-up takes the keychain thread's waiting objects with it. Null anywhere else.
    static QObject *currentWorker();
    // Stops the thread (application post routine). A thread that does not stop within 5 s is
    // left running with its objects; the next post starts a fresh one.
    static void cleanup();
    // Made on first use, never freed: late jobs may still reach it at shutdown.
    static State &state();
};
