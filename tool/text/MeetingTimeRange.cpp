/*
 * Derives the displayed texts from a start and a duration on each read, so nothing is cached and
 * one changed signal serves all properties.
 */
#include "tool/text/MeetingTimeRange.h"

#include <QLocale>

using namespace Qt::StringLiterals;

MeetingTimeRange::MeetingTimeRange(QObject *parent) : QObject(parent) {
}

void MeetingTimeRange::setStart(const QDateTime &start) {
    // QDateTime's == compares instants, so the same moment given in UTC instead of local time
    // needs the second test to count as a change.
    if (m_start == start && m_start.timeSpec() == start.timeSpec())
        return;
    m_start = start;
    emit changed();
}

void MeetingTimeRange::setDurationMinutes(int minutes) {
    if (m_durationMinutes == minutes)
        return;
    m_durationMinutes = minutes;
    emit changed();
}

QString MeetingTimeRange::startTime() const {
    return valid() ? QLocale().toString(m_start.toLocalTime(), u"hh:mm"_s) : QString();
}

QString MeetingTimeRange::endTime() const {
    if (!valid())
        return {};
    return QLocale().toString(m_start.toLocalTime().addSecs(qint64(m_durationMinutes) * 60), u"hh:mm"_s);
}

QString MeetingTimeRange::zone() const {
    return valid() ? utcOffsetLabel(m_start) : QString();
}

QString MeetingTimeRange::utcOffsetLabel(const QDateTime &at) {
    const int offset = at.toLocalTime().offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    // An offset of -12600 seconds gives 210 minutes, so 3 and 30: "UTC-03:30".
    return (offset < 0 ? u"UTC-"_s : u"UTC+"_s) + u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}
