#include "ParticipantDeviceGui.h"

#include "app/App.h"

#include <QQmlEngine>

ParticipantDeviceGui::ParticipantDeviceGui(QSharedPointer<ParticipantDeviceCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (App *app = App::getInstance(); app && thread() != app->thread())
        moveToThread(app->thread());
}
