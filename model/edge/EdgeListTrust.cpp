/*
 * Accepts a signed edge list through a chain of checks in which the first failure returns a
 * refusal with its reason. The bytes must be non-empty, the key real and the signature well formed
 * and matching before the JSON is parsed, and the version is compared last. No state is kept
 * between calls, so the caller supplies the version in force.
 */
#include "EdgeListTrust.h"

#include "EdgeListSigningKey.h"
#include "StrictBase64.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {
// Leaves ok false and the list, document and version at their defaults.
EdgeListTrust::Verified refused(const QString &error) {
    EdgeListTrust::Verified result;
    result.error = error;
    return result;
}
} // namespace

bool EdgeListTrust::ed25519Verify(const QByteArray &message, const QByteArray &signature, const QByteArray &key) {
    // The libsodium call takes no length for signature or key, so wrong sizes must be turned away
    // here.
    if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // sodium_init is idempotent and thread-safe.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       size_t(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

EdgeListTrust::Verified EdgeListTrust::verify(const QByteArray &document, const QByteArray &signatureText,
                                              int currentVersion) {
    if (document.isEmpty())
        return refused(u"empty document"_s);
    if (EdgeListSigningKey::isPlaceholder())
        return refused(u"signing key is the placeholder: remote lists disabled"_s);
    // Text that does not decode becomes an empty array and fails the length check below.
    const QByteArray signature = StrictBase64::decode(signatureText).value_or(QByteArray());
    if (signature.size() != 64)
        return refused(u"malformed signature encoding"_s);
    if (!ed25519Verify(document, signature, EdgeListSigningKey::activeKey()))
        return refused(u"signature verification failed (tampered or wrong key)"_s);
    ParsedEdgeList list = parseEdgeListJson(document);
    if (!list.ok)
        return refused(u"signed document is not a valid edge list: %1"_s.arg(list.error));
    // An equal version passes: with 7 current, 6 is refused and 7 accepted.
    if (list.version < currentVersion)
        return refused(u"version %1 is older than the current %2"_s.arg(list.version).arg(currentVersion));
    Verified result;
    result.ok = true;
    result.version = list.version;
    result.list = std::move(list);
    result.document = document;
    return result;
}
