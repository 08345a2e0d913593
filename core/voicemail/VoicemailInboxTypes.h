// The voicemail inbox's message record and list page, the tolerant reading of the platform's
// list, the page's compact cache form, and the texts shown for a message; pure, GUI thread.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

namespace VoicemailInbox {

struct Entry {
    QString id;          // never empty in a parsed page
    QString caller;      // as the server sent it
    QDateTime receivedAt; // UTC; invalid when unknown
    int durationSeconds = 0; // 0 to 86400
    bool heard = false;
    QString transcript;

    bool hasTranscript() const { return !transcript.trimmed().isEmpty(); }
    bool operator==(const Entry &) const = default;
};

struct Page {
    bool valid = false; // the message array was found
    QList<Entry> entries; // unique by id, newest first
    int unread = 0;
    bool transcription = true;
};

// The body of GET /api/phone/v1/voicemail: "items" (else "voicemails"), alternative keys per
// field, times in ISO 8601 or epoch seconds or milliseconds. Not valid without a message array.
Page parseList(const QByteArray &body);
QJsonObject pageToJson(const Page &page);
Page pageFromJson(const QJsonObject &object);

// The caller compacted (a phone number loses blanks, brackets, dots and hyphens) and presented
// for the country; the private-number text when it has no digits.
QString displayNumber(const QString &caller, const QString &countryIso);
// Digits to call back; never shown.
QString dialableNumber(const QString &caller);
// "0:59", "1:01", "1:00:00".
QString durationText(int seconds);
// "Today 14:05", "Yesterday 09:30", "3 Mar", "3 Mar 2025"; empty for an invalid time.
QString receivedText(const QDateTime &received, const QDateTime &now, const QLocale &locale);
// The first line of the transcript that holds text, cut at 120 characters.
QString previewLine(const QString &transcript);

} // namespace VoicemailInbox
