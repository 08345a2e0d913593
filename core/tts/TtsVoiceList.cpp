/*
 * Checks each entry of the voice list and stops at the first bad one, so ids "a", "b", "a" refuse
 * the whole reply.
 */
#include "TtsVoiceList.h"

#include <QSet>

using namespace Qt::StringLiterals;

std::optional<QJsonArray> TtsVoiceList::read(const QJsonObject &reply) {
    const QJsonValue field = reply.value(u"voices"_s);
    if (!field.isArray())
        return std::nullopt;
    const QJsonArray voices = field.toArray();
    QSet<QString> ids;
    for (const QJsonValue &value : voices) {
        const QJsonObject voice = value.toObject();
        const QJsonValue id = voice.value(u"id"_s);
        const QJsonValue name = voice.value(u"name"_s);
        if (!value.isObject() || !id.isString() || id.toString().isEmpty() || ids.contains(id.toString()))
            return std::nullopt;
        // A missing name passes, but a null one is refused. An empty array passes the loop and is
        // returned as an empty list.
        if (!name.isString() && !name.isUndefined())
            return std::nullopt;
        ids.insert(id.toString());
    }
    return voices;
}
