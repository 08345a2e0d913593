// The diagnostics upload: the scrubbed log text attached to one information event.
#include "SentryReporter.h"

#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryScrub.h"
#include "tool/crash/kit/CrashKit.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDiagnosticsFlushMs = 2000;

// One upload at a time: a cleanup never runs while another upload's file exists.
QMutex gDiagnostics;

// The reporter's own folder for the files it attaches, owner-only; the shared temporary
// directory would show them to every user of the machine.
QString diagnosticsFolder(const QString &databasePath) {
    return databasePath.isEmpty() ? QString() : QDir(databasePath).filePath(u"diagnostics"_s);
}

void removeLeftovers(const QString &folder) {
    if (folder.isEmpty())
        return;
    QDirIterator it(folder, {u"rururarezov-diagnostics-*.log"_s}, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        QFile::remove(it.next());
}

} // namespace

bool SentryReporter::uploadDiagnosticsText(const QString &text, const Options &options) {
    QMutexLocker lock(&gDiagnostics);
    const QString folder = diagnosticsFolder(options.databasePath);
    removeLeftovers(folder);
    const QByteArray bytes = SentryScrub::scrub(text).toUtf8();
    if (!SentryGate::reportingEnabled(options.dsn, options.consent) || !isActive() || folder.isEmpty())
        return false;
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    QTemporaryFile file(QDir(folder).filePath(u"rururarezov-diagnostics-XXXXXX.log"_s));
    if (!file.open())
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    const QUuid id = CrashKit::captureMessageWithAttachment(u"info"_s, u"diagnostics"_s,
                                                            u"Diagnostics sent from Help > Privacy"_s,
                                                            file.fileName(), u"diagnostics.log"_s);
    const bool flushed = CrashKit::flush(kDiagnosticsFlushMs);
    file.remove();
    return flushed && !id.isNull();
}
