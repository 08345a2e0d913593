// One entry of a conversation's history held for its GUI-side object; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <memory>

namespace tavrel {
class EventLog;
}

class EventLogModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    EventLogModel(const std::shared_ptr<const tavrel::EventLog> &eventLog, QObject *parent = nullptr);
    ~EventLogModel() override;
    std::shared_ptr<const tavrel::EventLog> getEventLog() const { return m_eventLog; }

private:
    std::shared_ptr<const tavrel::EventLog> m_eventLog;
};
