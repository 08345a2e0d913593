// Small text helpers the SDK's protocol code shares; any thread.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace tavrel {

// The text with its ASCII letters in lower case (protocol names, tokens, header names).
inline std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace tavrel
