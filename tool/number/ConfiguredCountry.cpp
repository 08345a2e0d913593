/*
 * Keeps one process-wide country string behind a mutex: get and set lock before calling value,
 * since the reference it returns carries no lock itself.
 */
#include "ConfiguredCountry.h"

namespace ConfiguredCountry {

namespace detail {
QString &value() {
    static QString country;
    return country;
}
QMutex &mutex() {
    static QMutex lock;
    return lock;
}
} // namespace detail

QString get() {
    QMutexLocker lock(&detail::mutex());
    return detail::value();
}

void set(const QString &country) {
    QMutexLocker lock(&detail::mutex());
    if (detail::value() != country)
        detail::value() = country;
}

} // namespace ConfiguredCountry
