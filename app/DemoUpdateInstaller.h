// The demo program's update installer: it installs by itself as the Windows and macOS plans do,
// so that the install decision runs its whole course (offer, countdown, launch), and refuses
// the hand-over at the point where the Linux package would go to the system: nothing is
// installed over the demo. Only the demo program links it (DemoRun.cpp); GUI thread.
#pragma once

#include "core/update/IUpdateInstaller.h"

class DemoUpdateInstaller : public IUpdateInstaller {
public:
    bool canAutoInstall() const override { return true; }
    // Refuses, saying which package would have been handed over.
    bool launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                QString *error) override;
};
