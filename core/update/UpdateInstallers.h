// Chooses the installer of the running platform, with the plan its helper would be given;
// GUI thread.
#pragma once

#include "IUpdateInstaller.h"

#include <QString>

#include <memory>

class UpdateInstallers {
public:
    // A Windows installer for a key beginning with "windows-", a macOS one for
    // "macos-universal", else (always on Linux) one that only announces new versions.
    // executablePath is the running program, updateDir the folder of the state files, pid the
    // program's process id.
    static std::unique_ptr<IUpdateInstaller> forPlatform(const QString &platform, const QString &executablePath,
                                                         const QString &updateDir, qint64 pid);
};
