// Counts the events the tray badge shows (missed calls, unread chat messages) in the SDK thread and
// hands them to a painter in the GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <memory>

namespace tavrel {
class Core;
}

class AbstractEventCountNotifier : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit AbstractEventCountNotifier(QObject *parent = nullptr);

    // SDK thread. The missed calls of the core's accounts, plus, with chat enabled, the unread
    // chat messages of its active local (default) account; 0 without a core.
    static int countEvents(const std::shared_ptr<tavrel::Core> &core, bool chatEnabled);

    // GUI thread: shows the count.
    virtual void notifyEventCount(int n) = 0;
};
