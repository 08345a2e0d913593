/*
 * Wraps a shared source core for QML and, when built in the SDK thread, moves itself to the
 * application's thread.
 */
#include "VideoSourceDescriptorGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(VideoSourceDescriptorGui)

VideoSourceDescriptorGui::VideoSourceDescriptorGui(QSharedPointer<VideoSourceDescriptorCore> core)
    : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}
