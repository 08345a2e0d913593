// The ISO country of the default account's international prefix, shared by every thread.
// Written only by the core owner (SDK thread); read from any thread.
#pragma once

#include <QMutex>
#include <QString>

namespace ConfiguredCountry {

namespace detail {
// Both made on first use; every access to the value holds the mutex.
QString &value();
QMutex &mutex();
} // namespace detail

// A copy taken under the mutex; empty when no country is configured.
QString get();
// Stores the value when it differs from the stored one.
void set(const QString &country);

} // namespace ConfiguredCountry
