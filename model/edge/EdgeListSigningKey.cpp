#include "EdgeListSigningKey.h"

#include "StrictBase64.h"

namespace {
QByteArray &testKeyOverride() {
    static QByteArray key;
    return key;
}
} // namespace

const char *const EdgeListSigningKey::PublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

QByteArray EdgeListSigningKey::activeKey() {
    if (!testKeyOverride().isNull())
        return testKeyOverride();
    return StrictBase64::decode(QByteArray(PublicKey)).value_or(QByteArray());
}

bool EdgeListSigningKey::isPlaceholder() {
    const QByteArray key = activeKey();
    return key.size() != 32 || key.count('\0') == 32;
}

void EdgeListSigningKey::setForTests(const QByteArray &key) {
    testKeyOverride() = key;
}
