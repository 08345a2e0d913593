/*
 * Turns one meeting into a VCALENDAR holding a single VEVENT. compose gathers whole, unfolded
 * lines and picks the cleaning by where a value goes: escaped for text properties, quoted for CN
 * parameters, stripped of controls for addresses. Folding comes last, in appendFolded, because the
 * limit counts UTF-8 octets and not characters. Nothing is kept between calls.
 */
#include "sdk/conference/IcalendarWriter.h"

using namespace Qt::StringLiterals;

namespace tavrel {
namespace {
constexpr qsizetype kFoldOctets = 75;

// Every control character goes; a line feed stays only where asked, for texts to escape.
QString withoutControls(const QString &text, bool keepLineFeeds) {
    // A tab is a control character too and is dropped. CR LF shrinks to a line feed when those are
    // kept, and vanishes otherwise.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n' && keepLineFeeds)
            out += c;
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

QString textValue(const QString &text) {
    // Line feeds must survive the first step, since escapeText turns them into \n; after both
    // steps no raw line break is left to end the property early.
    return IcalendarWriter::escapeText(withoutControls(text, true));
}

// A parameter value cannot be escaped (RFC 5545 3.2): it goes in double quotes, without any.
QString quotedParameter(const QString &text) {
    QString value = withoutControls(text, false);
    value.remove(u'"');
    return u"\""_s + value + u"\""_s;
}

QString plainValue(const QString &text) {
    return withoutControls(text, false);
}

QString utcText(const QDateTime &time) {
    // The Z is a literal in the format, so the time has to be converted to UTC first.
    return time.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
}

// RFC 5545 3.1: at most 75 octets a line, a continuation starts with one blank; a UTF-8
// sequence is never cut.
void appendFolded(QByteArray &out, const QString &line) {
    const QByteArray bytes = line.toUtf8();
    qsizetype start = 0;
    qsizetype limit = kFoldOctets;
    // A line of exactly 75 octets is not folded. 200 ASCII octets become pieces of 75, 74 and 51.
    while (bytes.size() - start > limit) {
        qsizetype cut = start + limit;
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first
        // byte. With a two-octet character at offsets 74 and 75, the cut goes from 75 to 74.
        while (cut > start && (static_cast<unsigned char>(bytes[cut]) & 0xc0) == 0x80)
            --cut;
        out += bytes.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        // The blank that opens a continuation counts towards its 75 octets.
        limit = kFoldOctets - 1;
    }
    out += bytes.mid(start);
    out += "\r\n";
}

// With a conference address the UID depends on nothing else, so an update or a cancellation
// carries the UID of the first invitation and calendars can match them. "sip:a@b" gives "a-at-b".
QString uidOf(const IcalendarWriter::Meeting &meeting) {
    QString uid = meeting.uri.isEmpty()
                      ? meeting.start.toUTC().toString(u"yyyyMMddHHmmss"_s) + u"-"_s + meeting.organizerAddress
                      : meeting.uri;
    uid.remove(u"sip:"_s);
    uid.replace(u"@"_s, u"-at-"_s);
    return plainValue(uid);
}
} // namespace

QString IcalendarWriter::escapeText(const QString &text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the backslashes added here are not escaped again: "a;b" becomes
    // "a\;b".
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u';')
            out += u"\\;"_s;
        else if (c == u',')
            out += u"\\,"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else
            out += c;
    }
    return out;
}

QByteArray IcalendarWriter::compose(const Meeting &meeting, const QDateTime &now) {
    if (!meeting.start.isValid() || !meeting.end.isValid())
        return {};
    QStringList lines{u"BEGIN:VCALENDAR"_s, u"VERSION:2.0"_s, u"PRODID:-//Orvessa Comms//EN"_s,
                      meeting.cancelled ? u"METHOD:CANCEL"_s : u"METHOD:REQUEST"_s, u"BEGIN:VEVENT"_s,
                      u"UID:"_s + uidOf(meeting), u"DTSTAMP:"_s + utcText(now),
                      u"DTSTART:"_s + utcText(meeting.start), u"DTEND:"_s + utcText(meeting.end)};
    if (!meeting.organizerAddress.isEmpty()) {
        QString line = u"ORGANIZER"_s;
        if (!meeting.organizerName.isEmpty())
            line += u";CN="_s + quotedParameter(meeting.organizerName);
        lines << line + u":"_s + plainValue(meeting.organizerAddress);
    }
    for (qsizetype i = 0; i < meeting.addresses.size(); ++i) {
        if (meeting.addresses[i].isEmpty())
            continue;
        QString line = u"ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE"_s;
        // value() gives an empty string past the end, so a displayNames list shorter than
        // addresses just leaves out CN.
        if (const QString name = meeting.displayNames.value(i); !name.isEmpty())
            line += u";CN="_s + quotedParameter(name);
        lines << line + u":"_s + plainValue(meeting.addresses[i]);
    }
    if (!meeting.subject.isEmpty())
        lines << u"SUMMARY:"_s + textValue(meeting.subject);
    if (!meeting.description.isEmpty())
        lines << u"DESCRIPTION:"_s + textValue(meeting.description);
    if (!meeting.uri.isEmpty()) {
        lines << u"LOCATION:"_s + textValue(meeting.uri);
        // URL is of type URI, not TEXT: escaping as in LOCATION would alter the address.
        lines << u"URL:"_s + plainValue(meeting.uri);
    }
    lines << (meeting.cancelled ? u"STATUS:CANCELLED"_s : u"STATUS:CONFIRMED"_s) << u"SEQUENCE:%1"_s.arg(qMax(0, meeting.sequence))
          << u"END:VEVENT"_s << u"END:VCALENDAR"_s;
    QByteArray out;
    for (const QString &line : lines)
        appendFolded(out, line);
    return out;
}

} // namespace tavrel
