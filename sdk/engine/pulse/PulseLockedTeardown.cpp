// A sound-server context ended from outside its threaded loop is ended under the loop's lock.
//
// Qt 6.4's audio engine (the one behind its media devices, audio sinks and sources, and so the
// voicemail player) ends its context without that lock while the loop's thread still runs: at the
// program's exit, when the engine is destroyed with Qt's multimedia library, and whenever the
// sound server goes away. The context's I/O events are then freed on one thread while the loop's
// thread walks its list of them on the other, and the sound library's own check aborts the program
// ("Assertion 'm->io_events_please_scan == 0' failed ... cleanup_io_events()"), a crash as the user
// quits. The program's definitions of the calls below come before the sound library's for every
// library it loads; each hands on to the library's own, and the two that end a context take the
// lock of the loop it was made on when the caller is not that loop's thread. The lock is
// recursive: a caller that holds it already (our own call audio) takes it once more.
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Which threaded loop each mainloop interface and each context belongs to.
class Loops {
public:
    void addInterface(const pa_mainloop_api *api, pa_threaded_mainloop *loop) {
        std::lock_guard lock(m_mutex);
        for (const auto &known : m_interfaces)
            if (known.first == api)
                return;
        m_interfaces.emplace_back(api, loop);
    }

    void addContext(const pa_context *context, const pa_mainloop_api *api) {
        std::lock_guard lock(m_mutex);
        pa_threaded_mainloop *loop = nullptr;
        for (const auto &known : m_interfaces)
            if (known.first == api)
                loop = known.second;
        // A context made at the address of one gone takes its entry over.
        std::erase_if(m_contexts, [context](const auto &known) { return known.first == context; });
        if (loop)
            m_contexts.emplace_back(context, loop);
    }

    pa_threaded_mainloop *loopOf(const pa_context *context) {
        std::lock_guard lock(m_mutex);
        for (const auto &known : m_contexts)
            if (known.first == context)
                return known.second;
        return nullptr;
    }

    void forget(const pa_threaded_mainloop *loop) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_interfaces, [loop](const auto &known) { return known.second == loop; });
        std::erase_if(m_contexts, [loop](const auto &known) { return known.second == loop; });
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<const pa_mainloop_api *, pa_threaded_mainloop *>> m_interfaces;
    std::vector<std::pair<const pa_context *, pa_threaded_mainloop *>> m_contexts;
};

// Never destroyed: Qt's engine ends its context from a static destructor at exit.
Loops &loops() {
    static auto *const all = new Loops;
    return *all;
}

template <typename Function>
Function libraryOwn(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The loop's lock for the scope, unless there is no such loop or this is its own thread (which
// holds the lock already whenever our code runs there, and may not take it again).
class OutsideLoopLock {
public:
    explicit OutsideLoopLock(pa_threaded_mainloop *loop)
        : m_loop(loop && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~OutsideLoopLock() {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    OutsideLoopLock(const OutsideLoopLock &) = delete;
    OutsideLoopLock &operator=(const OutsideLoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

} // namespace

extern "C" pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *loop) {
    static const auto own = libraryOwn<pa_mainloop_api *(*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_get_api");
    pa_mainloop_api *api = own(loop);
    if (api)
        loops().addInterface(api, loop);
    return api;
}

extern "C" pa_context *pa_context_new(pa_mainloop_api *api, const char *name) {
    static const auto own = libraryOwn<pa_context *(*)(pa_mainloop_api *, const char *)>("pa_context_new");
    pa_context *context = own(api, name);
    if (context)
        loops().addContext(context, api);
    return context;
}

extern "C" void pa_context_disconnect(pa_context *context) {
    static const auto own = libraryOwn<void (*)(pa_context *)>("pa_context_disconnect");
    const OutsideLoopLock lock(loops().loopOf(context));
    own(context);
}

extern "C" void pa_context_unref(pa_context *context) {
    static const auto own = libraryOwn<void (*)(pa_context *)>("pa_context_unref");
    const OutsideLoopLock lock(loops().loopOf(context));
    own(context);
}

extern "C" void pa_threaded_mainloop_free(pa_threaded_mainloop *loop) {
    static const auto own = libraryOwn<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_free");
    loops().forget(loop);
    own(loop);
}
