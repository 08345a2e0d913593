/*
 * Returns the system time in UTC, read afresh on each call.
 */
#include "SystemClock.h"

QDateTime SystemClock::nowUtc() const {
    return QDateTime::currentDateTimeUtc();
}
