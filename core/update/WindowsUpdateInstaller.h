// The installer of Windows builds, which in this system only announces new versions; GUI thread.
#pragma once

#include "IUpdateInstaller.h"
#include "WindowsInstallPlan.h"

class WindowsUpdateInstaller : public IUpdateInstaller {
public:
    explicit WindowsUpdateInstaller(WindowsInstallPlan plan);

    bool canAutoInstall() const override { return false; }
    // A machine-wide install needs administrator approval.
    bool needsUserConsent() const override { return m_plan.machineScope; }
    bool launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                QString *error) override;

    const WindowsInstallPlan &plan() const { return m_plan; }

private:
    const WindowsInstallPlan m_plan;
};
