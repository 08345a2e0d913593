/*
 * Decides whether an update envelope may be acted on. verify runs its checks in a fixed order and
 * the first failure ends it: key and size, JSON shape, the two base64 fields, the signature over
 * the decoded bytes, then the manifest's own rules, channel, expiry and sequence. strictBase64
 * decodes both fields, so manifest and signature pass through the same narrow alphabet. Nothing is
 * remembered between calls: the caller hands in the current time and the accepted sequence.
 */
#include "UpdateTrust.h"

#include "UpdateSigningKey.h"
#include "model/edge/EdgeListTrust.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
int alphabetValue(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

// Collects six bits per character and writes a byte as soon as eight are pending. For "TQ==" the
// two "=" are stripped, T (19) and Q (16) make 1232 in 12 bits, and 1232 >> 4 gives 77, the letter
// M; the four leftover bits are dropped.
QByteArray UpdateTrust::strictBase64(const QByteArray &text) {
    if (text.isEmpty())
        return {};
    qsizetype dataLength = text.size();
    qsizetype padding = 0;
    while (padding < 2 && dataLength > 0 && text.at(dataLength - 1) == '=') {
        --dataLength;
        ++padding;
    }
    if (padding > 0 && text.size() % 4 != 0)
        return {};
    // A third "=" (or one anywhere else) falls out below as a character outside the alphabet.
    QByteArray out;
    out.reserve(dataLength * 3 / 4);
    quint32 buffer = 0;
    int bits = 0;
    for (qsizetype i = 0; i < dataLength; ++i) {
        const int value = alphabetValue(text.at(i));
        if (value < 0)
            return {};
        // At most six bits are still pending here, so the older bits that the shift pushes out of
        // the 32 have already been written.
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    return out;
}

UpdateTrust::Verified UpdateTrust::verify(const QByteArray &envelope, const QString &expectedChannel,
                                          const Freshness &freshness, bool allowMacOs) {
    Verified result;
    const auto refuse = [&result](const QString &text) {
        result.error = text;
        return result;
    };
    if (UpdateSigningKey::isPlaceholder())
        return refuse(u"update signing key is the placeholder: updates disabled"_s);
    if (envelope.isEmpty())
        return refuse(u"empty manifest envelope"_s);
    // Bounds what the JSON parser has to read before any signature check.
    if (envelope.size() > MaxEnvelopeBytes)
        return refuse(u"manifest envelope too large"_s);
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(envelope, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        return refuse(u"manifest envelope is not a JSON object"_s);
    const QJsonObject root = json.object();
    const QJsonValue manifestText = root.value(u"manifest"_s);
    const QJsonValue signatureText = root.value(u"signature"_s);
    if (!manifestText.isString() || !signatureText.isString())
        return refuse(u"manifest envelope lacks manifest or signature"_s);
    const QByteArray manifest = strictBase64(manifestText.toString().toLatin1());
    if (manifest.isEmpty())
        return refuse(u"malformed manifest encoding"_s);
    if (manifest.size() > UpdateManifest::MaxBytes)
        return refuse(u"manifest too large"_s);
    const QByteArray signature = strictBase64(signatureText.toString().toLatin1());
    if (signature.size() != 64)
        return refuse(u"malformed signature encoding"_s);
    // The signature covers the decoded bytes, not the base64 text. The same bytes are parsed
    // below, so what was signed and what is read cannot differ.
    if (!EdgeListTrust::ed25519Verify(manifest, signature, UpdateSigningKey::activeKey()))
        return refuse(u"signature verification failed (tampered or wrong key)"_s);

    const UpdateManifestDoc doc = UpdateManifest::parse(manifest, allowMacOs);
    if (!doc.ok)
        return refuse(u"signed manifest is invalid: %1"_s.arg(doc.error));
    if (doc.channel != expectedChannel)
        return refuse(u"manifest is for channel %1, expected %2"_s.arg(doc.channel, expectedChannel));
    if (!freshness.now.isValid())
        return refuse(u"cannot check manifest freshness without the current time"_s);
    // The grace absorbs clock differences: a manifest that expires at 12:00 UTC still passes at
    // 14:00 and is refused after that.
    if (doc.expiresUtc.addSecs(ExpiryGraceSecs) < freshness.now.toUTC())
        return refuse(u"manifest expired at %1 (replayed or stale)"_s.arg(doc.expires));
    // An equal sequence passes, so the manifest accepted last can be checked again: with 7
    // accepted, 7 passes and 6 is refused.
    if (doc.sequence < freshness.acceptedSequence)
        return refuse(u"manifest sequence %1 is older than the accepted sequence %2 (rollback)"_s.arg(
            QString::number(doc.sequence), QString::number(freshness.acceptedSequence)));
    result.ok = true;
    result.manifest = doc;
    result.manifestBytes = manifest;
    return result;
}
