/*
 * Answers each read from one fixed QTimeZone, taking offsets for the moment of the call, so a zone
 * with daylight saving can give another offsetFromUtc later.
 */
#include "TimeZoneModel.h"

#include <QDateTime>
#include <QJSEngine>
#include <QLocale>

TimeZoneModel::TimeZoneModel(const QTimeZone &zone, QObject *parent) : QObject(parent), m_zone(zone) {
    // Without this, the QML engine could garbage-collect a parentless model handed to it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

TimeZoneModel::~TimeZoneModel() = default;

int TimeZoneModel::getOffsetFromUtc() const {
    return m_zone.offsetFromUtc(QDateTime::currentDateTime());
}

int TimeZoneModel::getStandardTimeOffset() const {
    return m_zone.standardTimeOffset(QDateTime::currentDateTime());
}

QString TimeZoneModel::getCountryName() const {
    return QLocale::territoryToString(m_zone.territory());
}

QString TimeZoneModel::getDisplayName() const {
    return m_zone.displayName(QTimeZone::GenericTime, QTimeZone::LongName, QLocale());
}
