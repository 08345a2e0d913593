// Decodes base64 strictly: standard alphabet, padded to a multiple of four, nothing else; reentrant.
#pragma once

#include <QByteArray>

#include <optional>

class StrictBase64 {
public:
    // Empty when the text has a character outside the alphabet (white space included), an
    // "=" anywhere but at the end, or a length that is not a multiple of four.
    static std::optional<QByteArray> decode(const QByteArray &text);
};
