// The passes over the crash database: stored dumps filtered, then sent with consent or deleted
// without, and queued envelopes audited before the kit starts.
#include "SentryReporter.h"
#include "SentryReporterDetail.h"

#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryMinidump.h"
#include "tool/crash/kit/CrashKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaxFile = 268435456; // 256 MiB
constexpr int kSendFlushMs = 2000;

// The base name drops the last suffix alone, so "a.b.dmp" takes "a.b.meta" and the folder
// attachments/a.b with it. Results are ignored: a part that is already gone is no error, and a
// second call for the same report does no harm.
void removeReport(const QString &reportPath, const QString &databasePath) {
    const QFileInfo report(reportPath);
    const QString base = report.completeBaseName();
    QFile::remove(reportPath);
    QFile::remove(report.dir().filePath(base + u".meta"_s));
    QDir(QDir(databasePath).filePath(u"attachments/"_s + base)).removeRecursively();
}

// The run directories' queued envelopes.
QStringList queuedEnvelopes(const QString &databasePath) {
    QStringList envelopes;
    const QDir database(databasePath);
    for (const QFileInfo &run :
         database.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!run.fileName().endsWith(u".run"_s, Qt::CaseInsensitive))
            continue;
        for (const QFileInfo &entry : QDir(run.filePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (entry.fileName().endsWith(u".envelope"_s, Qt::CaseInsensitive))
                envelopes.append(entry.filePath());
        }
    }
    return envelopes;
}

enum class Read { Unusable, NotADump, Dump };

// Unusable covers a file that does not open, exceeds the limit or comes back short; NotADump one
// whose first four bytes differ, an empty file included. The caller may use the bytes after Dump
// alone.
Read readDump(const QString &path, QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile)
        return Read::Unusable;
    // Peeking leaves the read position at 0, so the read below still returns the signature with
    // the rest and its length can be compared with the file size.
    if (file.peek(4) != "MDMP")
        return Read::NotADump;
    bytes = file.readAll();
    return bytes.size() == file.size() ? Read::Dump : Read::Unusable;
}

// QSaveFile writes to a temporary file and replaces the target at commit, so a failure at any
// point leaves the old dump whole instead of half written.
bool rewriteFiltered(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// False means a rejected envelope could not be deleted and is still in the queue; the ones after
// it are then not looked at. An envelope that cannot be read in full counts as rejected.
bool SentryReporterDetail::auditEnvelopes(const QString &databasePath) {
    for (const QString &path : queuedEnvelopes(databasePath)) {
        QFile file(path);
        bool keep = false;
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxFile) {
            const QByteArray bytes = file.readAll();
            keep = file.error() == QFileDevice::NoError && envelopeAcceptable(bytes);
        }
        // Closed before the removal, since Windows does not delete a file that is still open.
        file.close();
        if (!keep && !QFile::remove(path))
            return false;
    }
    return true;
}

// Filtering comes first and does not depend on consent. The result counts the dumps handed to the
// kit, also when the flush fails, and is 0 when reporting is off or the kit does not start.
int SentryReporter::processPendingMinidumps(const Options &options) {
    QStringList found;
    QStringList ready;
    if (!options.databasePath.isEmpty() && QFileInfo(options.databasePath).isDir()) {
        QDirIterator walk(options.databasePath, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const bool report = path.endsWith(u".dmp"_s, Qt::CaseInsensitive);
            if (report)
                found.append(path);
            QByteArray bytes;
            const Read read = readDump(path, bytes);
            if (read != Read::Dump) {
                if (report)
                    removeReport(path, options.databasePath);
                continue;
            }
            // The unfiltered copy stays for comparison: a dump the filter left unchanged is not
            // written again.
            QByteArray filtered = bytes;
            bool accepted = SentryMinidump::scrub(filtered);
            if (accepted && filtered != bytes)
                accepted = rewriteFiltered(path, filtered);
            // A dump under another file name is filtered in place too, but neither sent nor
            // removed here.
            if (!report)
                continue;
            if (accepted)
                ready.append(path);
            else
                removeReport(path, options.databasePath);
        }
    }
    if (SentryGate::reportingEnabled(options.dsn, options.consent)) {
        if (!SentryReporterDetail::ensureStarted(options))
            return 0;
        QStringList captured;
        for (const QString &path : std::as_const(ready))
            if (!CrashKit::captureMinidump(path).isNull())
                captured.append(path);
        // Reports are deleted after a completed flush alone. Otherwise their filtered files stay
        // on disk, where the next call finds them again.
        if (!captured.isEmpty() && CrashKit::flush(kSendFlushMs))
            for (const QString &path : std::as_const(captured))
                removeReport(path, options.databasePath);
        return int(captured.size());
    }
    // Goes over every .dmp path seen, not just the accepted ones; those already removed during the
    // walk are simply missing.
    for (const QString &path : std::as_const(found))
        removeReport(path, options.databasePath);
    if (!options.databasePath.isEmpty())
        for (const QString &path : queuedEnvelopes(options.databasePath))
            QFile::remove(path);
    return 0;
}
