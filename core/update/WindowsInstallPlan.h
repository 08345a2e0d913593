// The inputs of the Windows install helper; a plain value, any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct WindowsInstallPlan {
    QString installerPath;       // the downloaded installer
    QString installDir;          // where the installer installs
    QString relaunchPath;        // started again afterwards; also tells whether the application is present
    QString resultPath;          // "last-install.json"
    QString version;             // copied into the result record
    QByteArray sha256;           // expected digest of the installer, 64 hex digits
    qint64 pid = 0;              // the application whose exit the helper awaits
    bool machineScope = false;   // installed for all users: the installer runs elevated
    qint32 exitWaitMs = 0;
    qint32 installerWaitMs = 0;  // budget of each silent run, with everything it starts
    qint32 recoveryWaitMs = 0;   // budget of the interactive recovery window
    qint32 settleMs = 0;         // pause before each installer start
    QString publisherSubject;    // the Authenticode signer's expected subject
    QStringList publisherThumbprints; // accepted SHA-1 thumbprints of the signer, 40 hex digits each
};
