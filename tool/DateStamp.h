#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The program's one way of writing an instant as a day and a time ("2 Jan, 21:36"), in the user's
// locale; any thread.
namespace DateStamp {
// The instant in local time; empty for an invalid one.
QString dayAndTime(const QDateTime &instant);
// The instant in the given zone; in local time when the zone is not valid.
QString dayAndTimeIn(const QDateTime &instant, const QTimeZone &zone);
} // namespace DateStamp
