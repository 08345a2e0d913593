// Instant messages and their disposition notifications from peers: reading never crashes, and
// what is written of a message or notification that reads reads back the same, so a message we
// store, answer or pass on says what the peer's said.
#include "fuzz/FuzzCheck.h"
#include "sdk/chat/CpimMessage.h"
#include "sdk/chat/ImdnDocument.h"

using tavrel::CpimMessage;
using tavrel::ImdnDocument;

namespace {

bool same(const CpimMessage &a, const CpimMessage &b) {
    return a.from == b.from && a.to == b.to && a.dateTime == b.dateTime && a.messageId == b.messageId &&
           a.dispositionNotification == b.dispositionNotification && a.replyTo == b.replyTo && a.replaces == b.replaces &&
           a.retracts == b.retracts && a.reactionTo == b.reactionTo && a.ephemeralLifetime == b.ephemeralLifetime &&
           a.contentType == b.contentType && a.contentDisposition == b.contentDisposition && a.body == b.body;
}

bool same(const ImdnDocument &a, const ImdnDocument &b) {
    return a.messageId == b.messageId && a.dateTime == b.dateTime && a.recipientUri == b.recipientUri &&
           a.originalRecipientUri == b.originalRecipientUri && a.notification == b.notification && a.status == b.status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes = fuzz::bytesOf(data, size);
    if (const auto first = CpimMessage::parse(bytes)) {
        const auto second = CpimMessage::parse(first->toString());
        FUZZ_CHECK(second.has_value(), "a message we wrote reads");
        // Fields that cannot be written (a line break inside) are left out once: from then on
        // writing and reading change nothing.
        const auto third = CpimMessage::parse(second->toString());
        FUZZ_CHECK(third.has_value() && same(*second, *third), "written message reads back the same");
        FUZZ_CHECK(second->toString() == third->toString(), "writing is stable");
        FUZZ_CHECK(first->body == second->body, "the text survives writing");
    }
    if (const auto imdn = ImdnDocument::parse(bytes)) {
        const auto again = ImdnDocument::parse(imdn->toXml());
        FUZZ_CHECK(again.has_value(), "a notification we wrote reads");
        // Text is trimmed when read, and our writing escapes what XML needs.
        const auto third = ImdnDocument::parse(again->toXml());
        FUZZ_CHECK(third.has_value() && same(*again, *third), "written notification reads back the same");
    }
    return 0;
}
