// One time zone of the platform's database as a QML object; read from any thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimeZone>

// The values are computed at each read, at the current date and time; the object never
// changes, so it carries no signal.
class TimeZoneModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QTimeZone timezone READ getTimeZone CONSTANT)
    Q_PROPERTY(int offsetFromUtc READ getOffsetFromUtc CONSTANT)
    Q_PROPERTY(int standardTimeOffset READ getStandardTimeOffset CONSTANT)
    Q_PROPERTY(QString countryName READ getCountryName CONSTANT)
    Q_PROPERTY(QString displayName READ getDisplayName CONSTANT)

public:
    // QML never owns it.
    explicit TimeZoneModel(const QTimeZone &zone, QObject *parent = nullptr);
    ~TimeZoneModel() override;

    QTimeZone getTimeZone() const { return m_zone; }
    // Seconds; daylight saving included.
    int getOffsetFromUtc() const;
    // Seconds.
    int getStandardTimeOffset() const;
    QString getCountryName() const;
    QString getDisplayName() const;

private:
    const QTimeZone m_zone;
};
