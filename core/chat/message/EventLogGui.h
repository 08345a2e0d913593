// The QML handle of one history entry: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class EventLogCore;

class EventLogGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(EventLogCore *core READ getCore CONSTANT)

public:
    // Moved to the GUI thread when made in the SDK thread.
    explicit EventLogGui(QSharedPointer<EventLogCore> core);
    ~EventLogGui() override;
    EventLogCore *getCore() const { return m_core.data(); }
    QSharedPointer<EventLogCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<EventLogCore> m_core;
};
