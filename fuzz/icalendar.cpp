// Received meeting invitations (iCalendar, RFC 5545): reading never crashes in the calendar
// library, and nothing outside the intake limits is taken.
#include "fuzz/FuzzCheck.h"
#include "sdk/conference/IcalendarInvitation.h"

#include <algorithm>

using tavrel::IcalendarInvitation;

namespace {
// A null address fails here, so a caller for which the address is optional tests for null first. A
// tel address fails too, as does a SIP one with an empty domain.
bool sipOnly(const std::shared_ptr<const tavrel::Address> &address) {
    return address && !address->isTel() && (address->getScheme() == "sip" || address->getScheme() == "sips")
           && !address->getDomain().empty();
}

// Newline is the one control character let through; a tab or carriage return fails.
bool cleanText(const std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            return false;
        // UTF-8 writes the control characters U+0080 to U+009F as 0xC2 and a second byte 0x80 to
        // 0x9F: C2 85 fails, while C2 A0, a no-break space, passes.
        if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return false;
    }
    return true;
}

// Counts the bytes that do not continue a character (10xxxxxx), so "é", bytes C3 A9, counts once.
std::size_t characters(const std::string &utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string body = fuzz::bytesOf(data, size);
    const auto reading = IcalendarInvitation::read(body);
    // Both sides are negated to compare as booleans: exactly one of info and a refusal text must
    // be present.
    FUZZ_CHECK(!reading.info == !reading.refusal.empty(), "a body is read or refused with a reason");
    if (!reading.info)
        return 0;
    const auto &info = *reading.info;
    FUZZ_CHECK(body.size() <= IcalendarInvitation::kMaxBodyBytes, "an oversized body is never read");
    FUZZ_CHECK(characters(info.getSubject()) <= IcalendarInvitation::kMaxSubjectChars, "the subject is bounded");
    FUZZ_CHECK(characters(info.getDescription()) <= IcalendarInvitation::kMaxDescriptionChars,
               "the description is bounded");
    FUZZ_CHECK(cleanText(info.getSubject()) && cleanText(info.getDescription()), "texts hold no control character");
    FUZZ_CHECK(info.getParticipantInfos().size() <= IcalendarInvitation::kMaxAttendees, "attendees are bounded");
    for (const auto &participant : info.getParticipantInfos())
        FUZZ_CHECK(sipOnly(participant->getAddress()), "attendees are SIP addresses");
    // Organizer and meeting address may be absent, unlike an attendee's address, which must be
    // there.
    FUZZ_CHECK(!info.getOrganizer() || sipOnly(info.getOrganizer()), "the organizer is a SIP address");
    FUZZ_CHECK(!info.getUri() || sipOnly(info.getUri()), "the meeting's address is a SIP address");
    const long long start = info.getDateTime();
    FUZZ_CHECK(start >= IcalendarInvitation::kEarliestTime && start < IcalendarInvitation::kLatestTime,
               "the start lies within 1970-2100");
    // The duration counts minutes and the start seconds; 60LL keeps the product in 64 bits. A
    // start of 1000 with 30 minutes ends at 2800.
    FUZZ_CHECK(info.getDuration() >= 0 && start + 60LL * info.getDuration() < IcalendarInvitation::kLatestTime,
               "the end lies within 1970-2100");
    // Reading the same body twice shows up state carried over from the first reading.
    const auto again = IcalendarInvitation::read(body);
    FUZZ_CHECK(again.info && again.info->getSubject() == info.getSubject()
                   && again.info->getParticipantInfos().size() == info.getParticipantInfos().size(),
               "reading is stable");
    return 0;
}
