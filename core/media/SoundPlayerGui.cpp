#include "SoundPlayerGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

SoundPlayerGui::SoundPlayerGui(QSharedPointer<SoundPlayerCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
        moveToThread(gui);
}
