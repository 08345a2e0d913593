/*
 * Builds the answers by which the user agent states its limits, and collects the option tags that
 * call for a refusal. A caller passes a non-empty result of unsupported() on to badExtension();
 * the other answers stand alone.
 */
#include "sdk/engine/SipCapabilities.h"

#include "sdk/engine/AsciiText.h"

namespace tavrel {

namespace SipCapabilities {

std::vector<std::string> unsupported(const SipMessage &request) {
    std::vector<std::string> tags;
    const std::string method = request.method();
    if (method == "ACK" || method == "CANCEL")
        return tags;
    // Proxy-Require is for proxies; a user agent only reads Require.
    for (const auto &header : request.headers("Require"))
        for (const auto &value : SipMessage::listValues(header)) {
            std::string tag = value;
            // Trailing blanks are cut so that the tag is echoed cleanly, and an entry of nothing
            // but blanks is dropped.
            while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t'))
                tag.pop_back();
            if (!tag.empty())
                tags.push_back(lowerAscii(tag));
        }
    return tags;
}

SipMessage badExtension(const SipMessage &request, const std::vector<std::string> &tags, const std::string &toTag) {
    SipMessage response = SipMessage::response(request, 420, "Bad Extension", toTag);
    std::string list;
    // The separator is left out before the first tag: 100rel and timer give "100rel, timer".
    for (const auto &tag : tags)
        list += (list.empty() ? "" : ", ") + tag;
    response.addHeader("Unsupported", list);
    return response;
}

SipMessage methodNotAllowed(const SipMessage &request, const std::string &toTag) {
    SipMessage response = SipMessage::response(request, 405, "Method Not Allowed", toTag);
    response.addHeader("Allow", kAllow);
    return response;
}

SipMessage optionsAnswer(const SipMessage &request, const std::string &toTag) {
    SipMessage response = SipMessage::response(request, 200, "OK", toTag);
    response.addHeader("Allow", kAllow);
    response.addHeader("Accept", kAccept);
    response.addHeader("Supported", kSupported);
    return response;
}

} // namespace SipCapabilities

} // namespace tavrel
