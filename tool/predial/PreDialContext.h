// What the platform knows about a number before it is dialled, read field by field from its JSON reply; a plain value, any thread.
#pragma once

#include "tool/predial/CallingHours.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QString>
#include <QStringList>

#include <optional>

template<typename T>
struct PreDialField {
    bool present = false; // the field arrived well-formed
    T value{};
};

// Every field is optional and independent: a missing, null, mistyped or malformed one is simply
// not present. An empty, oversized or non-object body (a proxy's error page, say) is no context
// at all: it says nothing about the number, least of all that it may be dialled.
struct PreDialContext {
    // The largest body parse accepts; the client reads one byte more so a longer one is refused.
    static constexpr qsizetype MaxBodyBytes = 65536;

    PreDialField<QString> lineType; // "mobile", "landline", "invalid", "unknown"
    PreDialField<QDateTime> lastCallAt; // UTC
    PreDialField<QString> lastOutcome;
    PreDialField<int> attemptsToday;
    PreDialField<QDateTime> callbackAt; // UTC
    PreDialField<bool> dnc;
    PreDialField<QString> bestTime;
    PreDialField<QString> outgoingHealth; // "good", "fair", "poor"
    PreDialField<CallingHours::Window> callingHours;

    static std::optional<PreDialContext> parse(const QByteArray &body);
    bool anyPresent() const;
};

namespace PreDialFields {
// The panel's nine field keys, in display order.
const QStringList &fieldKeys();
// The instant in the machine's local time as "d MMM, HH:mm" in the default locale.
QString shortStamp(const QDateTime &instant);
// The instant as "d MMM, HH:mm" in the given zone, the zone named after it ("5 Jan, 14:00 New
// York time"), so that a time on the card never reads in a zone the card does not state; without
// a valid zone (or a name) it is the machine's local time, said as "your time".
QString zonedStamp(const QDateTime &instant, const QTimeZone &zone, const QString &zoneName);
} // namespace PreDialFields
