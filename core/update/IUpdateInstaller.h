// Port of the update controller to the platform's installer; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>

class IUpdateInstaller {
public:
    virtual ~IUpdateInstaller() = default;
    virtual bool canAutoInstall() const = 0;
    // Every install must be started by the user (administrator approval, for instance).
    virtual bool needsUserConsent() const { return false; }
    // True when the installation has started and the application should quit; otherwise the
    // reason goes to error when given.
    virtual bool launch(const QString &installerPath, const QString &version, const QByteArray &expectedSha256,
                        QString *error) = 0;
};
