// Hands error and fatal log lines to the crash-report kit; any thread.
// Minimal placeholder: crash reporting is never active here, so only the in-memory
// breadcrumb list is kept. The crash-reporting issue replaces it with the real reporter.
#pragma once

#include <QList>
#include <QString>

class SentryReporter {
public:
    struct Breadcrumb {
        QString level; // "error" or "fatal"
        QString category;
        QString text;
    };

    static void addErrorBreadcrumb(const QString &category, const QString &text);
    static void captureFatal(const QString &category, const QString &text);

    // The breadcrumbs added so far, oldest first; for the diagnostics of the placeholder.
    static QList<Breadcrumb> breadcrumbs();
    static void clearBreadcrumbs();
};
