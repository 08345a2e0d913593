// Shared by the fuzz targets: property checks that abort with the property's name, and the
// ways raw fuzz bytes become text.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property is a finding like a crash: name it and abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition, property)                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", property, __FILE__, __LINE__);   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Bytes as text. An input whose first byte is odd is read as raw UTF-16, which reaches lone
// surrogates and every code unit; otherwise as UTF-8, the way text arrives from files and peers.
inline QString textOf(const uint8_t *data, size_t size) {
    if (size > 0 && (data[0] & 1) != 0) {
        const size_t units = (size - 1) / 2;
        QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i)
            text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline std::string bytesOf(const uint8_t *data, size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Splits the input at the first NUL into two texts (the second may be empty), so one input can
// carry a text and a second argument.
inline std::pair<std::string, std::string> splitAtNul(const std::string &input) {
    const size_t nul = input.find('\0');
    if (nul == std::string::npos)
        return {input, {}};
    return {input.substr(0, nul), input.substr(nul + 1)};
}

} // namespace fuzz
