// The sound server's playback and capture devices over the PulseAudio protocol (libpulse), kept current; any thread.
#pragma once

#include "sdk/engine/SoundDeviceSource.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;

namespace tavrel {

// libpulse runs its own loop thread; the server's device events arrive there and each one
// makes the monitor read the whole list again (server defaults, sinks, sources without the
// monitors of sinks). The list is kept with the default sink and source first and handed to
// the SDK thread by take(). PipeWire's Pulse server speaks the same protocol.
class PulseDeviceMonitor {
public:
    // Null, with one log line, when no sound server answers within the time.
    static std::unique_ptr<PulseDeviceMonitor> start(const std::string &applicationName, int timeoutMs);
    ~PulseDeviceMonitor();

    // The devices, when they changed since the last take (the first take always gives them).
    bool take(std::vector<SoundDeviceSource::Device> &devices);
    // Called on libpulse's thread when the devices change, so that their reader looks at once
    // instead of polling; never after this returns with another handler or null.
    void setChangeHandler(std::function<void()> changed);

private:
    PulseDeviceMonitor() = default;
    friend struct PulseDeviceMonitorCallbacks;

    // On libpulse's thread.
    void refresh();
    void finishRefresh();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;

    // Reading the lists, on libpulse's thread only.
    bool m_refreshing = false;
    bool m_again = false;
    std::string m_defaultSink, m_defaultSource;
    std::vector<SoundDeviceSource::Device> m_sinks, m_sources;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_failed = false;
    bool m_haveList = false;
    bool m_changed = false;
    std::function<void()> m_changeHandler;
    std::vector<SoundDeviceSource::Device> m_devices;
};

} // namespace tavrel
