// A callback moment typed in the called party's time zone, its zone label and its UTC form;
// stateless, GUI thread.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

struct CallbackTime {
    bool valid = false;
    QString atUtc;    // "2025-01-15T14:30:00Z"; empty when not valid
    QString timeZone; // the zone the time was typed in, as passed; empty when not valid
    QString label;    // labelFor(timeZone, date); shown, never sent

    // The system's time-zone database knows the identifier (taken as it is: no trimming).
    static bool isKnownZone(const QString &zone);
    // "America/New York (UTC-05:00)": the offset in force at noon of the date (today when the
    // date is not valid); empty for an unknown zone.
    static QString labelFor(const QString &zone, const QDate &date);
    // The local date and time (seconds dropped) in the zone, as a UTC moment. A time the clocks
    // skip or repeat is read with the offset in force before the change: a skipped time lands
    // later by the gap, a repeated one is its first occurrence.
    static CallbackTime convert(const QDate &date, const QTime &time, const QString &zone);
};
