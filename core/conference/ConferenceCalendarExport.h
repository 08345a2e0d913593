// Writes one meeting as an iCalendar file (RFC 5545, method REQUEST or CANCEL) for the desktop's
// calendar, and opens it; SDK thread (display names are looked up there), no state.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class ConferenceCalendarExport {
public:
    // What the meeting held when the export was asked for; the display names are filled in the
    // SDK thread, one for each address (empty: none).
    struct Snapshot {
        QStringList addresses;
        QStringList displayNames;
        QString uri;
        QString organizerAddress;
        QString organizerName;
        QString subject;
        QString description;
        QDateTime start;
        QDateTime end;
        bool cancelled = false;
    };

    enum class Result { Written, NoValidTimes, WriteFailed };

    // The file's text: CR LF lines folded at 75 octets (never inside a character), times in UTC,
    // texts escaped, control characters dropped (a text's line feed is written \n), display names
    // quoted. Empty without a valid start and end.
    static QByteArray compose(const Snapshot &meeting, const QDateTime &now);
    // Replaces the file at path atomically, readable by its owner only; nothing is written
    // without a valid start and end.
    static Result write(const Snapshot &meeting, const QString &path);
    // "conference.ics" in the application's local data folder.
    static QString defaultPath();
    // Writes to the default path and, only when that succeeded, hands the file to the desktop.
    static Result exportAndOpen(const Snapshot &meeting);

    // RFC 5545 3.3.11: backslash, semicolon, comma escaped, line feed as \n.
    static QString escapeText(const QString &text);
};
