#include "VideoSourceDescriptorGui.h"

#include "app/App.h"

#include <QQmlEngine>

VideoSourceDescriptorGui::VideoSourceDescriptorGui(QSharedPointer<VideoSourceDescriptorCore> core)
    : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (App *app = App::getInstance(); app && thread() != app->thread())
        moveToThread(app->thread());
}
