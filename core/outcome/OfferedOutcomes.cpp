/*
 * Reads the outcomes a call context offers, all or nothing: one malformed entry refuses the whole
 * list. A missing field gives an empty list, which callers can tell from the nullopt of a
 * malformed one.
 */
#include "OfferedOutcomes.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

std::optional<QList<OfferedOutcomes::Outcome>> OfferedOutcomes::read(const QJsonObject &context) {
    const QJsonValue field = context.value(u"outcomes"_s);
    if (field.isUndefined())
        return QList<Outcome>();
    if (!field.isArray())
        return std::nullopt;
    const QJsonArray entries = field.toArray();
    QList<Outcome> outcomes;
    outcomes.reserve(entries.size());
    QSet<QString> ids;
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        const QJsonValue id = entry.value(u"id"_s);
        const QJsonValue label = entry.value(u"label"_s);
        // Ids are compared exactly, so "won" and "Won" may stand together, but a repeated "won"
        // refuses the list.
        if (!id.isString() || id.toString().isEmpty() || ids.contains(id.toString()))
            return std::nullopt;
        // A missing label becomes an empty string; a JSON null is neither missing nor a string and
        // is refused.
        if (!label.isString() && !label.isUndefined())
            return std::nullopt;
        ids.insert(id.toString());
        outcomes.append(Outcome{id.toString(), label.toString()});
    }
    return outcomes;
}
