// SIP messages from peers as the engines hand them to the core: parsing never crashes, and what
// is written parses back to the same message (start line, headers in order, body), stably.
#include "fuzz/FuzzCheck.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/SipMessage.h"

using tavrel::SipMessage;

namespace {

// The headers but Content-Length, which the writer makes from the body.
std::vector<std::pair<std::string, std::string>> headersOf(const SipMessage &message) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &header : message.allHeaders()) {
        const std::string name = tavrel::lowerAscii(header.first);
        if (name != "content-length" && name != "l")
            out.push_back(header);
    }
    return out;
}

bool same(const SipMessage &a, const SipMessage &b) {
    return a.isRequest() == b.isRequest() && a.method() == b.method() && a.requestUri() == b.requestUri() &&
           a.statusCode() == b.statusCode() && a.reasonPhrase() == b.reasonPhrase() && headersOf(a) == headersOf(b) &&
           a.body() == b.body();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto message = SipMessage::parse(fuzz::bytesOf(data, size));
    if (!message)
        return 0;
    // What the accessors the dialogs use make of it never throws or reads out of bounds.
    (void)message->cseqNumber();
    (void)message->cseqMethod();
    (void)SipMessage::tagOf(message->header("To"));
    for (const auto &contact : SipMessage::listValues(message->header("Contact")))
        (void)SipMessage::headerAddress(contact);
    const std::string written = message->toString();
    const auto again = SipMessage::parse(written);
    FUZZ_CHECK(again, "written message parses back");
    FUZZ_CHECK(same(*message, *again), "written message parses back the same");
    FUZZ_CHECK(again->toString() == written, "writing is stable");
    return 0;
}
