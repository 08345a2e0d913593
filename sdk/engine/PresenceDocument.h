// A presence document (PIDF, RFC 3863, with the RPID activities of RFC 4480) read into what a
// contact's presence needs; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The reader is bounded and safe for text from the network: at most kMaxBytes are read, a
// document type declaration (and so any entity, internal or external) refuses the whole
// document, nothing is ever fetched (URLs in the document are only text), the depth and the
// number of elements are bounded, and notes are cut and counted.
struct PresenceDocument {
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxElements = 2000;
    static constexpr size_t kMaxNotes = 16;
    static constexpr size_t kMaxNoteBytes = 1024;

    struct Note {
        std::string content; // trimmed UTF-8
        std::string lang;    // xml:lang as written; empty when none
    };

    // Open when a tuple says "open"; closed otherwise (no tuple, or none open).
    bool open = false;
    // The first activity of the person (RFC 4480 element name: "away", "busy", "on-the-phone",
    // "permanent-absence", "other" ...); empty when none is given. An activity of a tuple counts
    // only when the person gives none.
    std::string activity;
    // The text of an "other" activity; empty for the others.
    std::string activityDescription;
    // The person's notes first, then the document's own, then the tuples' in order.
    std::vector<Note> notes;

    // nullopt for a document that is too large, not well formed, declares a document type,
    // or whose root is not the PIDF presence element (urn:ietf:params:xml:ns:pidf).
    static std::optional<PresenceDocument> parse(const std::string &body);
};

} // namespace tavrel
