// Untemplated base of the SDK listener adapter: the queued removal request; lives in the SDK thread.
#pragma once

#include <QObject>

class ListenerPrivate : public QObject {
    Q_OBJECT

public:
    // Connects removeListener to onRemoveListener queued: the removal always runs later, in
    // the thread this object lives in, whichever thread emits.
    ListenerPrivate();
    ~ListenerPrivate() override;

    virtual void onRemoveListener() {}

signals:
    // May be emitted from any thread.
    void removeListener();
};
