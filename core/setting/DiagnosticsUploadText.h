// What the privacy page says once "Send diagnostics" has run: what went where, or why nothing
// went; pure, any thread.
#pragma once

#include <QString>

class DiagnosticsUploadText {
public:
    struct Outcome {
        bool sent = false;
        qint64 bytes = 0;            // the log text handed to the upload, as UTF-8
        QString host;                // the crash-report service's host; empty when the build has none
        bool consent = false;        // crash reports switched on
        bool reporterActive = false; // crash reporting started
    };
    static QString message(const Outcome &outcome);
};
