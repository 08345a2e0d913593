/*
 * Leaves the handle to the JavaScript collector and moves one built in the SDK thread to the
 * application's thread, because its destructor insists on the main thread.
 */
#include "CallGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallGui)

CallGui::CallGui(QSharedPointer<CallCore> core) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    m_core = std::move(core);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

CallGui::~CallGui() {
    Thread::mustBeInMainThread(u"~CallGui"_s);
}
