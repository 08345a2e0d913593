/*
 * Converts the queue's items to the file's bytes and back, keeping no state. The top-level JSON
 * value decides the form: an object with an "items" array is the earlier one, an array the current
 * one, and anything else leaves readable false, on which the queue moves the file aside. An
 * incomplete entry is skipped without making the file unreadable.
 */
#include "OutcomeQueueFormat.h"

#include "tool/text/Utf8Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace OutcomeQueueFormat {

namespace {
QString textOf(const QJsonObject &entry, const QString &key) {
    return entry.value(key).toString();
}

// Qt's JSON writer puts U+FEFF into a string as it is, and its reader drops that character at
// the start of a string without escapes; written as an escape it reads back. Outside its
// strings a JSON text is ASCII, so every such sequence lies in a string.
QByteArray withByteOrderMarksEscaped(QByteArray json) {
    // Must run on the finished JSON: put in before serialising, the backslash would itself be
    // escaped and read back as text.
    return json.replace("\xEF\xBB\xBF", "\\ufeff");
}

// The form earlier versions wrote: {"items":[{"callId","outcome":{...},"key"}]}.
QList<OutcomeQueue::Item> decodeEarlierForm(const QJsonArray &entries, qint64 now) {
    QList<OutcomeQueue::Item> items;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue outcome = entry.value(u"outcome"_s);
        OutcomeQueue::Item item;
        item.callId = textOf(entry, u"callId"_s);
        item.key = textOf(entry, u"key"_s).toUtf8();
        item.created = now;
        // A missing or empty outcome leaves the body empty, so the check below skips the entry.
        if (outcome.isObject() && !outcome.toObject().isEmpty())
            item.body = QJsonDocument(outcome.toObject()).toJson(QJsonDocument::Compact);
        if (!item.callId.isEmpty() && !item.key.isEmpty() && !item.body.isEmpty())
            items.append(item);
    }
    return items;
}
} // namespace

QByteArray encode(const QList<OutcomeQueue::Item> &items) {
    QJsonArray array;
    for (const OutcomeQueue::Item &item : items) {
        // The body is stored as a string because nested JSON could come back with its keys
        // reordered, and a resend must post the same bytes. "created" is text because a JSON
        // number read as a double is exact only up to 2^53.
        QJsonObject entry{{u"callId"_s, item.callId},
                          {u"body"_s, utf8TextKeepingEveryCharacter(item.body)},
                          {u"key"_s, utf8TextKeepingEveryCharacter(item.key)},
                          {u"attempts"_s, item.attempts},
                          {u"created"_s, QString::number(item.created)}};
        if (!item.owner.isEmpty())
            entry.insert(u"owner"_s, item.owner);
        array.append(entry);
    }
    return withByteOrderMarksEscaped(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

Decoded decode(const QByteArray &content, qint64 now) {
    Decoded decoded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // An empty file also fails to parse, so it counts as unreadable, not as an empty queue.
    if (error.error != QJsonParseError::NoError)
        return decoded;
    if (document.isObject() && document.object().value(u"items"_s).isArray()) {
        decoded.readable = true;
        decoded.earlierForm = true;
        decoded.items = decodeEarlierForm(document.object().value(u"items"_s).toArray(), now);
        return decoded;
    }
    if (!document.isArray())
        return decoded;
    decoded.readable = true;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        OutcomeQueue::Item item;
        item.callId = textOf(entry, u"callId"_s);
        item.body = textOf(entry, u"body"_s).toUtf8();
        item.key = textOf(entry, u"key"_s).toUtf8();
        const QJsonValue attempts = entry.value(u"attempts"_s);
        const double count = attempts.toDouble(-1);
        // The range is tested before the casts, as converting an out-of-range double is undefined.
        // 3 stays 3; 2.5, -1 and "3" become 0, which restarts the resend delays.
        item.attempts = (attempts.isDouble() && count >= 0 && count <= 1e9 && count == qint64(count)) ? int(count) : 0;
        bool ok = false;
        const qint64 created = entry.value(u"created"_s).toString().toLongLong(&ok);
        // Without valid digits the item dates from the epoch, so under the default age limit and
        // system clock the next pump drops it as expired.
        item.created = ok ? created : 0;
        item.owner = textOf(entry, u"owner"_s);
        // A value that is not an object reads as an empty one and is skipped here too.
        if (!item.callId.isEmpty() && !item.body.isEmpty() && !item.key.isEmpty())
            decoded.items.append(item);
    }
    return decoded;
}

} // namespace OutcomeQueueFormat
