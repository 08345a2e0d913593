// Which manifest entry belongs to this program, where an installed copy lives and which
// channel a fresh install follows; static, any thread.
#pragma once

#include <QString>

class UpdatePlatform {
public:
    enum class Os { Windows = 0, Linux = 1, MacOs = 2 };

    static Os currentOs();
    static bool macOsUpdateEnabled();
    // No side effects; reads nothing but its arguments. Empty when no entry applies.
    static QString classify(Os os, const QString &executablePath, const QString &localAppData, bool dpkgPresent,
                            bool macOsUpdates);
    static QString detect(const QString &executablePath);
    static QString macOsBundlePath(const QString &executablePath);
    static QString windowsInstallDir(const QString &executablePath);
    // The requested channel when it names one, else by the running version.
    static QString defaultChannel(const QString &currentVersion, const QString &requestedChannel);
};
