#include "UpdateSigningKey.h"

#include "UpdateTrust.h"

// The build's release key: none yet, so 32 zero bytes and automatic updates off.
const char *const UpdateSigningKey::PublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

std::optional<QByteArray> UpdateSigningKey::s_testKey;

QByteArray UpdateSigningKey::activeKey() {
    if (s_testKey)
        return *s_testKey;
    return UpdateTrust::strictBase64(QByteArray(PublicKey));
}

bool UpdateSigningKey::isPlaceholder() {
    const QByteArray key = activeKey();
    return key.size() != 32 || key.count('\0') == 32;
}
