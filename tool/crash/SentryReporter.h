// Hands error and fatal log lines to the crash-report kit; any thread.
// Minimal placeholder: there is no transport here, so nothing ever leaves the process. Only
// the in-memory breadcrumb list and the reporting state (started with the user's consent,
// withdrawn without it) are kept, and every upload is refused. The crash-reporting issue
// replaces it with the real reporter behind the same interface.
#pragma once

#include <QList>
#include <QString>

class SentryReporter {
public:
    // What starts crash reporting. The placeholder reads none of it.
    struct Options {
        QString dsn;
        bool consent = false;
        QString databasePath;
        QString handlerPath;
        QString release;
        QString environment;
        void *transportFactory = nullptr; // optional, with its user data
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

    static void addErrorBreadcrumb(const QString &category, const QString &text);
    static void captureFatal(const QString &category, const QString &text);

    // The breadcrumbs added so far, oldest first; for the diagnostics of the placeholder.
    static QList<Breadcrumb> breadcrumbs();
    static void clearBreadcrumbs();

    // Sends the (scrubbed) diagnostics text as one report; true only when it was flushed to
    // the crash-report service. Blocks for up to the flush limit: never call it on the GUI
    // thread. The placeholder is never active, so it always answers false.
    static bool uploadDiagnosticsText(const QString &text, const Options &options);

    // Starts reporting when the options carry the user's consent (once; nothing more while
    // active); true while reporting runs. Without consent nothing starts and false comes back.
    static bool start(const Options &options);
    static bool isActive();
    // Stops reporting and discards what was gathered, unsent.
    static void withdraw(const Options &options);
    // Waits at most that long for queued reports; true when none is left (the placeholder
    // queues none).
    static bool flush(int milliseconds);
    // Ends the process abnormally so that a crash report is made; never returns.
    [[noreturn]] static void crashForTest();

    // The host of the edge in use, kept trimmed as the report tag "edge"; an empty host or an
    // IP literal removes the tag. The placeholder keeps the value only.
    static void setEdgeHost(const QString &host);
    static QString edgeHost();
};
