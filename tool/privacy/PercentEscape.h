// The "%XX" escapes that log redaction and display masking both read; pure, any thread.
#pragma once

#include <QStringView>

namespace PercentEscape {

// The value of one hexadecimal digit, -1 for any other character.
inline int hexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Is there a well-formed "%XX" escape at `at`?
inline bool isEscapeAt(QStringView text, qsizetype at) {
    return at >= 0 && at + 2 < text.size() && text.at(at) == u'%' && hexValue(text.at(at + 1).unicode()) >= 0 &&
           hexValue(text.at(at + 2).unicode()) >= 0;
}

} // namespace PercentEscape
