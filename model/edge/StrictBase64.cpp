#include "StrictBase64.h"

std::optional<QByteArray> StrictBase64::decode(const QByteArray &text) {
    // Qt accepts a missing padding; the signature and pin formats require it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}
