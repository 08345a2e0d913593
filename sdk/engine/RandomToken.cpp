/*
 * Draws each digit separately from the system generator; a zero or negative length gives an empty
 * string.
 */
#include "sdk/engine/RandomToken.h"

#include <QRandomGenerator>

namespace tavrel {

std::string randomHex(int length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length > 0 ? length : 0);
    for (int i = 0; i < length; ++i)
        out += digits[QRandomGenerator::system()->bounded(16)];
    return out;
}

} // namespace tavrel
