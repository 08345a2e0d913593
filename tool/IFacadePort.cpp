/*
 * Holds the one process-wide port pointer, atomic for readers in any thread.
 */
#include "IFacadePort.h"

std::atomic<IFacadePort *> IFacadePort::s_instance{nullptr};

IFacadePort *IFacadePort::instance() {
    return s_instance.load();
}

void IFacadePort::setInstance(IFacadePort *port) {
    s_instance.store(port);
}
