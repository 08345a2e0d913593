/*
 * Judges an instant against a daily calling window by minutes counted from the opening time,
 * modulo one day. parseClock makes the window's ends from text, evaluate yields local time, badge
 * and verdict, and badgeName turns the badge into text. Without a valid zone, instant or window
 * the badge stays Unknown and nothing objects to the call.
 */
#include "tool/predial/CallingHours.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace CallingHours {
namespace {
constexpr int ChMinutesPerDay = 1440;
// The amber band: the first and the last 30 minutes of an open window.
constexpr int ChAmberMinutes = 30;

int chMinuteOfDay(const QTime &time) {
    return time.hour() * 60 + time.minute();
}

int chWrap(int minutes) {
    // The remainder keeps the sign in C++, so a day is added: -960 becomes 480.
    return ((minutes % ChMinutesPerDay) + ChMinutesPerDay) % ChMinutesPerDay;
}
} // namespace

QTime parseClock(const QString &text) {
    static const QRegularExpression clock(u"^([01]?\\d|2[0-3]):([0-5]\\d)$"_s);
    const auto match = clock.match(text.trimmed());
    if (!match.hasMatch())
        return QTime();
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), 0, 0);
}

Evaluation evaluate(const QDateTime &instant, const QTimeZone &zone, const Window &window) {
    Evaluation e;
    if (!zone.isValid() || !instant.isValid())
        return e;
    e.known = true;
    e.localTime = instant.toTimeZone(zone);
    // Two equal ends are no window at all.
    if (!window.start.isValid() || !window.end.isValid() || window.start == window.end)
        return e;
    const int now = chMinuteOfDay(e.localTime.time());
    const int s = chMinuteOfDay(window.start);
    // For 22:00 to 06:00 the length is 360 - 1320, wrapped to 480; at 01:00 elapsed is 60 - 1320,
    // wrapped to 180, hence inside.
    const int length = chWrap(chMinuteOfDay(window.end) - s);
    const int elapsed = chWrap(now - s);
    if (elapsed < length) {
        // For 09:00 to 18:00, amber covers 09:00-09:29 and 17:30-17:59; 18:00 is already red.
        const bool nearEdge = length - elapsed <= ChAmberMinutes || elapsed <= ChAmberMinutes - 1;
        e.badge = nearEdge ? Badge::Amber : Badge::Green;
        return e;
    }
    e.badge = Badge::Red;
    e.verdict = window.allowOverride ? Verdict::OutsideConfirm : Verdict::OutsideBlock;
    return e;
}

QString badgeName(Badge badge) {
    switch (badge) {
    case Badge::Green:
        return u"green"_s;
    case Badge::Amber:
        return u"amber"_s;
    case Badge::Red:
        return u"red"_s;
    case Badge::Unknown:
        break;
    }
    return u"unknown"_s;
}

} // namespace CallingHours
