/*
 * Keeps one const SDK event alive by shared pointer, with construction and destruction both
 * checked to run on the SDK thread.
 */
#include "EventLogModel.h"

#include "sdk/EventLog.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventLogModel)

EventLogModel::EventLogModel(const std::shared_ptr<const tavrel::EventLog> &eventLog, QObject *parent) : m_eventLog(eventLog) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(u"EventLogModel"_s);
}

EventLogModel::~EventLogModel() {
    Thread::mustBeInTavrelThread(u"~EventLogModel"_s);
}
