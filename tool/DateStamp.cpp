#include "DateStamp.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// Day of the month, the month's short name and a 24-hour time, the way the call-centre screens
// write them; the locale gives the month's name.
const QString kPattern = u"d MMM, HH:mm"_s;
} // namespace

namespace DateStamp {
QString dayAndTime(const QDateTime &instant) {
    return dayAndTimeIn(instant, QTimeZone());
}

QString dayAndTimeIn(const QDateTime &instant, const QTimeZone &zone) {
    if (!instant.isValid())
        return {};
    return QLocale().toString(zone.isValid() ? instant.toTimeZone(zone) : instant.toLocalTime(), kPattern);
}
} // namespace DateStamp
