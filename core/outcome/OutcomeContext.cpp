/*
 * Turns a reply body into outcomes and a time zone in one pass, keeping no state between calls.
 * Unusable parts are left out one by one, so a bad entry costs neither its neighbours nor the
 * zone.
 */
#include "OutcomeContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

OutcomeContext OutcomeContext::parse(const QByteArray &body) {
    OutcomeContext context;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return context;
    const QJsonObject reply = document.object();
    QSet<QString> ids;
    // A missing or non-array field reads as an empty array: the loop does not run, and the zone is
    // still taken.
    for (const QJsonValue &element : reply.value(QLatin1String(OutcomeApi::kOutcomesKey)).toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QJsonValue id = entry.value(QLatin1String(OutcomeApi::kIdKey));
        const QJsonValue label = entry.value(QLatin1String(OutcomeApi::kLabelKey));
        if (!id.isString() || !label.isString())
            continue;
        OutcomeOption option{id.toString().trimmed(), label.toString().trimmed()};
        // Compared after trimming: "sale" and " sale " are one id, and the earlier entry wins.
        if (option.id.isEmpty() || option.label.isEmpty() || ids.contains(option.id))
            continue;
        ids.insert(option.id);
        context.outcomes.append(option);
    }
    const QJsonValue zone = reply.value(QLatin1String(OutcomeApi::kZoneKey));
    if (zone.isString())
        context.destinationTimeZone = zone.toString().trimmed();
    return context;
}
