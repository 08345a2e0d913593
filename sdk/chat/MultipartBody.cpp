/*
 * Splits a multipart body by walking from one boundary delimiter to the next. parse() gets the
 * boundary from boundaryOf(), finds the first delimiter, then cuts the text between two delimiters
 * into headers and content and lets partContentType() pick the media type. The result is all or
 * nothing: without a close delimiter, or with one part too many, the parts already read are
 * dropped.
 */
#include "sdk/chat/MultipartBody.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks only must leave here: substr() throws when its start is npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of the part's Content-Type header among its header lines, folded lines joined.
std::string partContentType(const std::string &headers) {
    std::string unfolded;
    for (size_t i = 0; i < headers.size(); ++i) {
        // Drops the CRLF of a folded line but keeps the blank after it: "a:\r\n b" becomes "a: b".
        // Stepping i by one lands on the '\n', and the loop's own increment moves on to the blank.
        if (headers[i] == '\r' && i + 2 < headers.size() && headers[i + 1] == '\n' && (headers[i + 2] == ' ' || headers[i + 2] == '\t')) {
            i += 1;
            continue;
        }
        unfolded += headers[i];
    }
    size_t start = 0;
    while (start <= unfolded.size()) {
        size_t end = unfolded.find("\r\n", start);
        if (end == std::string::npos)
            end = unfolded.size();
        const std::string line = unfolded.substr(start, end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos && lower(trimmed(line.substr(0, colon))) == "content-type")
            return trimmed(line.substr(colon + 1));
        start = end + 2;
    }
    return "text/plain";
}
} // namespace

std::string MultipartBody::boundaryOf(const std::string &contentType) {
    // The lowered copy serves only to find the semicolons; its offsets fit contentType because
    // lowering keeps the length. The value is cut from the original, since boundaries are
    // case-sensitive.
    const std::string low = lower(contentType);
    size_t at = low.find(';');
    while (at != std::string::npos) {
        const size_t next = low.find(';', at + 1);
        const std::string parameter = contentType.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const auto equals = parameter.find('=');
        if (equals != std::string::npos && lower(trimmed(parameter.substr(0, equals))) == "boundary") {
            std::string value = trimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // RFC 2046: 1 to 70 characters.
            return value.size() <= 70 ? value : std::string();
        }
        at = next;
    }
    return {};
}

std::optional<std::vector<MultipartBody::Part>> MultipartBody::parse(const std::string &contentType, const std::string &body) {
    const std::string boundary = boundaryOf(contentType);
    if (boundary.empty())
        return std::nullopt;
    const std::string delimiter = "--" + boundary;
    // The first delimiter starts the body or a line; what comes before it is the preamble.
    size_t at = body.rfind(delimiter, 0) == 0 ? 0 : body.find("\r\n" + delimiter);
    if (at == std::string::npos)
        return std::nullopt;
    if (at != 0)
        at += 2;
    std::vector<Part> parts;
    while (true) {
        size_t lineEnd = at + delimiter.size();
        if (body.compare(lineEnd, 2, "--") == 0)
            return parts; // the close delimiter; the epilogue is ignored
        lineEnd = body.find("\r\n", lineEnd);
        if (lineEnd == std::string::npos)
            return std::nullopt;
        const size_t start = lineEnd + 2;
        // The search starts at the CRLF ending the delimiter line, not after it, because that CRLF
        // may also open the next delimiter. With boundary "b", "--b\r\n--b--" gives lineEnd 3,
        // start 5 and next 3, so the part is empty instead of the close being missed.
        const size_t next = body.find("\r\n" + delimiter, lineEnd);
        if (next == std::string::npos)
            return std::nullopt;
        const std::string entity = next >= start ? body.substr(start, next - start) : std::string();
        std::string headers, content;
        if (entity.rfind("\r\n", 0) == 0) {
            content = entity.substr(2); // no header: text/plain
        } else if (const auto blank = entity.find("\r\n\r\n"); blank != std::string::npos) {
            headers = entity.substr(0, blank);
            content = entity.substr(blank + 4);
        } else {
            headers = entity;
        }
        // Checked after the close delimiter, so exactly kMaxParts parts still read; one more fails
        // the whole body.
        if (parts.size() == kMaxParts)
            return std::nullopt;
        parts.push_back({headers.empty() ? std::string("text/plain") : partContentType(headers), content});
        at = next + 2;
    }
}

} // namespace tavrel
