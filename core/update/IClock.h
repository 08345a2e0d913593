// Port of the update controller to the time of day; GUI thread.
#pragma once

#include <QDateTime>
#include <QTimeZone>

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime nowUtc() const = 0;
    // The zone of the tonight deadline.
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }
};
