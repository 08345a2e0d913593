#include "sdk/engine/HeaderSyntax.h"

#include "sdk/engine/AsciiText.h"

#include <string_view>

namespace tavrel {

namespace {
bool isSyntaxBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isSyntaxTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos;
}

std::string_view blanksCut(std::string_view text) {
    while (!text.empty() && isSyntaxBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSyntaxBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The URI scheme (ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":"), lower case; empty when the
// text does not start with one.
std::string uriSchemeOf(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(uri.front())))
        return {};
    for (const char c : uri.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    return lowerAscii(std::string(uri.substr(0, colon)));
}

// name-addr / addr-spec of From and To: the display name and the angle brackets.
bool addressWellFormed(std::string_view value) {
    value = blanksCut(value);
    if (value.empty())
        return false;
    size_t langle = std::string_view::npos;
    if (value.front() == '"') {
        size_t i = 1;
        for (; i < value.size() && value[i] != '"'; ++i)
            if (value[i] == '\\')
                ++i;
        if (i >= value.size())
            return false; // the quoted string never ends
        langle = value.find_first_not_of(" \t", i + 1);
        if (langle == std::string_view::npos || value[langle] != '<')
            return false;
    } else {
        langle = value.find('<');
        if (langle == std::string_view::npos)
            return value.find('>') == std::string_view::npos; // an addr-spec
        // display-name = *(token LWS). Bytes of UTF-8 are let through: peers write names so,
        // and they cannot be read as a separator.
        for (const char c : value.substr(0, langle))
            if (!isSyntaxTokenChar(c) && !isSyntaxBlank(c) && static_cast<unsigned char>(c) < 0x80)
                return false;
    }
    return value.find('>', langle) != std::string_view::npos;
}

// One Via value: sent-protocol LWS sent-by *( SEMI via-params ), none of them empty.
bool viaValueWellFormed(std::string_view value) {
    value = blanksCut(value);
    if (value.empty())
        return false;
    size_t start = value.find(';');
    if (blanksCut(value.substr(0, start)).empty())
        return false;
    while (start != std::string_view::npos) {
        const size_t end = value.find(';', start + 1);
        const auto param = blanksCut(value.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        if (param.empty() || !isSyntaxTokenChar(param.front()))
            return false;
        start = end;
    }
    return true;
}

// The values of a comma-separated header line, empty ones kept (listValues drops them).
std::vector<std::string_view> commaSeparatedKeepingEmpty(std::string_view line) {
    std::vector<std::string_view> out;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"')
            quoted = !quoted;
        if (i == line.size() || (line[i] == ',' && !quoted)) {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}
} // namespace

std::string headerSyntaxDefect(const SipMessage &request) {
    if (uriSchemeOf(request.requestUri()).empty())
        return "Malformed Request-URI";
    for (const auto &line : request.headers("Via"))
        for (const auto value : commaSeparatedKeepingEmpty(line))
            if (!viaValueWellFormed(value))
                return "Malformed Via";
    for (const char *name : {"From", "To"})
        if (!addressWellFormed(request.header(name)))
            return std::string("Malformed ") + name;
    return {};
}

bool servedRequestUriScheme(const SipMessage &request) {
    const std::string scheme = uriSchemeOf(request.requestUri());
    return scheme == "sip" || scheme == "sips" || scheme == "tel";
}

} // namespace tavrel
