/*
 * Keeps a list of the sound server's playback and capture devices up to date. A refresh runs on
 * libpulse's loop thread as a chain: server defaults, then sinks, then sources, each answer
 * sending the next request, until finishRefresh() publishes a result that differs from the last.
 * The lists being built and the refresh flags belong to that thread and take no lock; m_mutex
 * guards what other threads see. start() waits for the first result, and take() hands results
 * over.
 */
#include "sdk/engine/pulse/PulseDeviceMonitor.h"

#include "sdk/LoggingService.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace tavrel {

namespace {
void monitorLog(LogLevel level, const std::string &line) {
    LoggingService::get()->write("kavodel", level, line);
}

// An absent or empty description falls back to the server's name. Sinks come with capabilities 2,
// sources with 1.
SoundDeviceSource::Device deviceOf(const char *name, const char *description, const pa_sample_spec &spec,
                             unsigned int capabilities) {
    SoundDeviceSource::Device device;
    device.serverName = name ? name : "";
    device.name = description && *description ? description : device.serverName;
    device.capabilities = capabilities;
    device.sampleRate = int(spec.rate);
    device.channels = int(spec.channels);
    return device;
}

// Order counts: when the default moves from sink A to sink B the list turns from A, B to B, A,
// which has to be seen as a change.
bool sameDevices(const std::vector<SoundDeviceSource::Device> &a, const std::vector<SoundDeviceSource::Device> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].serverName != b[i].serverName || a[i].name != b[i].name || a[i].capabilities != b[i].capabilities ||
            a[i].sampleRate != b[i].sampleRate || a[i].channels != b[i].channels)
            return false;
    return true;
}
} // namespace

struct PulseDeviceMonitorCallbacks {
    static void onState(pa_context *context, void *arg) {
        auto *self = static_cast<PulseDeviceMonitor *>(arg);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(context, &onEvent, self);
            pa_operation_unref(pa_context_subscribe(
                context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr));
            // Asked for after the subscription, so a device that comes or goes while the first
            // list is read raises an event and another round.
            self->refresh();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            // Wakes start() at once instead of letting it run into its timeout. The destructor's
            // disconnect also leads here, so m_mutex must be free then.
            std::lock_guard lock(self->m_mutex);
            self->m_failed = true;
            self->m_ready.notify_all();
            break;
        }
        default: break;
        }
    }
    static void onEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *arg) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE ||
            facility == PA_SUBSCRIPTION_EVENT_SERVER)
            static_cast<PulseDeviceMonitor *>(arg)->refresh();
    }
    static void onServer(pa_context *context, const pa_server_info *info, void *arg) {
        auto *self = static_cast<PulseDeviceMonitor *>(arg);
        self->m_defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        self->m_defaultSource = info && info->default_source_name ? info->default_source_name : "";
        // Each round starts empty; otherwise the devices of the last round would be listed twice.
        self->m_sinks.clear();
        self->m_sources.clear();
        pa_operation_unref(pa_context_get_sink_info_list(context, &onSink, self));
    }
    static void onSink(pa_context *context, const pa_sink_info *info, int eol, void *arg) {
        auto *self = static_cast<PulseDeviceMonitor *>(arg);
        // eol is nonzero after the last sink and also on an error; either way the chain goes on,
        // so that the round ends and m_refreshing is cleared.
        if (eol) {
            pa_operation_unref(pa_context_get_source_info_list(context, &onSource, self));
            return;
        }
        if (info)
            self->m_sinks.push_back(deviceOf(info->name, info->description, info->sample_spec, 2));
    }
    static void onSource(pa_context *, const pa_source_info *info, int eol, void *arg) {
        auto *self = static_cast<PulseDeviceMonitor *>(arg);
        if (eol) {
            self->finishRefresh();
            return;
        }
        // The monitor of a sink records what the sink plays: not a microphone.
        if (info && info->monitor_of_sink == PA_INVALID_INDEX)
            self->m_sources.push_back(deviceOf(info->name, info->description, info->sample_spec, 1));
    }
};

std::unique_ptr<PulseDeviceMonitor> PulseDeviceMonitor::start(const std::string &applicationName, int timeoutMs) {
    std::unique_ptr<PulseDeviceMonitor> monitor(new PulseDeviceMonitor());
    monitor->m_loop = pa_threaded_mainloop_new();
    if (!monitor->m_loop)
        return nullptr;
    monitor->m_context = pa_context_new(pa_threaded_mainloop_get_api(monitor->m_loop), applicationName.c_str());
    if (!monitor->m_context) {
        monitorLog(LogLevel::Warning, "No sound server: its client library did not start; no audio devices");
        return nullptr;
    }
    pa_context_set_state_callback(monitor->m_context, &PulseDeviceMonitorCallbacks::onState, monitor.get());
    // Never start a server of our own: the desktop's runs or there is none.
    if (pa_context_connect(monitor->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(monitor->m_loop) < 0) {
        monitorLog(LogLevel::Warning, std::string("No sound server: ") + pa_strerror(pa_context_errno(monitor->m_context)) +
                                       "; no audio devices");
        return nullptr;
    }
    std::unique_lock lock(monitor->m_mutex);
    const bool answered = monitor->m_ready.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                    [&] { return monitor->m_failed || monitor->m_haveList; });
    if (!answered || monitor->m_failed) {
        // Free before the monitor is destroyed on return: the destructor waits for the loop
        // thread, whose callbacks may need this mutex.
        lock.unlock();
        monitorLog(LogLevel::Warning, answered ? "No sound server: the connection was refused; no audio devices"
                                            : "No sound server: no answer; no audio devices");
        return nullptr;
    }
    lock.unlock();
    monitorLog(LogLevel::Message, "Audio devices from the sound server");
    return monitor;
}

PulseDeviceMonitor::~PulseDeviceMonitor() {
    // With the loop thread ended no callback runs beside this, so the context needs no loop lock.
    // The loop is freed last because the context uses it.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

// Runs one round at a time, as two would mix their devices in m_sinks and m_sources. Five events
// during a round just set m_again and cost one further round.
void PulseDeviceMonitor::refresh() {
    if (m_refreshing) {
        m_again = true;
        return;
    }
    m_refreshing = true;
    m_again = false;
    pa_operation_unref(pa_context_get_server_info(m_context, &PulseDeviceMonitorCallbacks::onServer, this));
}

void PulseDeviceMonitor::finishRefresh() {
    std::vector<SoundDeviceSource::Device> devices;
    // The defaults first, so that a profile without a chosen device follows the desktop.
    for (const auto *list : {&m_sinks, &m_sources})
        for (const auto &device : *list)
            if (device.serverName == m_defaultSink || device.serverName == m_defaultSource)
                devices.push_back(device);
    for (const auto *list : {&m_sinks, &m_sources})
        for (const auto &device : *list)
            if (device.serverName != m_defaultSink && device.serverName != m_defaultSource)
                devices.push_back(device);
    {
        std::lock_guard lock(m_mutex);
        // The first result counts as a change even when the list is empty, so the first take()
        // succeeds.
        if (!m_haveList || !sameDevices(devices, m_devices)) {
            m_devices = std::move(devices);
            m_changed = true;
            // Called on libpulse's thread with m_mutex held: the handler must not call take() or
            // setChangeHandler() itself, only let another thread know.
            if (m_changeHandler)
                m_changeHandler();
        }
        m_haveList = true;
        m_ready.notify_all();
    }
    // Cleared first, or refresh() would only set m_again and return.
    m_refreshing = false;
    if (m_again)
        refresh();
}

// start() returns with the first list already in, so no handler hears of that one; take() has it
// ready. Once this returns, the former handler is neither running nor called again.
void PulseDeviceMonitor::setChangeHandler(std::function<void()> changed) {
    std::lock_guard lock(m_mutex);
    m_changeHandler = std::move(changed);
}

// Changes between two calls merge into the latest list. On false the caller's vector is left as it
// was.
bool PulseDeviceMonitor::take(std::vector<SoundDeviceSource::Device> &devices) {
    std::lock_guard lock(m_mutex);
    if (!m_changed)
        return false;
    m_changed = false;
    devices = m_devices;
    return true;
}

} // namespace tavrel
