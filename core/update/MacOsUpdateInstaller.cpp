#include "MacOsUpdateInstaller.h"

#include <utility>

MacOsUpdateInstaller::MacOsUpdateInstaller(MacOsInstallPlan plan) : m_plan(std::move(plan)) {}

bool MacOsUpdateInstaller::launch(const QString &, const QString &, const QByteArray &, QString *error) {
    if (error)
        *error = QStringLiteral("macOS updates can only be installed on macOS");
    return false;
}
