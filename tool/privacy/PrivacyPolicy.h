// Decides what of a log line, a shown number or a call-history entry may be kept; pure static functions, any thread.
#pragma once

#include <QString>
#include <QtGlobal>

class PrivacyPolicy {
public:
    PrivacyPolicy() = delete;

    // Console and crash-report rule set: a line naming a credential is dropped whole,
    // identities, digit runs and endpoints become markers.
    static QString redactLog(const QString &text);
    // Log-file rule set: call ids become stable short tokens, credentials are removed
    // value by value, phone numbers keep their last four digits, endpoints are removed.
    static QString redactLogForFile(const QString &text);

    // Hides the digits of every number in a text shown on screen while privacy mode is on.
    static QString maskDisplay(const QString &text, bool enabled);

    // Call-history retention: whole days, 0 keeps entries for ever.
    static bool validRetentionDays(int days);
    // Times are seconds since the Unix epoch.
    static bool expired(qint64 entryTime, qint64 now, int days);
};
