// Writes one meeting as iCalendar text (RFC 5545, method REQUEST or CANCEL of RFC 5546): the
// calendar export and the invitations sent to the participants; any thread, no state.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavrel {

class IcalendarWriter {
public:
    // What the meeting holds; one display name for each address (empty: none).
    struct Meeting {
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
        // RFC 5545 3.8.7.4: above 0 for a revision (an update or a cancellation) of a meeting
        // its participants already had.
        int sequence = 0;
    };

    // CR LF lines folded at 75 octets (never inside a character), times in UTC, texts escaped,
    // control characters dropped (a text's line feed is written \n), display names quoted.
    // Empty without a valid start and end.
    static QByteArray compose(const Meeting &meeting, const QDateTime &now);

    // RFC 5545 3.3.11: backslash, semicolon, comma escaped, line feed as \n.
    static QString escapeText(const QString &text);
};

} // namespace tavrel
