#include "SoundPlayerGui.h"

#include "app/App.h"

#include <QQmlEngine>

SoundPlayerGui::SoundPlayerGui(QSharedPointer<SoundPlayerCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (App *app = App::getInstance(); app && thread() != app->thread())
        moveToThread(app->thread());
}
