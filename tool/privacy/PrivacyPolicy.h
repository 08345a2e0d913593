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
    // Compiles, on the calling thread, the file rules that the lines of a start reach: a key
    // such as a password or token, a bearer value, the SIP headers, an ICE password, an
    // address. Each rule is otherwise compiled by the first line that needs it, on the thread
    // writing the log, which the start then waits for (the largest take several milliseconds).
    static void prepareFileRules();

    // Hides the digits of every number in a text shown on screen while privacy mode is on.
    static QString maskDisplay(const QString &text, bool enabled);

    // Call-history retention: whole days, 0 keeps entries for ever.
    static bool validRetentionDays(int days);
    // Times are seconds since the Unix epoch.
    static bool expired(qint64 entryTime, qint64 now, int days);
};
