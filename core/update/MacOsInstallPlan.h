// The inputs of the macOS install helper; a plain value, any thread.
#pragma once

#include <QByteArray>
#include <QString>

struct MacOsInstallPlan {
    QString dmgPath;              // the downloaded disk image
    QString appBundlePath;        // the installed bundle, ending in ".app"
    QString resultPath;           // "last-install.json"
    QString version;              // copied into the result record
    QByteArray sha256;            // expected digest of the image, 64 lower-case hex digits
    qint64 pid = 0;               // the application whose exit the helper awaits; 0: do not wait
    bool updaterEnabled = false;  // the macOS updater's platform switch
    quint32 exitWaitMs = 0;
    quint32 settleMs = 0;         // above 0: a pause after the application has exited
};
