// The voicemail inbox's alert as the application shows it: a tray balloon, silent while
// do-not-disturb is on; GUI thread.
#pragma once

#include "core/voicemail/IVoicemailAlert.h"

class AppVoicemailAlert : public VoicemailInbox::IVoicemailAlert {
public:
    // The settings' do-not-disturb switch; false without an application object or its settings.
    bool dndEnabled() const override;
    // Hands the texts to App::showVoicemailAlert; nothing without an application object.
    void show(const QString &title, const QString &text) override;
};
