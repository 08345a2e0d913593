// The installer of systems where the program only announces new versions; any thread.
#pragma once

#include "IUpdateInstaller.h"

class NotifyOnlyInstaller : public IUpdateInstaller {
public:
    bool canAutoInstall() const override { return false; }
    bool launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                QString *error) override;
};
