// The installer of macOS builds, which in this system only announces new versions; GUI thread.
#pragma once

#include "IUpdateInstaller.h"
#include "MacOsInstallPlan.h"

class MacOsUpdateInstaller : public IUpdateInstaller {
public:
    explicit MacOsUpdateInstaller(MacOsInstallPlan plan);

    bool canAutoInstall() const override { return false; }
    bool needsUserConsent() const override { return false; }
    bool launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                QString *error) override;

    const MacOsInstallPlan &plan() const { return m_plan; }

private:
    const MacOsInstallPlan m_plan;
};
