/*
 * Supplies the key for checking edge lists, preferring the override when one is set.
 */
#include "EdgeListSigningKey.h"

#include "StrictBase64.h"

const char *const EdgeListSigningKey::PublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

QByteArray EdgeListSigningKey::activeKey() {
    if (s_testKey)
        return *s_testKey;
    return StrictBase64::decode(QByteArray(PublicKey)).value_or(QByteArray());
}

bool EdgeListSigningKey::isPlaceholder() {
    const QByteArray key = activeKey();
    // A key that failed to decode arrives here empty and is caught by the size test.
    return key.size() != 32 || key.count('\0') == 32;
}

std::optional<QByteArray> EdgeListSigningKey::s_testKey;
