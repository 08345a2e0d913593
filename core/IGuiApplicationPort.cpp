/*
 * Keeps the registered port in one atomic pointer, swapped whole and never owned.
 */
#include "IGuiApplicationPort.h"

std::atomic<IGuiApplicationPort *> IGuiApplicationPort::s_instance{nullptr};

IGuiApplicationPort *IGuiApplicationPort::instance() {
    return s_instance.load();
}

void IGuiApplicationPort::setInstance(IGuiApplicationPort *port) {
    s_instance.store(port);
}
