/*
 * Refuses every launch: nothing is started, the arguments go unused, and the reason is written
 * only when error is not null.
 */
#include "WindowsUpdateInstaller.h"

#include <utility>

WindowsUpdateInstaller::WindowsUpdateInstaller(WindowsInstallPlan plan) : m_plan(std::move(plan)) {}

bool WindowsUpdateInstaller::launch(const QString &, const QString &, const QByteArray &, QString *error) {
    if (error)
        *error = QStringLiteral("self-install is only available on Windows");
    return false;
}
