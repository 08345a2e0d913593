// Whether crash reporting may run at all; pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>

class SentryGate {
public:
    // The kit's start, given the trimmed DSN in UTF-8 and the caller's data.
    using Init = bool (*)(const QByteArray &dsn, void *userData);

    // True with consent and a DSN that is non-empty after trimming.
    static bool reportingEnabled(const QString &dsn, bool consent);
    // True when the DSN is non-empty after trimming.
    static bool compiledDsnPresent(const QString &dsn);
    // The same for the built-in DSN.
    static bool compiledDsnPresent();
    // The built-in crash-report DSN (a build setting), trimmed; empty when the build has none.
    static QString compiledDsn();
    // Runs init once when reporting is enabled and init is set; its result, else false.
    static bool activate(const QString &dsn, bool consent, Init init, void *userData);
};
