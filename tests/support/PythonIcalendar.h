// Reads iCalendar text with Debian's Python icalendar (an independent reader) and gives the
// first event's values as JSON; for the tests of what the program writes or sends.
#pragma once

#include <QByteArray>
#include <QJsonObject>

// Keys: events (number of VEVENTs), method, summary, description, location, url, uid, status,
// sequence, start and end (ISO with offset), organizer, organizerName, attendees,
// attendeeNames. Empty when the reader fails (its error is logged as a warning).
QJsonObject readWithPythonIcalendar(const QByteArray &calendar);
