#include "AppVoicemailAlert.h"

#include "app/App.h"
#include "core/setting/SettingsCore.h"

bool AppVoicemailAlert::dndEnabled() const {
    App *app = App::getInstance();
    if (!app)
        return false;
    const auto settings = app->getSettings();
    return settings && settings->dndEnabled();
}

void AppVoicemailAlert::show(const QString &title, const QString &text) {
    if (App *app = App::getInstance())
        app->showVoicemailAlert(title, text);
}
