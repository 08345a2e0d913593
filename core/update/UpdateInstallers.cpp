/*
 * Picks the installer for a platform key and moves a filled plan into it. A key that matches
 * neither branch, the empty one included, gets the notify-only installer, so the result is never
 * null.
 */
#include "UpdateInstallers.h"

#include "MacOsUpdateInstaller.h"
#include "NotifyOnlyInstaller.h"
#include "UpdatePlatform.h"
#include "WindowsUpdateInstaller.h"
#include "WindowsUpdatePublisher.h"

#include <QDir>

using namespace Qt::StringLiterals;

std::unique_ptr<IUpdateInstaller> UpdateInstallers::forPlatform(const QString &platform, const QString &executablePath,
                                                                const QString &updateDir, qint64 pid) {
    // UpdateStateFile::lastInstallPath builds the same file name to read the result back; the two
    // must change together.
    const QString resultPath = QDir(updateDir).filePath(u"last-install.json"_s);
    if (platform.startsWith(u"windows-"_s)) {
        WindowsInstallPlan plan;
        plan.installDir = UpdatePlatform::windowsInstallDir(executablePath);
        plan.relaunchPath = QDir::toNativeSeparators(executablePath);
        plan.resultPath = resultPath;
        plan.pid = pid;
        // Any other key with the "windows-" prefix, such as "windows-user", leaves this false.
        plan.machineScope = platform == u"windows-machine"_s;
        plan.exitWaitMs = 120000;
        plan.installerWaitMs = 600000;
        plan.recoveryWaitMs = 1800000;
        plan.settleMs = 2000;
        plan.publisherSubject = QString::fromUtf8(WindowsUpdatePublisher::Subject);
        // The thumbprints are one comma-separated text: "a, b," yields "a" and "b", the trim
        // removing the space after the comma.
        for (const QString &piece : QString::fromUtf8(WindowsUpdatePublisher::Thumbprints).split(u',', Qt::SkipEmptyParts))
            plan.publisherThumbprints.append(piece.trimmed());
        return std::make_unique<WindowsUpdateInstaller>(std::move(plan));
    }
    if (platform == u"macos-universal"_s) {
        MacOsInstallPlan plan;
        plan.appBundlePath = UpdatePlatform::macOsBundlePath(executablePath);
        plan.resultPath = resultPath;
        plan.pid = pid;
        plan.updaterEnabled = true;
        plan.exitWaitMs = 120000;
        plan.settleMs = 2000;
        return std::make_unique<MacOsUpdateInstaller>(std::move(plan));
    }
    return std::make_unique<NotifyOnlyInstaller>();
}
