/*
 * Turns the text of an iCalendar invitation into a ConferenceInfo, or refuses it with a reason.
 * read() first checks size, encoding and a rough count of the raw lines, then lets libical parse
 * the text, and finally checks each value again before it is stored. A refusal at any step gives
 * up the whole invitation, so a caller never gets a partly filled one. The helpers above read()
 * convert single values: text, SIP addresses and times.
 */
#include "sdk/conference/IcalendarInvitation.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/Address.h"
#include "sdk/ParticipantInfo.h"

#include <libical/ical.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tavrel {
namespace {

// Freeing the root also frees the components and properties below it, so the pointers read() takes
// from it are borrowed and end with it.
struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using ComponentHolder = std::unique_ptr<icalcomponent, ComponentDeleter>;

// What the raw text says before the library reads it: the number of calendars, events and
// attendees, counted on unfolded content lines (RFC 5545 3.1).
struct RawCounts {
    std::size_t calendars = 0;
    std::size_t events = 0;
    std::size_t attendees = 0;
};

void countLine(std::string_view line, RawCounts &counts) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    // The name ends at the first ';' or ':', whichever comes first: "ATTENDEE;ROLE=CHAIR:sip:x"
    // gives "ATTENDEE". Without a ';' find() returns npos, the largest value, and min() picks the
    // colon.
    const std::string name = upperAscii(trimmedBlanks(line.substr(0, std::min(colon, line.find(';')))));
    if (name == "ATTENDEE") {
        ++counts.attendees;
    } else if (name == "BEGIN") {
        const std::string value = upperAscii(trimmedBlanks(line.substr(colon + 1)));
        if (value == "VEVENT")
            ++counts.events;
        else if (value == "VCALENDAR")
            ++counts.calendars;
    }
}

// A content line is complete only when the next one does not continue it, so each is held in line
// and counted one step late. "ATTEN" followed by " DEE:sip:x" is joined and counts as one
// attendee.
RawCounts countRaw(const std::string &body) {
    RawCounts counts;
    std::string line;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string_view piece(body.data() + start, end - start);
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) {
            // Only the one blank that marks the fold is removed; further blanks belong to the
            // value.
            line.append(piece.substr(1));
        } else {
            // On the first pass line is still empty, which countLine() ignores for want of a
            // colon.
            countLine(line, counts);
            line.assign(piece);
        }
        start = end + 1;
    }
    // The last line has no successor to trigger its count.
    countLine(line, counts);
    return counts;
}

// Malformed bytes decode to the replacement character, so encoding the result again gives other
// bytes than the input. The QByteArray borrows the text without copying it.
bool isValidUtf8(const std::string &text) {
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Control characters go, line feeds stay (a description's line breaks); a CR LF becomes LF.
std::string withoutControls(const char *text) {
    std::string out;
    // libical returns null for a property that is absent; it reads as empty text.
    if (!text)
        return out;
    for (const char *c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // Tabs and carriage returns go as well: "a", CR, LF, tab, "b" becomes "a", LF, "b". Bytes
        // from 0x80 up pass, as they are parts of UTF-8 characters.
        if (byte == '\n' || (byte >= 0x20 && byte != 0x7f))
            out.push_back(*c);
    }
    // C1 controls (U+0080 to U+009F), as UTF-8 C2 80 to C2 9F.
    std::string clean;
    clean.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) == 0xc2 && i + 1 < out.size()
            && static_cast<unsigned char>(out[i + 1]) >= 0x80 && static_cast<unsigned char>(out[i + 1]) <= 0x9f) {
            ++i;
            continue;
        }
        clean.push_back(out[i]);
    }
    return clean;
}

// Counts the bytes that are not continuation bytes, thus code points: "é" is two bytes, C3 A9, and
// counts as 1.
std::size_t characterCount(const std::string &utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// A sip: or sips: address, nothing else: no web link, no mail address, no telephone number.
std::shared_ptr<Address> sipAddress(const char *value) {
    if (!value)
        return nullptr;
    const std::string text(value);
    // Blanks, angle brackets and quotes are refused before parsing, so a form with a display name
    // around the URI does not get through.
    if (text.size() > 1024 || std::any_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>' || c == '"';
        }))
        return nullptr;
    // The copy is in capitals despite its name, which is why the prefixes are too; "Sip:" and
    // "sip:" both match. The address itself is parsed from the unchanged text.
    const std::string lower = upperAscii(text);
    if (lower.rfind("SIP:", 0) != 0 && lower.rfind("SIPS:", 0) != 0)
        return nullptr;
    auto address = Address::parse(text);
    if (!address || !address->isValid() || address->isTel() || address->getDomain().empty())
        return nullptr;
    return address;
}

std::string displayNameOf(icalproperty *property) {
    icalparameter *cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER);
    return cn ? withoutControls(icalparameter_get_cn(cn)) : std::string();
}

// Seconds since the epoch of an event time; false when it cannot be placed. A floating time
// (no zone, no Z) is the reader's local time, as RFC 5545 3.3.5 says.
bool epochOf(const icaltimetype &time, long long &seconds) {
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return false;
    // A coarse limit ahead of the conversions; the exact range is checked by inRange() on the
    // seconds.
    if (time.year < 1900 || time.year > 2200)
        return false;
    if (icaltime_is_utc(time)) {
        seconds = static_cast<long long>(icaltime_as_timet(time));
        return true;
    }
    if (time.zone) {
        seconds = static_cast<long long>(icaltime_as_timet_with_zone(time, time.zone));
        return true;
    }
    // An all-day date has no time of its own and is placed at local midnight.
    const QDateTime local(QDate(time.year, time.month, time.day),
                          time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second), Qt::LocalTime);
    if (!local.isValid())
        return false;
    seconds = local.toSecsSinceEpoch();
    return true;
}

// The lower bound is included, the upper one is not.
bool inRange(long long seconds) {
    return seconds >= IcalendarInvitation::kEarliestTime && seconds < IcalendarInvitation::kLatestTime;
}

IcalendarInvitation::Reading refused(std::string why) {
    return {nullptr, std::move(why)};
}

} // namespace

IcalendarInvitation::Reading IcalendarInvitation::read(const std::string &body) {
    if (body.empty())
        return refused("empty body");
    if (body.size() > kMaxBodyBytes)
        return refused("body larger than 64 KiB");
    // The parser takes a C string and would stop at a NUL, reading less than was counted here.
    if (body.find('\0') != std::string::npos || !isValidUtf8(body))
        return refused("body is not UTF-8 text");
    // Counted before parsing, so a body with too many entries is turned away before the library
    // builds anything from it.
    const RawCounts counts = countRaw(body);
    if (counts.calendars != 1)
        return refused("not exactly one calendar");
    if (counts.events != 1)
        return refused("not exactly one event");
    if (counts.attendees > kMaxAttendees)
        return refused("too many attendees");

    ComponentHolder root(icalparser_parse_string(body.c_str()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
        return refused("no calendar");
    // libical keeps going after a line it cannot read and notes the error in the tree, so a
    // non-null root alone does not mean that all was understood.
    if (icalcomponent_count_errors(root.get()) > 0)
        return refused("the calendar holds errors");
    // This counts only the calendar's direct children, while the raw count finds an event at any
    // depth; a VEVENT nested in another component is refused here.
    if (icalcomponent_count_components(root.get(), ICAL_VEVENT_COMPONENT) != 1)
        return refused("not exactly one event");
    const icalproperty_method method = icalcomponent_get_method(root.get());
    // A calendar without a METHOD is accepted; replies and counter-proposals are not.
    if (method != ICAL_METHOD_NONE && method != ICAL_METHOD_REQUEST && method != ICAL_METHOD_PUBLISH
        && method != ICAL_METHOD_CANCEL)
        return refused("not an invitation");
    icalcomponent *event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);

    long long start = 0;
    if (!epochOf(icalcomponent_get_dtstart(event), start) || !inRange(start))
        return refused("start missing or out of range");
    // An event without an end keeps end equal to start, which gives a duration of 0.
    long long end = start;
    const icaltimetype endTime = icalcomponent_get_dtend(event);
    if (!icaltime_is_null_time(endTime) && (!epochOf(endTime, end) || !inRange(end)))
        return refused("end out of range");
    if (end < start)
        return refused("end before start");

    const std::string subject = withoutControls(icalcomponent_get_summary(event));
    // The limit applies to characters after cleaning, not to bytes, so accented text is not cut
    // short of the same length as plain text.
    if (characterCount(subject) > kMaxSubjectChars)
        return refused("subject too long");
    const std::string description = withoutControls(icalcomponent_get_description(event));
    if (characterCount(description) > kMaxDescriptionChars)
        return refused("description too long");

    auto info = ConferenceInfo::create();
    // No organizer at all is accepted and leaves the field unset.
    if (icalcomponent_count_properties(event, ICAL_ORGANIZER_PROPERTY) > 1)
        return refused("more than one organizer");
    if (icalproperty *organizer = icalcomponent_get_first_property(event, ICAL_ORGANIZER_PROPERTY)) {
        auto address = sipAddress(icalproperty_get_organizer(organizer));
        if (!address)
            return refused("organizer is no SIP address");
        if (const std::string name = displayNameOf(organizer); !name.empty())
            address->setDisplayName(name);
        info->setOrganizer(address);
    }
    std::list<std::shared_ptr<ParticipantInfo>> participants;
    // libical keeps the position of this walk inside the event itself, so the loop body must not
    // start another property walk on the same event.
    for (icalproperty *attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        auto address = sipAddress(icalproperty_get_attendee(attendee));
        if (!address)
            return refused("attendee is no SIP address");
        if (const std::string name = displayNameOf(attendee); !name.empty())
            address->setDisplayName(name);
        auto participant = ParticipantInfo::create(address);
        icalparameter *role = icalproperty_get_first_parameter(attendee, ICAL_ROLE_PARAMETER);
        // A missing ROLE means a required participant, the default of RFC 5545. Required
        // participants and the chair become speakers; optional ones and non-participants become
        // listeners.
        const icalparameter_role value = role ? icalparameter_get_role(role) : ICAL_ROLE_REQPARTICIPANT;
        participant->setRole(value == ICAL_ROLE_OPTPARTICIPANT || value == ICAL_ROLE_NONPARTICIPANT
                                 ? Participant::Role::Listener
                                 : Participant::Role::Speaker);
        participants.push_back(std::move(participant));
    }
    // Checked again on the attendees libical really returned, since the first count only looked at
    // raw lines.
    if (participants.size() > kMaxAttendees)
        return refused("too many attendees");

    // The URL is tried first, then LOCATION. Unlike an organizer or attendee, a value that is no
    // SIP address is no ground for refusal: a web link in URL falls through to LOCATION, and if
    // neither fits the invitation is returned with a null URI.
    std::shared_ptr<Address> uri;
    if (icalproperty *url = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY))
        uri = sipAddress(icalproperty_get_url(url));
    if (!uri)
        uri = sipAddress(icalcomponent_get_location(event));

    info->setUri(uri);
    info->setSubject(subject);
    info->setDescription(description);
    info->setDateTime(static_cast<time_t>(start));
    // Whole minutes, rounded down: 5400 seconds give 90, and 90 seconds give 1.
    info->setDuration(int((end - start) / 60));
    info->setParticipantInfos(participants);
    // Either the calendar's METHOD or the event's STATUS is enough to cancel, and this outranks
    // the sequence number: a cancelled event with SEQUENCE 2 is Cancelled, while otherwise 2 means
    // Updated and 0 means New.
    const bool cancelled = method == ICAL_METHOD_CANCEL || icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    info->setState(cancelled                                   ? ConferenceInfo::State::Cancelled
                   : icalcomponent_get_sequence(event) > 0 ? ConferenceInfo::State::Updated
                                                           : ConferenceInfo::State::New);
    return {info, {}};
}

} // namespace tavrel
