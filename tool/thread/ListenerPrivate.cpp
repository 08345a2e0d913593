/*
 * Defers listener removal to the event loop of the object's own thread.
 */
#include "tool/thread/ListenerPrivate.h"

ListenerPrivate::ListenerPrivate() : QObject(nullptr) {
}

ListenerPrivate::~ListenerPrivate() = default;

void ListenerPrivate::removeListener() {
    QMetaObject::invokeMethod(this, [this] { onRemoveListener(); }, Qt::QueuedConnection);
}
