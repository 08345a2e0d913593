// Untemplated base of the SDK listener adapter: the queued removal request; lives in the SDK thread.
#pragma once

#include <QObject>

class ListenerPrivate : public QObject {
    Q_OBJECT

public:
    ListenerPrivate();
    ~ListenerPrivate() override;

    virtual void onRemoveListener() {}

    // Asks for onRemoveListener, which always runs later, in the thread this object lives in,
    // whichever thread asks; not at all once the object is gone. A posted call rather than a
    // signal connected to the object itself: a connection would cost every model (a long
    // contact list has one per contact) its own list of connections.
    void removeListener();
};
