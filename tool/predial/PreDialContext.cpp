/*
 * Turns a JSON reply into a context and formats its instants for display. parse rejects the body
 * as a whole for its size or its outer shape; after that each pcSet helper checks one value and
 * marks the field present only once that value has passed. A helper that rejects a value writes
 * nothing, so the field keeps the default it had in the new context and the other fields are
 * unaffected.
 */
#include "tool/predial/PreDialContext.h"

#include "tool/DateStamp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype PcMaxTextLength = 200;
constexpr double PcMaxAttempts = 10000;

void pcSetInstant(PreDialField<QDateTime> &field, const QJsonValue &value) {
    if (!value.isString())
        return;
    // A time with an offset is converted, so 10:00 at +02:00 is kept as 08:00 UTC; Qt reads one
    // without an offset as the machine's local time.
    const QDateTime at = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!at.isValid())
        return;
    field.value = at.toUTC();
    field.present = true;
}

// The value is lower-cased before the comparison, so " Mobile " is kept as "mobile"; the accepted
// names must therefore be given in lower case.
void pcSetEnum(PreDialField<QString> &field, const QJsonValue &value, const QStringList &accepted) {
    if (!value.isString())
        return;
    const QString name = value.toString().trimmed().toLower();
    if (!accepted.contains(name))
        return;
    field.value = name;
    field.present = true;
}

void pcSetText(PreDialField<QString> &field, const QJsonValue &value) {
    if (!value.isString())
        return;
    QString text = value.toString().trimmed();
    if (text.size() > PcMaxTextLength)
        text.truncate(PcMaxTextLength);
    if (text.isEmpty())
        return;
    field.value = text;
    field.present = true;
}

void pcSetCount(PreDialField<int> &field, const QJsonValue &value) {
    if (!value.isDouble())
        return;
    const double v = value.toDouble();
    // Written as a negated range so that a NaN would fail too, and tested before the conversion so
    // that int(v) cannot overflow. 3.0 is kept as 3; 2.5 and 10001 leave the field absent rather
    // than being rounded or clamped.
    if (!(v >= 0 && v <= PcMaxAttempts) || std::floor(v) != v)
        return;
    field.value = int(v);
    field.present = true;
}

void pcSetWindow(PreDialField<CallingHours::Window> &field, const QJsonObject &hours) {
    // A value that is not a string reads as an empty text, which is no clock time.
    const QTime start = CallingHours::parseClock(hours.value(u"start"_s).toString());
    const QTime end = CallingHours::parseClock(hours.value(u"end"_s).toString());
    if (!start.isValid() || !end.isValid() || start == end)
        return;
    const QJsonValue overrideValue = hours.value(u"allowOverride"_s);
    // An allowOverride that is missing or not a boolean counts as true. The start may be later
    // than the end; only equal times are turned away above.
    field.value = CallingHours::Window{start, end, overrideValue.isBool() ? overrideValue.toBool() : true};
    field.present = true;
}
} // namespace

std::optional<PreDialContext> PreDialContext::parse(const QByteArray &body) {
    PreDialContext c;
    if (body.isEmpty() || body.size() > MaxBodyBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A top-level array is refused here, while an object with none of the known keys still gives a
    // context, with nothing present.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    pcSetEnum(c.lineType, o.value(u"lineType"_s), {u"mobile"_s, u"landline"_s, u"invalid"_s, u"unknown"_s});
    if (const QJsonValue history = o.value(u"history"_s); history.isObject()) {
        const QJsonObject h = history.toObject();
        pcSetInstant(c.lastCallAt, h.value(u"lastCallAt"_s));
        pcSetText(c.lastOutcome, h.value(u"lastOutcome"_s));
        pcSetCount(c.attemptsToday, h.value(u"attemptsToday"_s));
        pcSetInstant(c.callbackAt, h.value(u"callbackAt"_s));
    }
    // The text "true" or the number 1 is not a JSON boolean and leaves the field absent.
    if (const QJsonValue dnc = o.value(u"dnc"_s); dnc.isBool()) {
        c.dnc.value = dnc.toBool();
        c.dnc.present = true;
    }
    pcSetText(c.bestTime, o.value(u"bestTime"_s));
    pcSetEnum(c.outgoingHealth, o.value(u"outgoingHealth"_s), {u"good"_s, u"fair"_s, u"poor"_s});
    if (const QJsonValue hours = o.value(u"callingHours"_s); hours.isObject())
        pcSetWindow(c.callingHours, hours.toObject());
    return c;
}

// A field added to the struct has to be added to this list too, or a context holding only that
// field would count as empty.
bool PreDialContext::anyPresent() const {
    return lineType.present || lastCallAt.present || lastOutcome.present || attemptsToday.present ||
           callbackAt.present || dnc.present || bestTime.present || outgoingHealth.present || callingHours.present;
}

namespace PreDialFields {
// These are not the JSON names: "lastCall" stands for lastCallAt and "hours" for callingHours, for
// example.
const QStringList &fieldKeys() {
    static const QStringList keys = {u"lineType"_s, u"lastCall"_s, u"lastOutcome"_s, u"attempts"_s, u"callback"_s,
                                     u"dnc"_s,      u"bestTime"_s, u"health"_s,      u"hours"_s};
    return keys;
}

QString shortStamp(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    return DateStamp::dayAndTime(instant);
}

QString zonedStamp(const QDateTime &instant, const QTimeZone &zone, const QString &zoneName) {
    if (!instant.isValid())
        return {};
    if (!zone.isValid() || zoneName.isEmpty())
        return u"%1 your time"_s.arg(shortStamp(instant));
    // Both texts go into one arg call, so a "%1" inside the zone name is not taken for a
    // placeholder, as it could be with chained calls.
    return u"%1 %2 time"_s.arg(DateStamp::dayAndTimeIn(instant, zone), zoneName);
}
} // namespace PreDialFields
