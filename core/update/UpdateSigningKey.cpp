#include "UpdateSigningKey.h"

#include "UpdateTrust.h"

// The build's release key: none yet, so 32 zero bytes and automatic updates off.
const char *const UpdateSigningKey::PublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

namespace {
QByteArray &testOverride() {
    static QByteArray key;
    return key;
}
bool &testOverrideSet() {
    static bool set = false;
    return set;
}
} // namespace

QByteArray UpdateSigningKey::activeKey() {
    if (testOverrideSet())
        return testOverride();
    return UpdateTrust::strictBase64(QByteArray(PublicKey));
}

bool UpdateSigningKey::isPlaceholder() {
    const QByteArray key = activeKey();
    return key.size() != 32 || key.count('\0') == 32;
}

void UpdateSigningKey::setForTests(const QByteArray &key) {
    testOverride() = key;
    testOverrideSet() = true;
}
