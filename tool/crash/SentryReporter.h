// Starts and stops crash reporting with the user's consent, keeps the report tags, turns log
// lines into breadcrumbs and events, and sends stored crash dumps after filtering; static
// members with process-wide state, any thread.
#pragma once

#include "tool/crash/kit/CrashTransport.h"

#include <QList>
#include <QString>

class SentryReporter {
public:
    // What starts crash reporting; built by the caller for each call.
    struct Options {
        QString dsn;
        bool consent = false;
        QString databasePath; // the crash database, owner-only
        QString handlerPath;  // the crash handler program
        QString release;
        QString environment; // also the tag "channel"
        CrashTransportFactory transportFactory = nullptr; // optional, replaces the HTTPS transport
        void *transportUserData = nullptr;
    };

    struct Breadcrumb {
        QString level; // "error" or "fatal"
        QString category;
        QString text;
    };

    // This application's options: the compiled DSN, the reporter's database under the
    // application's local data, the handler next to the executable, this release, "beta".
    static Options applicationOptions(bool consent);

    // Filters the stored reports (sending them with consent, deleting them without) and starts
    // the kit when consent and a DSN allow it; true when reporting runs afterwards. Nothing is
    // done again while it runs.
    static bool start(const Options &options);
    // Stops reporting and deletes every stored report unsent.
    static void withdraw(const Options &options);
    static void close();
    static bool isActive();
    // Waits at most that long for queued reports; true when everything was handed over.
    static bool flush(int milliseconds);

    // The host of the edge in use, kept trimmed as the report tag "edge"; an empty host or an
    // IP literal removes the tag.
    static void setEdgeHost(const QString &host);
    static QString edgeHost();

    // Only while reporting runs; every text is scrubbed first.
    static void addErrorBreadcrumb(const QString &category, const QString &text);
    static void captureError(const QString &category, const QString &text);
    // Also waits up to 2000 ms for the report to leave.
    static void captureFatal(const QString &category, const QString &text);
    // The breadcrumbs the next report carries, oldest first; none while reporting is off.
    static QList<Breadcrumb> breadcrumbs();

    // Ends the process abnormally so that a crash report is made; never returns.
    [[noreturn]] static void crashForTest();

    // Filters every stored dump, sends the accepted ones with consent (deleting them once
    // sent) and deletes every report and queued envelope without; the number sent.
    static int processPendingMinidumps(const Options &options);

    // Sends the scrubbed text as an attachment of one diagnostics event; true only when it was
    // handed over within 2000 ms. Blocks: never call it on the GUI thread.
    static bool uploadDiagnosticsText(const QString &text, const Options &options);
};
