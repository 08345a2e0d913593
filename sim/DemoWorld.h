// The demo call centre: a supervisor, a team lead, two agents, outcomes, a do-not-call number,
// voicemails, voices, a portal account, an OIDC client, two edges and a stable release; and, for
// the demo program, a number that is outside its calling hours whenever the demo is started.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace sim {

class PlatformWorld;

class DemoWorld {
public:
    // Its stamps (last calls, callbacks, voicemails, cues) are relative to today (UTC): what
    // happened "yesterday" in the demo happened yesterday.
    static QJsonObject json(const QDate &today = QDateTime::currentDateTimeUtc().date());

    // A number of a country with one time zone, where it is about one in the morning at `now`:
    // outside the calling hours it is given (09:00 to 17:00, no override) for several hours
    // whenever the demo starts, so that a person trying it meets the calling-hours guard.
    struct OutOfHoursNumber {
        QString number;
        QString zone;       // IANA id, the zone the phone finds for the number
        QString localTime;  // "HH:mm" there at `now`
    };
    static OutOfHoursNumber outOfHoursNumber(const QDateTime &now);
    // Adds that number's pre-dial context to the world and returns it.
    static OutOfHoursNumber addOutOfHoursNumber(PlatformWorld &world, const QDateTime &now);
    static constexpr int kCallingHoursStart = 9; // the number's calling hours, local time
    static constexpr int kCallingHoursEnd = 17;

    // The number the demo has the user call (New York), with calling hours of twelve whole hours
    // around its local time at `now` (from four hours before): the user's first call goes through at whatever hour the
    // demo starts (the out-of-hours number above is the one that meets the guard), and what the
    // job stories see does not depend on the hour they run at.
    static constexpr const char *kDemoNumber = "+12125550101";
    static void openDemoNumberHours(PlatformWorld &world, const QDateTime &now);
};

} // namespace sim
