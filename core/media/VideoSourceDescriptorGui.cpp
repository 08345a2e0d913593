#include "VideoSourceDescriptorGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

VideoSourceDescriptorGui::VideoSourceDescriptorGui(QSharedPointer<VideoSourceDescriptorCore> core)
    : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
        moveToThread(gui);
}
