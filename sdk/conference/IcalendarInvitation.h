// Reads a meeting invitation (an iCalendar body, RFC 5545 / 5546) into a conference
// information, within the intake limits; any thread, no state.
#pragma once

#include "sdk/ConferenceInfo.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tavrel {

class IcalendarInvitation {
public:
    // The intake limits. The body's size, its number of events and of attendees are checked on
    // the raw text before the calendar library parses it; the texts' lengths, the addresses and
    // the times on what it read.
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
    static constexpr std::size_t kMaxSubjectChars = 256;
    static constexpr std::size_t kMaxDescriptionChars = 4096;
    static constexpr std::size_t kMaxAttendees = 200;
    // Start and end lie within [1970-01-01T00:00:00Z, 2100-01-01T00:00:00Z).
    static constexpr long long kEarliestTime = 0;
    static constexpr long long kLatestTime = 4102444800LL;

    struct Reading {
        // Null when refused.
        std::shared_ptr<ConferenceInfo> info;
        // Why it was refused, for the log (never the body's text).
        std::string refusal;
    };

    // One VEVENT with a start, a non-negative duration, sip:/sips: organizer and attendees,
    // subject and description within bounds; control characters but line feeds are dropped
    // from the texts. The meeting's address is the event's URL, else its LOCATION, when that is
    // a sip: or sips: address. State: Cancelled for METHOD:CANCEL or STATUS:CANCELLED, Updated
    // for a SEQUENCE above 0, else New.
    static Reading read(const std::string &body);
};

} // namespace tavrel
