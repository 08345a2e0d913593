// A sound-server context ended the way Qt 6.4's audio engine ends it (from another thread, its
// threaded loop still running, without the loop's lock) is ended under that lock; one ended on its
// loop's own thread is ended there without the lock taken twice. Against the sound server the
// test harness runs.
#include <pulse/pulseaudio.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A threaded loop with a context on it, connected to the session's sound server.
struct Connection {
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    pa_context *context = nullptr;

    bool connect() {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "locked teardown test");
        pa_context_set_state_callback(
            context, [](pa_context *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); },
            loop);
        pa_threaded_mainloop_lock(loop);
        bool ready = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                     pa_threaded_mainloop_start(loop) >= 0;
        while (ready && pa_context_get_state(context) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                ready = false;
            else
                pa_threaded_mainloop_wait(loop);
        }
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_threaded_mainloop_unlock(loop);
        return ready;
    }

    ~Connection() {
        if (context)
            pa_context_unref(context);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }
};

// Whether another thread could take the loop's lock while the context ended: asked from the
// context's state callback, which the library calls inside the disconnect.
struct LockProbe {
    pa_threaded_mainloop *loop = nullptr;
    std::thread taker;
    std::atomic<bool> taken{false};
    bool asked = false;
    bool heldDuringTheEnd = false;

    void ask() {
        asked = true;
        taker = std::thread([this] {
            pa_threaded_mainloop_lock(loop);
            taken = true;
            pa_threaded_mainloop_unlock(loop);
        });
        // Unheld, the lock is the other thread's within microseconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!taken && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        heldDuringTheEnd = !taken;
    }
};

} // namespace

class TestPulseLockedTeardown : public QObject {
    Q_OBJECT

private slots:
    void endedFromAnotherThreadHoldsTheLoopsLock() {
        Connection connection;
        QVERIFY2(connection.connect(), "no sound server for the session");
        LockProbe probe;
        probe.loop = connection.loop;
        pa_context_set_state_callback(
            connection.context,
            [](pa_context *context, void *probe) {
                if (pa_context_get_state(context) == PA_CONTEXT_TERMINATED)
                    static_cast<LockProbe *>(probe)->ask();
            },
            &probe);
        // As the engine releases its context: no lock, the loop's thread running.
        pa_context_disconnect(connection.context);
        pa_context_unref(connection.context);
        connection.context = nullptr;
        if (probe.taker.joinable())
            probe.taker.join();
        QVERIFY(probe.asked);
        QVERIFY(probe.heldDuringTheEnd);
        QVERIFY(probe.taken);
    }

    void endedOnItsLoopsThreadTakesNoSecondLock() {
        Connection connection;
        QVERIFY2(connection.connect(), "no sound server for the session");
        struct Step {
            Connection *connection;
            bool ended = false;
            bool onLoopThread = false;
        } step{&connection};
        pa_threaded_mainloop_lock(connection.loop);
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(connection.loop);
        api->defer_new(
            api,
            [](pa_mainloop_api *api, pa_defer_event *event, void *raw) {
                auto *step = static_cast<Step *>(raw);
                api->defer_free(event);
                step->onLoopThread = pa_threaded_mainloop_in_thread(step->connection->loop);
                pa_context_disconnect(step->connection->context);
                pa_context_unref(step->connection->context);
                step->connection->context = nullptr;
                step->ended = true;
                pa_threaded_mainloop_signal(step->connection->loop, 0);
            },
            &step);
        while (!step.ended)
            pa_threaded_mainloop_wait(connection.loop);
        pa_threaded_mainloop_unlock(connection.loop);
        QVERIFY(step.onLoopThread);
        QVERIFY(!connection.context);
    }
};

QTEST_GUILESS_MAIN(TestPulseLockedTeardown)
#include "tst_PulseLockedTeardown.moc"
