// One instant message in the Common Presence and Instant Messaging format (RFC 3862), with the
// disposition headers of RFC 5438 and the headers of our own chat namespace; a value, any thread.
#pragma once

#include <optional>
#include <string>

namespace tavrel {

// The message headers we read and write, then the one encapsulated MIME object (its type,
// disposition and body). Namespaced headers are matched by the namespace their prefix is
// declared for (NS), "imdn." and our "tvr." also without a declaration. Unknown headers are
// dropped; the first of a repeated header wins. Values never hold a line break: toString()
// leaves out a value that would, so a header cannot be smuggled in through a field.
//
// Our namespace (urn:tavrel:params:chat, prefix "tvr"): Reply-To (the Message-ID a reply
// answers), Replaces (the Message-ID an edit replaces), Retracts (the Message-ID withdrawn),
// Reaction-To (the Message-ID a reaction is about; the body is the emoji, empty to withdraw),
// Ephemeral-Lifetime (seconds the message lives once read). A reply or an edit carries its
// whole text as an ordinary text/plain body, so a peer that ignores the namespace still reads it.
struct CpimMessage {
    static constexpr const char *kImdnNamespace = "urn:ietf:params:imdn";
    static constexpr const char *kChatNamespace = "urn:tavrel:params:chat";
    // A body longer than this is refused (the SIP layer bounds it far lower already).
    static constexpr size_t kMaxBytes = 256 * 1024;

    std::string from;
    std::string to;
    std::string dateTime;
    std::string messageId;
    // The raw list, e.g. "positive-delivery, display".
    std::string dispositionNotification;
    std::string replyTo;
    std::string replaces;
    std::string retracts;
    std::string reactionTo;
    int ephemeralLifetime = 0;
    // Of the encapsulated object; text/plain when it names none.
    std::string contentType = "text/plain;charset=UTF-8";
    std::string contentDisposition;
    std::string body;

    bool asksDelivery() const { return asks("positive-delivery"); }
    bool asksDisplay() const { return asks("display"); }
    // The media type of the object without parameters, lower case ("text/plain").
    std::string mediaType() const;

    std::string toString() const;
    // Null for a text that is no CPIM message (no header block, a line that is no header, too long).
    static std::optional<CpimMessage> parse(const std::string &text);

    // RFC 3339 UTC time of seconds since the epoch ("2026-12-28T06:51:13Z").
    static std::string dateTimeOf(long long secondsSinceEpoch);
    // Seconds since the epoch of an RFC 3339 time; 0 when it does not read.
    static long long secondsOf(const std::string &dateTime);

private:
    bool asks(const char *kind) const;
};

} // namespace tavrel
