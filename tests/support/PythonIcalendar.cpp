/*
 * Pipes the calendar bytes into a short Python script, passed to the interpreter with -c, and
 * parses the one JSON object it prints.
 */
#include "tests/support/PythonIcalendar.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {
// /usr/bin/python3: the python3 first on a developer's PATH may not load Debian's modules.
const QString kReader = uR"(
import sys, json
from icalendar import Calendar
cal = Calendar.from_ical(sys.stdin.buffer.read())
events = [c for c in cal.walk() if c.name == 'VEVENT']
ev = events[0] if events else {}
def text(name):
    v = ev.get(name)
    return None if v is None else str(v)
def when(name):
    return ev.decoded(name).strftime('%Y-%m-%dT%H:%M:%S%z') if ev.get(name) is not None else None
org = ev.get('organizer')
atts = ev.get('attendee', [])
if not isinstance(atts, list): atts = [atts]
print(json.dumps({
  'events': len(events), 'method': str(cal.get('method')), 'summary': text('summary'),
  'description': text('description'), 'location': text('location'), 'url': text('url'),
  'uid': text('uid'), 'status': text('status'), 'sequence': text('sequence'),
  'start': when('dtstart'), 'end': when('dtend'),
  'organizer': None if org is None else str(org), 'organizerName': None if org is None else org.params.get('CN'),
  'attendees': [str(a) for a in atts], 'attendeeNames': [a.params.get('CN') for a in atts]}))
)"_s;
} // namespace

QJsonObject readWithPythonIcalendar(const QByteArray &calendar) {
    QProcess child;
    child.start(u"/usr/bin/python3"_s, {u"-c"_s, kReader});
    child.write(calendar);
    // The script reads to the end of its input before it parses, so without this it would wait
    // until the timeout.
    child.closeWriteChannel();
    // Catches a failed start, a run of over a minute, a crash, and a Python exception, which exits
    // with 1.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning().noquote() << "icalendar reader failed:" << child.readAllStandardError();
        return {};
    }
    // A calendar without a VEVENT is no failure: events is then 0 and the event's texts are null,
    // so the object is not empty.
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}
