#include "ConferenceGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

ConferenceGui::ConferenceGui(QSharedPointer<ConferenceCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
        moveToThread(gui);
}
