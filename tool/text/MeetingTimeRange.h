// The clock times and the zone of a meeting's time range as the computer shows them; GUI thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// A meeting is shown at the computer's own zone, not the meeting's: the start and end as
// "hh:mm" of local time and the zone as its offset from UTC at the start, in hours and minutes
// ("UTC+05:30", "UTC-03:30", "UTC+00:00"), so a half-hour zone is told as it is. Empty texts
// while the start is invalid or the meeting lasts no time.
class MeetingTimeRange : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(int durationMinutes READ durationMinutes WRITE setDurationMinutes NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(QString startTime READ startTime NOTIFY changed)
    Q_PROPERTY(QString endTime READ endTime NOTIFY changed)
    Q_PROPERTY(QString zone READ zone NOTIFY changed)

public:
    explicit MeetingTimeRange(QObject *parent = nullptr);

    QDateTime start() const { return m_start; }
    void setStart(const QDateTime &start);
    int durationMinutes() const { return m_durationMinutes; }
    void setDurationMinutes(int minutes);

    bool valid() const { return m_start.isValid() && m_durationMinutes != 0; }
    QString startTime() const;
    QString endTime() const;
    QString zone() const;

    // "UTC" and the local zone's signed offset at that instant as ±hh:mm.
    static QString utcOffsetLabel(const QDateTime &at);

signals:
    void changed();

private:
    QDateTime m_start;
    int m_durationMinutes = 0;
};
