/*
 * Holds a non-owning atomic pointer to the registered application, readable from any thread.
 */
#include "IApplicationPort.h"

std::atomic<IApplicationPort *> IApplicationPort::s_instance{nullptr};

IApplicationPort *IApplicationPort::instance() {
    return s_instance.load();
}

void IApplicationPort::setInstance(IApplicationPort *port) {
    s_instance.store(port);
}
