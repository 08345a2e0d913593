// A message composition indication (RFC 3994, application/im-iscomposing+xml); a value, any thread.
#pragma once

#include <optional>
#include <string>

namespace tavrel {

struct IsComposingDocument {
    static constexpr const char *kMediaType = "application/im-iscomposing+xml";
    static constexpr size_t kMaxBytes = 8 * 1024;

    bool active = false;
    // Seconds the sender refreshes an active state within; 0 when it gives none.
    int refresh = 0;

    std::string toXml() const;
    static std::optional<IsComposingDocument> parse(const std::string &xml);
};

} // namespace tavrel
