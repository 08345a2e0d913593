/*
 * Turns the server's voicemail list into a sorted Page, converts that page to and from a compact
 * JSON form for the cache, and formats the texts shown for one message. Both readers work alike:
 * without a message array the page stays invalid, while a bad entry is skipped or its bad field
 * gets a neutral value, so one broken message does not cost the list. Both drop repeated ids and
 * finish with the same sort. The functions keep no state between calls; the text helpers take the
 * country, the current time or the locale as arguments where they need them.
 */
#include "VoicemailInboxTypes.h"

#include "tool/number/RemotePartyFormatter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VoicemailInbox {

namespace {
const QString kInboxItemsKeys[] = {u"items"_s, u"voicemails"_s};
const QString kInboxUnreadKey = u"unreadCount"_s;
const QString kInboxTranscriptionKey = u"transcriptionEnabled"_s;
const QString kInboxIdKey = u"id"_s;
const QString kInboxCallerKeys[] = {u"callerNumber"_s, u"from"_s};
const QString kInboxReceivedKeys[] = {u"receivedAt"_s, u"createdAt"_s};
const QString kInboxDurationKeys[] = {u"durationSeconds"_s, u"duration"_s};
const QString kInboxHeardKey = u"heard"_s;
const QString kInboxTranscriptKey = u"transcript"_s;
// Caps durations from the server and from the cache alike, so a page read by either way keeps the
// same range.
constexpr int kInboxMaxDuration = 86400;

// Presence decides, not usefulness: if callerNumber is there but null, from is not consulted and
// the caller ends up empty. The order of the key array is therefore the order of preference.
template <std::size_t N>
QJsonValue inboxFirstPresent(const QJsonObject &object, const QString (&keys)[N]) {
    for (const QString &key : keys)
        if (object.contains(key))
            return object.value(key);
    return QJsonValue(QJsonValue::Undefined);
}

// Entries without a valid time go after all dated ones. Two undated entries, or two with the same
// time, compare as equal, and the stable sort then keeps them in the order they came, so they do
// not swap places between refreshes.
void inboxSortNewestFirst(QList<Entry> &entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.receivedAt.isValid() && b.receivedAt.isValid())
            return a.receivedAt > b.receivedAt;
        return a.receivedAt.isValid() && !b.receivedAt.isValid();
    });
}

// Takes an ISO 8601 string or a positive epoch number and gives UTC; everything else gives an
// invalid time, which the sort and the texts accept as unknown.
QDateTime inboxReceivedFrom(const QJsonValue &value) {
    if (value.isString()) {
        QDateTime time = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        return time.isValid() ? time.toUTC() : QDateTime();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!(number > 0) || !std::isfinite(number))
            return QDateTime();
        // The size of the number tells the unit: 1700000000 is below 1e11 and is read as seconds,
        // giving 1700000000000 ms, while 1700000000000 is taken as milliseconds already.
        const double ms = number >= 1e11 ? number : number * 1000.0;
        if (ms > 8.64e15)
            return QDateTime();
        // The fraction is cut before scaling, so 1700000000.9 seconds becomes 1700000000000 ms.
        const qint64 whole = number >= 1e11 ? qint64(std::trunc(number)) : qint64(std::trunc(number)) * 1000;
        return QDateTime::fromMSecsSinceEpoch(whole, Qt::UTC);
    }
    return QDateTime();
}

// Rounds to whole seconds, so 59.6 gives 60; text, zero and negative values give 0.
int inboxDurationFrom(const QJsonValue &value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!(number > 0) || !std::isfinite(number))
        return 0;
    return int(std::min<double>(std::round(number), kInboxMaxDuration));
}

// A whole number within the int range, else 0.
int inboxWholeInt(const QJsonValue &value, int fallback) {
    // The fallback serves only values that are not numbers; 2.5 or 3e9 is a number that does not
    // fit and gives 0. The range is tested before the cast because converting an out-of-range
    // double to int is undefined.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < double(INT_MIN) || number > double(INT_MAX))
        return 0;
    return int(number);
}

// Dots and hyphens are part of such a caller's name or host, so callers marked here must not go
// through inboxCompact.
bool inboxIsAddress(const QString &caller) {
    return caller.contains(u':') || caller.contains(u'@');
}

// Strips the usual separators: "(030) 12-34.56" becomes "030123456".
QString inboxCompact(const QString &number) {
    static const QRegularExpression separators(u"[\\s().\\-]"_s);
    QString compact = number;
    compact.remove(separators);
    return compact;
}
} // namespace

// valid becomes true as soon as the array is found, so an empty inbox is a valid page with no
// entries, distinct from an unreadable body.
Page parseList(const QByteArray &body) {
    Page page;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return page;
    const QJsonObject object = document.object();
    const QJsonValue items = inboxFirstPresent(object, kInboxItemsKeys);
    if (!items.isArray())
        return page;
    page.valid = true;
    QSet<QString> seen;
    int unheard = 0;
    for (const QJsonValue &element : items.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject message = element.toObject();
        const QJsonValue id = message.value(kInboxIdKey);
        // The first message with a given id wins. Skipped messages are also left out of the
        // unheard count below.
        if (!id.isString() || id.toString().isEmpty() || seen.contains(id.toString()))
            continue;
        Entry entry;
        entry.id = id.toString();
        entry.caller = inboxFirstPresent(message, kInboxCallerKeys).toString();
        entry.receivedAt = inboxReceivedFrom(inboxFirstPresent(message, kInboxReceivedKeys));
        entry.durationSeconds = inboxDurationFrom(inboxFirstPresent(message, kInboxDurationKeys));
        entry.heard = message.value(kInboxHeardKey).toBool(false);
        const QJsonValue transcript = message.value(kInboxTranscriptKey);
        entry.transcript = transcript.isString() ? transcript.toString().trimmed() : QString();
        seen.insert(entry.id);
        if (!entry.heard)
            ++unheard;
        page.entries.append(entry);
    }
    inboxSortNewestFirst(page.entries);
    const QJsonValue unread = object.value(kInboxUnreadKey);
    // The server's number is preferred, even when it differs from the entries listed, and a
    // negative one becomes 0; the count made here is used only when the field is not a number.
    page.unread = unread.isDouble() ? std::max(0, inboxWholeInt(unread, 0)) : unheard;
    const QJsonValue transcription = object.value(kInboxTranscriptionKey);
    page.transcription = transcription.isBool() ? transcription.toBool() : true;
    return page;
}

// An unknown time and an empty transcript are left out rather than written as placeholders;
// pageFromJson reads the missing keys back as an invalid time and an empty text. Its key names
// must stay in step with that function.
QJsonObject pageToJson(const Page &page) {
    QJsonArray entries;
    for (const Entry &entry : page.entries) {
        QJsonObject object{{u"id"_s, entry.id},
                           {u"caller"_s, entry.caller},
                           {u"secs"_s, entry.durationSeconds},
                           {u"heard"_s, entry.heard}};
        if (entry.receivedAt.isValid())
            object.insert(u"at"_s, entry.receivedAt.toMSecsSinceEpoch());
        if (!entry.transcript.isEmpty())
            object.insert(u"text"_s, entry.transcript);
        entries.append(object);
    }
    return {{u"entries"_s, entries}, {u"unread"_s, page.unread}, {u"transcription"_s, page.transcription}};
}

Page pageFromJson(const QJsonObject &object) {
    Page page;
    const QJsonValue entries = object.value(u"entries"_s);
    if (!entries.isArray())
        return page;
    page.valid = true;
    QSet<QString> seen;
    for (const QJsonValue &element : entries.toArray()) {
        const QJsonObject stored = element.toObject();
        Entry entry;
        entry.id = stored.value(u"id"_s).toString();
        // An element that is not an object reads as an empty one, has no id and is dropped here as
        // well.
        if (entry.id.isEmpty() || seen.contains(entry.id))
            continue;
        entry.caller = stored.value(u"caller"_s).toString();
        const QJsonValue at = stored.value(u"at"_s);
        if (at.isDouble() && std::isfinite(at.toDouble()) && std::abs(at.toDouble()) < 8.64e15)
            entry.receivedAt = QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(at.toDouble())), Qt::UTC);
        entry.durationSeconds = std::clamp(inboxWholeInt(stored.value(u"secs"_s), 0), 0, kInboxMaxDuration);
        entry.heard = stored.value(u"heard"_s).toBool(false);
        entry.transcript = stored.value(u"text"_s).toString();
        seen.insert(entry.id);
        page.entries.append(entry);
    }
    inboxSortNewestFirst(page.entries);
    // The stored count is taken as it is, not recounted from the entries, since the server's count
    // may cover more than the list.
    page.unread = std::max(0, inboxWholeInt(object.value(u"unread"_s), 0));
    page.transcription = object.value(u"transcription"_s).toBool(true);
    return page;
}

QString displayNumber(const QString &caller, const QString &countryIso) {
    QString address = caller.trimmed();
    if (!inboxIsAddress(address))
        address = inboxCompact(address);
    return RemotePartyFormatter::presentParty(address, QString(), QString(), QString(), countryIso).primaryText;
}

// The model also uses this result as the key for contact names, so a change in its form must reach
// whoever supplies those names. A caller of separators only gives an empty string.
QString dialableNumber(const QString &caller) {
    const QString trimmed = caller.trimmed();
    if (inboxIsAddress(trimmed))
        return RemotePartyFormatter::dialNumber(trimmed);
    const QString compact = inboxCompact(trimmed);
    return compact.isEmpty() ? QString() : RemotePartyFormatter::dialNumber(compact);
}

// Minutes are padded only after an hour figure: 61 gives "1:01", 3661 gives "1:01:01".
QString durationText(int seconds) {
    if (seconds <= 0)
        return u"0:00"_s;
    const int m = (seconds / 60) % 60;
    const int s = seconds % 60;
    if (seconds < 3600)
        return u"%1:%2"_s.arg(m).arg(s, 2, 10, QChar(u'0'));
    return u"%1:%2:%3"_s.arg(seconds / 3600).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
}

// Days are compared as local calendar dates, not as spans of 24 hours: at 00:01 a message from
// 23:59 already reads as yesterday's.
QString receivedText(const QDateTime &received, const QDateTime &now, const QLocale &locale) {
    if (!received.isValid())
        return QString();
    const QDateTime local = received.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(local.time(), u"HH:mm"_s);
    if (local.date() == today)
        return QCoreApplication::translate("VoicemailInbox", "Today %1").arg(time);
    if (local.date() == today.addDays(-1))
        return QCoreApplication::translate("VoicemailInbox", "Yesterday %1").arg(time);
    // The year appears only when it differs from the current one; on 1 January 2026, 30 December
    // 2025 is shown with its year.
    return locale.toString(local.date(), local.date().year() == today.year() ? u"d MMM"_s : u"d MMM yyyy"_s);
}

QString previewLine(const QString &transcript) {
    const QStringList lines = transcript.split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.size() <= 120)
            return trimmed;
        // 119 characters plus the ellipsis keep the limit of 120; the second trim avoids a blank
        // before the ellipsis.
        return trimmed.left(119).trimmed() + QChar(0x2026);
    }
    return QString();
}

} // namespace VoicemailInbox
