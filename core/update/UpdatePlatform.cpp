/*
 * Works out the platform key, the installed location and the update channel from the executable
 * path, the environment and the build target. Paths are first brought to forward slashes so that
 * the text comparisons see one form. detect gathers the facts of the machine and leaves the choice
 * to classify, which can therefore be run for any system.
 */
#include "UpdatePlatform.h"

#include "UpdateManifest.h"
#include "UpdateVersion.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Forward slashes, separators merged, "." and ".." resolved, no trailing "/".
QString slashPath(const QString &path) {
    QString text = path;
    // Done by hand because cleanPath treats a backslash as a separator only on Windows.
    text.replace(u'\\', u'/');
    return QDir::cleanPath(text);
}
} // namespace

UpdatePlatform::Os UpdatePlatform::currentOs() {
#if defined(Q_OS_WIN)
    return Os::Windows;
#elif defined(Q_OS_MACOS)
    return Os::MacOs;
#else
    return Os::Linux;
#endif
}

bool UpdatePlatform::macOsUpdateEnabled() {
    return qEnvironmentVariable("RURURAREZOV_MACOS_UPDATE_ENABLED") == u"1"_s;
}

QString UpdatePlatform::classify(Os os, const QString &executablePath, const QString &localAppData, bool dpkgPresent,
                                 bool macOsUpdates) {
    switch (os) {
    case Os::Linux:
        return dpkgPresent ? u"linux-deb"_s : u"linux-rpm"_s;
    case Os::MacOs:
        return macOsUpdates ? u"macos-universal"_s : QString();
    case Os::Windows: {
        // With an empty value the prefix would shrink to "/Programs/", so the test is skipped and
        // the key is "windows-machine".
        if (!localAppData.isEmpty()) {
            // The closing slash keeps a sibling folder such as "ProgramsOld" from matching.
            const QString prefix = slashPath(localAppData + u"/Programs"_s) + u'/';
            if (slashPath(executablePath).startsWith(prefix, Qt::CaseInsensitive))
                return u"windows-user"_s;
        }
        return u"windows-machine"_s;
    }
    }
    return {};
}

QString UpdatePlatform::detect(const QString &executablePath) {
    return classify(currentOs(), executablePath, qEnvironmentVariable("LOCALAPPDATA"),
                    QFileInfo::exists(u"/usr/bin/dpkg"_s), macOsUpdateEnabled());
}

QString UpdatePlatform::macOsBundlePath(const QString &executablePath) {
    const QString path = slashPath(executablePath);
    const QString marker = u".app/Contents/MacOS/"_s;
    const qsizetype at = path.lastIndexOf(marker);
    // Position 0 would mean a bundle without a name, so it is refused along with a missing marker.
    if (at <= 0)
        return {};
    // The program must lie directly in the MacOS folder; a deeper path gives an empty result.
    if (path.mid(at + marker.size()).contains(u'/'))
        return {};
    // The 4 keeps ".app": "/Applications/A.app/Contents/MacOS/A" gives "/Applications/A.app".
    return path.left(at + 4);
}

QString UpdatePlatform::windowsInstallDir(const QString &executablePath) {
    const QString path = slashPath(executablePath);
    const qsizetype last = path.lastIndexOf(u'/');
    QString directory = last >= 0 ? path.left(last) : QString();
    const qsizetype parent = directory.lastIndexOf(u'/');
    // Only one trailing "bin" is removed: "C:/Apps/X/bin/x.exe" gives "C:\Apps\X", and
    // "C:/Apps/X/x.exe" gives the same.
    if (parent > 0 && directory.mid(parent + 1).compare(u"bin"_s, Qt::CaseInsensitive) == 0)
        directory.truncate(parent);
    directory.replace(u'/', u'\\');
    return directory;
}

QString UpdatePlatform::defaultChannel(const QString &currentVersion, const QString &requestedChannel) {
    // " Beta " is accepted as "beta"; an unknown name falls through to the version test.
    const QString requested = requestedChannel.trimmed().toLower();
    if (UpdateManifest::isKnownChannel(requested))
        return requested;
    return UpdateVersion::isPreRelease(currentVersion) ? u"beta"_s : u"stable"_s;
}
