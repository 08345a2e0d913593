/*
 * Ties a history entry's shared core to a handle whose lifetime the QML engine decides.
 */
#include "EventLogGui.h"

#include "core/chat/message/EventLogCore.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(EventLogGui)

EventLogGui::EventLogGui(QSharedPointer<EventLogCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    // Only the thread a QObject lives in may push it elsewhere, hence here.
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

EventLogGui::~EventLogGui() {
    Thread::mustBeInMainThread(u"~EventLogGui"_s);
}
