// The destination's local time judged against the calling window the platform sends: a badge and a verdict; pure, any thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

namespace CallingHours {

// Clock times in the destination's zone; the closing minute is outside. A window whose end is
// earlier in the day than its start runs past midnight.
struct Window {
    QTime start;
    QTime end;
    bool allowOverride = true; // outside, the agent may still call after confirming
};

enum class Badge { Unknown = 0, Green = 1, Amber = 2, Red = 3 };
enum class Verdict { NoObjection = 0, OutsideConfirm = 1, OutsideBlock = 2 };

struct Evaluation {
    bool known = false; // a valid zone and instant: the local time is known
    QDateTime localTime;
    Badge badge = Badge::Unknown;
    Verdict verdict = Verdict::NoObjection;
};

// A 24-hour "H:MM" or "HH:MM" clock time; invalid for anything else.
QTime parseClock(const QString &text);
Evaluation evaluate(const QDateTime &instant, const QTimeZone &zone, const Window &window);
// "green", "amber", "red"; "unknown" for any other value.
QString badgeName(Badge badge);

} // namespace CallingHours
