/*
 * Refuses every launch and, given an error string, fills in a fixed reason.
 */
#include "NotifyOnlyInstaller.h"

bool NotifyOnlyInstaller::launch(const QString &, const QString &, const QByteArray &, QString *error) {
    if (error)
        *error = QStringLiteral("this platform does not install updates by itself");
    return false;
}
