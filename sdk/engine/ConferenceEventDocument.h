// A notification of the conference event package (RFC 4575) read into its users, endpoints and
// media; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The reader is bounded and safe for text from the network, as PresenceDocument: at most
// kMaxBytes, no document type (so no entity), nothing fetched, depth, element count and the
// numbers of users, endpoints and media bounded, texts cut. Only what a participant list
// needs is kept; other elements (and extensions) are skipped.
//
// Two things RFC 4575 does not carry are read from elements of our own namespace
// (kExtensionNamespace) inside an endpoint: <speaking/> marks the endpoint that speaks, and
// the endpoint's video media whose label is "slides" (RFC 4796's content) is a shared screen.
// The conference's chat room is the entry of <service-uris> (section 5.3.3) whose purpose is
// "chat", a purpose of this system's own beside the ones RFC 4575 registers.
struct ConferenceEventDocument {
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxElements = 20000;
    static constexpr size_t kMaxUsers = 500;
    static constexpr size_t kMaxEndpoints = 16; // per user
    static constexpr size_t kMaxMedia = 8;      // per endpoint
    static constexpr size_t kMaxTextBytes = 512;
    static constexpr const char *kNamespace = "urn:ietf:params:xml:ns:conference-info";
    static constexpr const char *kExtensionNamespace = "urn:tavrel:params:xml:ns:conference-info-ext";
    static constexpr const char *kChatPurpose = "chat";

    // The state attribute of the document and of its users and endpoints (section 4.3).
    enum class Part { Full, Partial, Deleted };

    struct Media {
        std::string id;
        std::string type;   // "audio", "video" ...
        std::string label;
        std::string status; // "sendrecv", "sendonly", "recvonly", "inactive"; empty: not given
    };
    struct Endpoint {
        std::string entity;
        Part part = Part::Full;
        std::optional<std::string> displayText;
        // "connected", "on-hold", "alerting", "dialing-out", "disconnected" ... (section 5.7.2)
        std::optional<std::string> status;
        std::optional<bool> speaking;
        bool mediaGiven = false;
        std::vector<Media> media;
    };
    struct User {
        std::string entity;
        Part part = Part::Full;
        std::optional<std::string> displayText;
        // The role entries (section 5.6.2: "admin", "participant" ...); nullopt: not given.
        std::optional<std::vector<std::string>> roles;
        std::vector<Endpoint> endpoints;
    };

    std::string entity;
    Part part = Part::Full; // Full or Partial for the whole document
    unsigned long version = 0;
    std::optional<std::string> subject;
    // The address of the conference's chat room; empty when the description's <service-uris>
    // names none, nullopt when the document carries no <service-uris>.
    std::optional<std::string> chatRoom;
    // Whether a <users> element was given: a full document without one has no users.
    bool usersGiven = false;
    std::vector<User> users;

    // nullopt for a document too large, not well formed, with a document type, whose root is
    // not conference-info of the RFC's namespace, without entity or version, with a state that
    // is none of full, partial, deleted, or past a bound.
    static std::optional<ConferenceEventDocument> parse(const std::string &body);
};

} // namespace tavrel
