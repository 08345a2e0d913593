// An instant message disposition notification (RFC 5438, message/imdn+xml): which message, and
// whether it was delivered, displayed or failed; a value, any thread.
#pragma once

#include <optional>
#include <string>

namespace tavrel {

struct ImdnDocument {
    static constexpr const char *kMediaType = "message/imdn+xml";
    static constexpr size_t kMaxBytes = 16 * 1024;

    enum class Notification { Delivery, Display };
    // delivered/displayed is the positive outcome; the others tell of a failure.
    enum class Status { Delivered, Displayed, Failed, Forbidden, Error };

    std::string messageId;
    std::string dateTime;
    std::string recipientUri;
    std::string originalRecipientUri;
    Notification notification = Notification::Delivery;
    Status status = Status::Delivered;

    bool positive() const { return status == Status::Delivered || status == Status::Displayed; }
    std::string toXml() const;
    // Null for a body that is no notification: not well-formed, a document type or an entity,
    // another root, no message-id, no notification or no status we know, too long.
    static std::optional<ImdnDocument> parse(const std::string &xml);
};

} // namespace tavrel
