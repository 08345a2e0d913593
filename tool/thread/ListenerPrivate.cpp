#include "tool/thread/ListenerPrivate.h"

ListenerPrivate::ListenerPrivate() : QObject(nullptr) {
    connect(this, &ListenerPrivate::removeListener, this, &ListenerPrivate::onRemoveListener, Qt::QueuedConnection);
}

ListenerPrivate::~ListenerPrivate() = default;
