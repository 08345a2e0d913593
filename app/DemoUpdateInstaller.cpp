/*
 * Ends an update at its last step: launch logs the version, the package's file name and the first
 * 16 characters of its hash, fills the caller's error and returns false.
 */
#include "DemoUpdateInstaller.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

bool DemoUpdateInstaller::launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                                 QString *error) {
    qInfo().noquote() << u"[DemoUpdateInstaller] refused the hand-over of %1 (%2, sha256 %3)"_s.arg(
        version, QFileInfo(installerPath).fileName(), QString::fromLatin1(expectedSha256.left(16)));
    if (error)
        *error = u"the demo installs nothing (version %1 was verified and ready to hand over)"_s.arg(version);
    return false;
}
