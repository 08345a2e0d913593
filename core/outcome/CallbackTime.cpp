#include "CallbackTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDaySeconds = 24 * 3600;

// The moment the zone shows the local time at, resolved as convert() documents. Qt 6.4 gives
// an invalid date-time for a skipped local time and the second occurrence of a repeated one,
// so the two offsets around the local time are tried by hand: the offset a day before is the
// one in force before any change, and it is kept unless only the later one fits.
QDateTime callbackMomentIn(const QDate &date, const QTime &time, const QTimeZone &zone) {
    const qint64 localAsUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(localAsUtc - kDaySeconds, Qt::UTC));
    const int after = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(localAsUtc + kDaySeconds, Qt::UTC));
    const auto fits = [&](int offset) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(localAsUtc - offset, Qt::UTC)) == offset;
    };
    const int offset = (fits(before) || !fits(after)) ? before : after;
    return QDateTime::fromSecsSinceEpoch(localAsUtc - offset, zone);
}
} // namespace

bool CallbackTime::isKnownZone(const QString &zone) {
    return !zone.isEmpty() && QTimeZone(zone.toUtf8()).isValid();
}

QString CallbackTime::labelFor(const QString &zone, const QDate &date) {
    if (!isKnownZone(zone))
        return QString();
    const QTimeZone tz(zone.toUtf8());
    const QDate reference = date.isValid() ? date : QDate::currentDate();
    const int offset = callbackMomentIn(reference, QTime(12, 0), tz).offsetFromUtc();
    const int magnitude = std::abs(offset);
    return u"%1 (UTC%2%3:%4)"_s.arg(QString(zone).replace(u'_', u' '), offset < 0 ? u"-"_s : u"+"_s)
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
}

CallbackTime CallbackTime::convert(const QDate &date, const QTime &time, const QString &zone) {
    CallbackTime result;
    if (!date.isValid() || !time.isValid() || !isKnownZone(zone))
        return result;
    const QDateTime moment = callbackMomentIn(date, QTime(time.hour(), time.minute()), QTimeZone(zone.toUtf8()));
    if (!moment.isValid())
        return result;
    result.valid = true;
    result.atUtc = moment.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
    result.timeZone = zone;
    result.label = labelFor(zone, date);
    return result;
}
