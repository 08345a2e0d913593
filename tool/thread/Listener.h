// A model's registration as the listener of one SDK object; SDK thread (removal requestable from any thread).
#pragma once

#include "tool/thread/ListenerPrivate.h"

#include <memory>

// Invariant: the listener is registered on the monitor exactly when both are set. While
// registered, the self pointer normally shares the model's own control block, so a
// listening model keeps itself alive until onRemoveListener() or its destructor; such models
// are therefore owned by a shared pointer whose deleter calls deleteLater.
template <class Monitor, class ListenerInterface>
class Listener : public ListenerPrivate {
public:
    explicit Listener(std::shared_ptr<Monitor> monitor) : m_monitor(std::move(monitor)) {}
    ~Listener() override {
        setSelf(nullptr);
        setMonitor(nullptr);
        m_self.reset();
        m_monitor.reset();
    }

    // Registers the listener on the monitor (after removing the previous one).
    void setSelf(std::shared_ptr<ListenerInterface> self) {
        if (m_monitor && m_self)
            m_monitor->removeListener(m_self);
        m_self = std::move(self);
        if (m_monitor && m_self)
            m_monitor->addListener(m_self);
    }

    // Moves a registered listener to another SDK object (or detaches it with null).
    void setMonitor(std::shared_ptr<Monitor> monitor) {
        if (m_monitor && m_self)
            m_monitor->removeListener(m_self);
        m_monitor = std::move(monitor);
        if (m_monitor && m_self)
            m_monitor->addListener(m_self);
    }

    void onRemoveListener() override { setSelf(nullptr); }

protected:
    std::shared_ptr<Monitor> m_monitor;
    std::shared_ptr<ListenerInterface> m_self;
};
