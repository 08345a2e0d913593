#include "sdk/engine/RequestCheck.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// Whether the text is a decimal number (leading zeros allowed, as RFC 4475 writes them) no
// larger than the bound.
bool numberAtMost(const std::string &text, unsigned long long bound) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    const auto first = text.find_first_not_of('0');
    if (first == std::string::npos)
        return true;
    return text.size() - first <= 19 && std::stoull(text.substr(first)) <= bound;
}
} // namespace

std::string requestDefect(const SipMessage &request) {
    for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"})
        if (request.header(name).empty())
            return std::string("Missing ") + name;
    // CSeq: a number below 2**31 and the request's method (section 8.1.1.5).
    const std::string cseq = request.header("CSeq");
    const auto space = cseq.find_first_of(" \t");
    const std::string number = cseq.substr(0, space);
    const auto methodStart = space == std::string::npos ? space : cseq.find_first_not_of(" \t", space);
    std::string method = methodStart == std::string::npos ? std::string() : cseq.substr(methodStart);
    while (!method.empty() && (method.back() == ' ' || method.back() == '\t'))
        method.pop_back();
    if (!numberAtMost(number, 0x7fffffffULL))
        return "Bad CSeq";
    if (method != request.method())
        return "CSeq Method Mismatch";
    if (const std::string hops = request.header("Max-Forwards"); !hops.empty())
        if (!numberAtMost(hops, 255))
            return "Bad Max-Forwards";
    return {};
}

std::string framingDefect(const std::string &declaredLength, size_t bodyBytes) {
    if (declaredLength.empty())
        return {};
    if (!numberAtMost(declaredLength, 0xffffffffULL))
        return "Bad Content-Length";
    // Fewer bytes than declared: the rest of the message is lost, its body cannot be read.
    if (std::stoull(declaredLength) > bodyBytes)
        return "Content-Length Beyond Message";
    return {};
}

} // namespace tavrel
