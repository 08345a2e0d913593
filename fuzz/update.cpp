// The update envelope as the download hands it over, read before its signature is checked,
// then the manifest and version texts it carries. The first part of the input is the manifest
// (the bytes a release would sign), the second (after a NUL) an envelope from anywhere, also
// read as two version texts split at the first line break.
#include "core/update/UpdateManifest.h"
#include "core/update/UpdateSigningKey.h"
#include "core/update/UpdateTrust.h"
#include "core/update/UpdateVersion.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzSigningKey.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A key pair of the fuzzer's own: the signature check runs against a real key.
struct TestKey : FuzzSigningKey {
    // Building the key also installs its public half through setForTests, so a TestKey has to
    // exist before the first call of UpdateTrust::verify. The static in the entry point sees to
    // that, once per process.
    TestKey() : FuzzSigningKey(11) { UpdateSigningKey::setForTests(publicKey()); }
    QByteArray signature(const QByteArray &manifest) const { return sign(manifest); }
};

// Both parts travel as padded standard base64, since a JSON string cannot hold arbitrary bytes.
// The base64 text is plain ASCII, so fromLatin1 loses nothing.
QByteArray envelopeOf(const QByteArray &manifest, const QByteArray &signature) {
    QJsonObject root;
    root.insert(QStringLiteral("manifest"), QString::fromLatin1(manifest.toBase64()));
    root.insert(QStringLiteral("signature"), QString::fromLatin1(signature.toBase64()));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// What may refuse an envelope whose signature does not hold: its shape and encodings, never
// anything read from the manifest.
bool refusedBeforeReading(const QString &error) {
    // The texts are matched exactly. If one is reworded where it is raised, it has to change here
    // too, or that refusal counts as one made after the manifest was read.
    return error == QStringLiteral("empty manifest envelope") || error == QStringLiteral("manifest envelope too large") ||
           error == QStringLiteral("manifest envelope is not a JSON object") ||
           error == QStringLiteral("manifest envelope lacks manifest or signature") ||
           error == QStringLiteral("malformed manifest encoding") || error == QStringLiteral("manifest too large") ||
           error == QStringLiteral("malformed signature encoding") ||
           error == QStringLiteral("signature verification failed (tampered or wrong key)");
}

// The two arguments are independent: text is arbitrary and is checked only when it decodes, bytes
// are encoded here and have to come back. An empty result stands for a refusal, so empty bytes are
// left out of the round trip.
void checkStrictBase64(const QByteArray &text, const QByteArray &bytes) {
    const QByteArray decoded = UpdateTrust::strictBase64(text);
    if (!decoded.isEmpty()) {
        // Only the standard alphabet, "=" only as the last one or two of a whole quad.
        qsizetype data = text.size();
        // Afterwards data counts the characters before the trailing "=" run: 2 for "QQ==", 0 for a
        // text of "=" alone. A "=" further in stays inside that count and fails the alphabet check
        // below.
        while (data > 0 && text.at(data - 1) == '=')
            --data;
        FUZZ_CHECK(text.size() - data <= 2, "at most two padding characters");
        // Unpadded text may have a length that is no multiple of four, but once a "=" is there the
        // whole text must be: "QQ" and "QQ==" pass, "QQ=" does not.
        FUZZ_CHECK(data == text.size() || text.size() % 4 == 0, "padding only ends a whole quad");
        for (qsizetype i = 0; i < data; ++i) {
            const char c = text.at(i);
            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/',
                       "only the standard alphabet decodes");
        }
        // The division rounds down, dropping the leftover bits of the last character: 2 characters
        // give 12 / 8 = 1 byte, 3 give 18 / 8 = 2, 4 give 3.
        FUZZ_CHECK(decoded.size() == data * 6 / 8, "every six bits of text give their share of bytes");
    }
    if (!bytes.isEmpty()) {
        FUZZ_CHECK(UpdateTrust::strictBase64(bytes.toBase64()) == bytes, "padded base64 decodes back");
        FUZZ_CHECK(UpdateTrust::strictBase64(bytes.toBase64(QByteArray::OmitTrailingEquals)) == bytes,
                   "unpadded base64 decodes back");
    }
}

void checkVersions(const QString &a, const QString &b) {
    const auto parsedA = UpdateVersion::parse(a);
    const auto order = UpdateVersion::compare(a, b);
    // compare gives an optional, which has to be empty as soon as one of the two texts does not
    // read.
    FUZZ_CHECK(order.has_value() == (parsedA.ok && UpdateVersion::parse(b).ok), "two readable versions compare");
    if (parsedA.ok) {
        // An empty optional is unequal to 0, so this also demands that the comparison gives a
        // result.
        FUZZ_CHECK(UpdateVersion::compare(a, a) == 0, "a version equals itself");
        FUZZ_CHECK(UpdateVersion::isPreRelease(a) == !parsedA.preRelease.isEmpty(), "a pre-release is one");
    }
    if (order) {
        FUZZ_CHECK(UpdateVersion::compare(b, a) == -*order, "the order is antisymmetric");
        FUZZ_CHECK(UpdateVersion::isNewer(a, b) == (*order > 0), "newer is strictly after");
    } else {
        // Both directions are asked, so an unreadable text neither counts as an update nor makes
        // the other version one.
        FUZZ_CHECK(!UpdateVersion::isNewer(a, b) && !UpdateVersion::isNewer(b, a), "an unreadable version is never newer");
    }
}

// Takes the result of a parse, whatever the signature. The fields of a refused manifest are not
// looked at, only that it carries an error.
void checkManifest(const UpdateManifestDoc &doc, bool allowMacOs) {
    FUZZ_CHECK(doc.ok == doc.error.isEmpty(), "a refused manifest names its rule, an accepted one none");
    if (!doc.ok)
        return;
    FUZZ_CHECK(doc.schema == 1 && UpdateManifest::isKnownChannel(doc.channel), "schema and channel are known");
    FUZZ_CHECK(UpdateVersion::parse(doc.version).ok, "the version reads");
    FUZZ_CHECK(doc.minimumVersion.isEmpty() || UpdateVersion::parse(doc.minimumVersion).ok, "the minimum version reads");
    FUZZ_CHECK(doc.publishedUtc.isValid() && doc.expiresUtc > doc.publishedUtc, "it expires after it was published");
    FUZZ_CHECK(doc.sequence >= 1 && double(doc.sequence) <= UpdateManifest::MaxSequence, "the sequence is in range");
    FUZZ_CHECK(doc.notes.size() <= UpdateManifest::MaxNotes, "the notes are bounded");
    for (auto it = doc.platforms.cbegin(); it != doc.platforms.cend(); ++it) {
        const UpdatePackage &package = it.value();
        FUZZ_CHECK(UpdateManifest::isKnownPlatform(it.key()), "only known platforms are kept");
        FUZZ_CHECK(allowMacOs || it.key() != QStringLiteral("macos-universal"), "an unwanted platform is dropped");
        FUZZ_CHECK(UpdateVersion::parse(package.version).ok, "a package's version reads");
        FUZZ_CHECK(package.url.scheme() == QStringLiteral("https") && !package.url.host().isEmpty(),
                   "a package comes over https from a host");
        FUZZ_CHECK(UpdateManifest::isSha256Hex(package.sha256), "a package names its SHA-256");
        FUZZ_CHECK(package.size >= 1 && package.size <= UpdateManifest::MaxPackageBytes, "a package's size is in range");
        FUZZ_CHECK(!package.authenticodeSigned || UpdateManifest::isWindowsPlatform(it.key()),
                   "only a Windows package is signed for Windows");
    }
}

// Whether the envelope's signature is the key's over its manifest, read leniently here.
bool signedByKey(const TestKey &key, const QByteArray &envelope) {
    // An envelope that is not a JSON object ends up here as an empty object, hence an empty
    // manifest and the answer false. The lenient base64 skips foreign characters, so odd spellings
    // are still compared by their bytes.
    const QJsonObject root = QJsonDocument::fromJson(envelope).object();
    const QByteArray manifest = QByteArray::fromBase64(root.value(QStringLiteral("manifest")).toString().toLatin1());
    const QByteArray signature = QByteArray::fromBase64(root.value(QStringLiteral("signature")).toString().toLatin1());
    // The signature is made again and compared byte for byte, which relies on signing giving the
    // same bytes for the same manifest each time.
    return !manifest.isEmpty() && signature == key.signature(manifest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const TestKey key;
    const auto [manifestText, envelopeText] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
    const QByteArray manifest = QByteArray::fromStdString(manifestText);
    const QByteArray envelope = QByteArray::fromStdString(envelopeText);
    // The lowest bit of the last input byte picks the flag, and the byte also stays part of the
    // text: an input ending in "}" (0x7d) allows macOS, one ending in a line break (0x0a) does
    // not.
    const bool allowMacOs = size > 0 && (data[size - 1] & 1) != 0;

    checkStrictBase64(envelope, manifest);
    const QString versions = QString::fromUtf8(envelope);
    const qsizetype lineBreak = versions.indexOf(u'\n');
    // Without a line break the index is -1: left(-1) gives the whole text, while mid(0) would give
    // it a second time, so the second version is set to empty instead.
    checkVersions(versions.left(lineBreak), lineBreak < 0 ? QString() : versions.mid(lineBreak + 1));

    // Parsed directly, with no signature involved, this result is the reference the signed
    // envelope is measured against below.
    const UpdateManifestDoc doc = UpdateManifest::parse(manifest, allowMacOs);
    checkManifest(doc, allowMacOs);

    UpdateTrust::Freshness freshness;
    // The manifest's own publication time lies before its expiry, and its own channel is asked
    // for, so the outcome for the signed envelope hangs on the manifest and not on the day of the
    // run.
    freshness.now = doc.ok ? doc.publishedUtc : QDateTime::currentDateTimeUtc();
    const QString channel = doc.ok ? doc.channel : QStringLiteral("stable");

    // An envelope from anywhere: its signature cannot be the key's unless it copied one, and
    // nothing it carries is read before that check.
    const auto offered = UpdateTrust::verify(envelope, channel, freshness, allowMacOs);
    FUZZ_CHECK(offered.ok == offered.error.isEmpty(), "a refused envelope names its reason");
    if (!offered.ok)
        FUZZ_CHECK(offered.manifestBytes.isEmpty() && !offered.manifest.ok, "a refused envelope hands out nothing");
    else
        FUZZ_CHECK(offered.manifest.ok && !offered.manifestBytes.isEmpty(), "an accepted envelope carries its manifest");
    // Acceptance, or a refusal outside the list, means the manifest's content was reached, which
    // only a matching signature permits.
    if (offered.ok || !refusedBeforeReading(offered.error))
        FUZZ_CHECK(signedByKey(key, envelope), "nothing of a manifest is read before its signature holds");

    // Signed with the key, the manifest stands or falls by its own rules.
    if (manifest.isEmpty() || manifest.size() > UpdateManifest::MaxBytes)
        return 0;
    // A manifest that parse refused is signed as well: verify then has to get past the signature
    // and refuse it by the manifest's rules.
    const QByteArray genuine = key.signature(manifest);
    const auto signedEnvelope = UpdateTrust::verify(envelopeOf(manifest, genuine), channel, freshness, allowMacOs);
    FUZZ_CHECK(signedEnvelope.ok == doc.ok, "a signed manifest is taken exactly when it reads");
    if (signedEnvelope.ok)
        FUZZ_CHECK(signedEnvelope.manifestBytes == manifest && signedEnvelope.manifest.version == doc.version &&
                       signedEnvelope.manifest.sequence == doc.sequence &&
                       signedEnvelope.manifest.platforms.keys() == doc.platforms.keys(),
                   "the manifest taken is the one signed");
    QByteArray altered = manifest;
    // Flipping one bit always changes the byte, for instance "}" (0x7d) to "|" (0x7c), and keeps
    // the size. The return above for an empty manifest keeps the index valid.
    altered[altered.size() - 1] = char(altered[altered.size() - 1] ^ 1);
    const auto tampered = UpdateTrust::verify(envelopeOf(altered, genuine), channel, freshness, allowMacOs);
    FUZZ_CHECK(!tampered.ok && refusedBeforeReading(tampered.error), "an altered manifest is refused unread");
    // The reverse of the altered case: here the manifest is intact and only the signature differs.
    const auto forged = UpdateTrust::verify(envelopeOf(manifest, QByteArray(64, '\0')), channel, freshness, allowMacOs);
    FUZZ_CHECK(!forged.ok && refusedBeforeReading(forged.error), "a forged signature is refused unread");
    return 0;
}
