// The facade's dates, times and durations: members of Utils beside Utils.cpp.
#include "Utils.h"
#include "UtilsCatalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

// Turns dates, times and durations into display text, answers calendar questions and builds a
// date-time from a wall time and a zone. getOffsettedUTC feeds several formatters: it rebuilds the
// same instant on a fixed offset instead of a zone, so 14:00 at +02:00 goes to 12:00 UTC, is moved
// back to 14:00 and is labelled +02:00. The elapsed and duration formatters that take no "now"
// read the clock and hand it to their overload that does. No state is kept here between calls, but
// many results depend on the clock, the default locale and the catalogue.
QDateTime Utils::getOffsettedUTC(const QDateTime &date) {
    const int offset = date.offsetFromUtc();
    const QDateTime shifted = date.toUTC().addSecs(offset);
    return QDateTime(shifted.date(), shifted.time(), Qt::OffsetFromUTC, offset);
}

QString Utils::formatTime(const QDateTime &date) {
    return date.toString(u"hh:mm"_s);
}

QString Utils::toTimeString(const QDateTime &date, const QString &format) {
    return getOffsettedUTC(date).toString(format);
}

QString Utils::toDateTimeString(const QDateTime &date, const QString &format) {
    // The day is read in the date's own zone and compared with the system's local day. On a match
    // the format argument is ignored and only the time is shown.
    if (date.date() == QDate::currentDate())
        return toTimeString(date, u"hh:mm:ss"_s);
    return getOffsettedUTC(date).toString(format);
}

QString Utils::toDateString(const QDateTime &date, const QString &format) {
    // QLocale writes the day and month names in the default locale, where QDateTime::toString with
    // a pattern would give English ones.
    return QLocale().toString(date, format.isEmpty() ? u"ddd d MMMM yyyy"_s : format);
}

QString Utils::toDateString(const QDate &date, const QString &format) {
    return QLocale().toString(date, format.isEmpty() ? u"ddd d, MMMM"_s : format);
}

QString Utils::toDateDayString(const QDateTime &date) {
    return QLocale().toString(date, u"d"_s);
}

QString Utils::toDateHourString(const QDateTime &date) {
    return QLocale().toString(date, u"hh:mm"_s);
}

QString Utils::toDateDayNameString(const QDateTime &date) {
    return QLocale().toString(date, u"ddd"_s);
}

QString Utils::toDateMonthString(const QDateTime &date) {
    return QLocale().toString(date, u"MMMM"_s);
}

QString Utils::toDateMonthAndYearString(const QDateTime &date) {
    return QLocale().toString(date, u"MMMM yyyy"_s);
}

// The flags are not independent: without includeTime the day text is returned before
// includeDateIfToday is looked at. With includeTime, a date of today gives "Today | 14:05" or,
// when includeDateIfToday is false, just "14:05". An invalid date gives an empty string.
QString Utils::formatDate(const QDateTime &date, bool includeTime, bool includeDateIfToday, const QString &format) {
    if (!date.isValid())
        return QString();
    const QDateTime shown = getOffsettedUTC(date);
    const QDate today = QDate::currentDate();
    QString day;
    if (shown.date() == today) {
        day = UtilsCatalogue::text("today", "Today");
    } else if (shown.date() == today.addDays(-1)) {
        day = UtilsCatalogue::text("yesterday", "Yesterday");
    } else {
        QString pattern = format;
        if (pattern.isEmpty()) {
            // The current year is taken at the date's own offset, so that around New Year both
            // years are read on the same clock. The year is written only when it differs.
            const int thisYear = QDateTime::currentDateTime().toOffsetFromUtc(shown.offsetFromUtc()).date().year();
            pattern = shown.date().year() == thisYear ? u"dd MMMM"_s : u"dd MMMM yyyy"_s;
        }
        IFacadePort *port = IFacadePort::instance();
        // The port's locale wins over the default one, which serves when there is no port
        // instance.
        const QLocale locale = port ? port->locale() : QLocale();
        day = locale.toString(shown, pattern);
    }
    if (!includeTime)
        return day;
    const QString time = shown.toString(u"hh:mm"_s);
    if (!includeDateIfToday && shown.date() == today)
        return time;
    return day + u" | "_s + time;
}

QString Utils::formatDateElapsedTime(const QDateTime &date) {
    return formatDateElapsedTime(date, QDateTime::currentDateTime());
}

QString Utils::formatDateElapsedTime(const QDateTime &date, const QDateTime &now) {
    // The zone conversion leaves the instant alone, so the difference is real elapsed seconds, not
    // a difference of wall clocks.
    const qint64 secs = date.secsTo(now.toTimeZone(date.timeZone()));
    const qint64 days = secs / 86400;
    // Days are whole blocks of 86400 seconds, so the weekday name serves from 1 up to just under 8
    // full days. At 691200 seconds the date itself takes over.
    if (days > 7)
        return formatDate(date, false, true, QString());
    if (days >= 1) {
        // The English day name is the translation key, so it must come from the C locale whatever
        // the user's language. Without a translation the English name is what shows.
        const QString english = QLocale::c().dayName(date.date().dayOfWeek(), QLocale::LongFormat);
        return QCoreApplication::translate("Utils", english.toUtf8().constData());
    }
    const qint64 hours = secs / 3600;
    if (hours > 0)
        return u"%1 h"_s.arg(hours);
    const qint64 rest = secs - hours * 3600;
    // A negative remainder is rounded down, not toward zero: -90 gives -2 minutes. This keeps the
    // seconds left over below within 0 to 59.
    const qint64 minutes = rest >= 0 ? rest / 60 : -((-rest + 59) / 60);
    if (minutes > 0)
        return u"%1 m"_s.arg(minutes);
    return u"%1 s"_s.arg(secs - hours * 3600 - minutes * 60);
}

QString Utils::formatElapsedTime(int seconds, bool dotsSeparator) {
    // The units are fixed lengths tried from the largest down: a year is 360 days, a month 30, a
    // week 7. The division drops the rest, so 45 days (3888000 seconds) count as one month.
    if (seconds >= 31104000)
        return UtilsCatalogue::countText("number_of_years", "one year", "%1 years", seconds / 31104000);
    if (seconds >= 2592000)
        return UtilsCatalogue::countText("number_of_month", "one month", "%1 months", seconds / 2592000);
    if (seconds >= 604800)
        return UtilsCatalogue::countText("number_of_weeks", "one week", "%1 weeks", seconds / 604800);
    if (seconds >= 86400)
        return UtilsCatalogue::countText("number_of_days", "one day", "%1 days", seconds / 86400);
    const int h = seconds / 3600;
    const int m = (seconds - 3600 * h) / 60;
    const int s = seconds - 3600 * h - 60 * m;
    if (dotsSeparator) {
        auto two = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
        QString result = two(m) + u':' + two(s);
        // Hours appear only from 3600 seconds on: 65 gives "01:05" and 3605 gives "01:00:05".
        if (seconds >= 3600)
            result = two(h) + u':' + result;
        return result;
    }
    QString result;
    if (seconds >= 3600)
        result += u"%1h "_s.arg(h);
    // Zero minutes are left out even between hours and seconds, so 3605 reads "1h 5s".
    if (m != 0)
        result += u"%1min "_s.arg(m);
    result += u"%1s"_s.arg(s);
    return result;
}

QString Utils::formatDuration(int durationMs) {
    return formatDuration(durationMs, QDateTime::currentDateTime());
}

QString Utils::formatDuration(int durationMs, const QDateTime &now) {
    // A countdown past its end (an expiry a moment ago) reads zero, never a time of yesterday.
    durationMs = std::max(durationMs, 0);
    // This counts midnights crossed from now, not blocks of 24 hours. Two minutes (120000 ms) from
    // 23:59 make 1 and read as tomorrow, while the same two minutes from noon make 0 and read
    // "02:00".
    const qint64 days = now.daysTo(now.addMSecs(durationMs));
    if (days <= 0) {
        const QTime time = QTime(0, 0).addMSecs(durationMs);
        return time.toString(time.hour() > 0 ? u"hh:mm:ss"_s : u"mm:ss"_s);
    }
    if (days == 1)
        return UtilsCatalogue::text("duration_tomorrow", "Tomorrow");
    // An int of milliseconds spans less than 25 days, so the narrowing of the day count loses
    // nothing.
    return UtilsCatalogue::countText("duration_number_of_days", "%n day", "%n days", int(days));
}

bool Utils::isCurrentDay(const QDateTime &date) {
    // Now is moved into the date's zone first, so both days are read on the same calendar.
    return QDateTime::currentDateTime().toTimeZone(date.timeZone()).date() == date.date();
}

bool Utils::isCurrentDay(const QDate &date) {
    return date == QDate::currentDate();
}

bool Utils::isCurrentMonth(const QDate &date) {
    const QDate today = QDate::currentDate();
    return date.month() == today.month() && date.year() == today.year();
}

bool Utils::isCurrentYear(const QDate &date) {
    return date.year() == QDate::currentDate().year();
}

bool Utils::datesAreEqual(const QDate &a, const QDate &b) {
    // Invalid dates have 0 for all three parts, so two of them compare equal.
    return a.day() == b.day() && a.month() == b.month() && a.year() == b.year();
}

bool Utils::dateIsInMonth(const QDate &a, int month, int year) {
    return a.month() == month && a.year() == year;
}

QDateTime Utils::createDateTime(const QDate &date, int hour, int min, const QTimeZone &timeZone) {
    // The wall time read with the offsets in force a day before and a day after: the one that
    // maps back to itself is the time; when both do (an hour repeated by a change) or neither
    // does (an hour skipped), the offset before the change decides.
    const QDateTime wall(date, QTime(hour, min), Qt::UTC);
    // Only an invalid date or zone ends here: for a valid date, QDateTime takes an hour or minute
    // out of range as midnight.
    if (!wall.isValid() || !timeZone.isValid())
        return QDateTime(date, QTime(hour, min), timeZone);
    const int before = timeZone.offsetFromUtc(wall.addDays(-1));
    const int after = timeZone.offsetFromUtc(wall.addDays(1));
    // Offsets are positive east of UTC, so subtracting one from the wall time gives the UTC
    // instant to test.
    auto maps = [&](int offset) { return timeZone.offsetFromUtc(wall.addSecs(-offset)) == offset; };
    // Take a change from +01:00 to +02:00 at 02:00 and a wall time of 02:30. Neither offset maps
    // back, so +01:00 is used, giving 01:30 UTC, which the zone shows as 03:30. For a repeated
    // hour the first of the two passes is chosen.
    const int offset = (!maps(before) && maps(after)) ? after : before;
    return wall.addSecs(-offset).toTimeZone(timeZone);
}

QDateTime Utils::getCurrentDateTimeLocal() {
    return QDateTime::currentDateTime().toTimeZone(QTimeZone::systemTimeZone());
}

QDateTime Utils::getCurrentDateTimeUtc() {
    return QDateTime::currentDateTimeUtc();
}

QDateTime Utils::addSecs(const QDateTime &date, int secs) {
    return date.addSecs(secs);
}

QDateTime Utils::addYears(const QDateTime &date, int years) {
    // 29 February moved to a year that is not a leap year becomes 28 February.
    return date.addYears(years);
}

int Utils::getYear(const QDate &date) {
    return date.year();
}

int Utils::secsTo(const QString &start, const QString &end) {
    const QTime from = QTime::fromString(start, u"hh:mm"_s);
    const QTime to = QTime::fromString(end, u"hh:mm"_s);
    if (!from.isValid() || !to.isValid())
        return 0;
    // Both times belong to one day, without wrapping at midnight: "22:00" to "06:00" gives -57600.
    // The 0 for unreadable text can't be told from two equal times.
    return from.secsTo(to);
}

int Utils::timeOffset(const QTime &start, const QTime &end) {
    return start.secsTo(end);
}

int Utils::timeOffset(const QDateTime &start, const QDateTime &end) {
    return int(start.secsTo(end));
}

int Utils::daysOffset(const QDateTime &start, const QDateTime &end) {
    // Counts calendar days, so 23:55 to 00:05 the next night is 1.
    return int(start.daysTo(end));
}
