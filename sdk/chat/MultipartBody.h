// Reads a multipart body (RFC 2046 section 5.1) into its parts' media types and bodies; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Outside input: a body whose boundary is missing or never closes, or that holds more parts
// than kMaxParts, does not read. A part without Content-Type is text/plain (RFC 2046 5.1).
class MultipartBody {
public:
    struct Part {
        std::string contentType; // the part's Content-Type value as sent
        std::string body;
    };
    static constexpr size_t kMaxParts = 32;

    // The boundary parameter of a multipart Content-Type value, unquoted; empty without one.
    static std::string boundaryOf(const std::string &contentType);
    static std::optional<std::vector<Part>> parse(const std::string &contentType, const std::string &body);
};

} // namespace tavrel
