// Signed edge lists from the download: parsing never crashes, a list that passes holds only
// usable edges, and a list whose signature fails is never used, whatever its content. The
// first part of the input is the document, the second (after a NUL) the signature text.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzSigningKey.h"
#include "model/edge/EdgeListSigningKey.h"
#include "model/edge/EdgeListTrust.h"

#include <QSet>

#include <limits>

namespace {

// A key pair of the fuzzer's own: the signature checks run against a real key.
struct TestKey : FuzzSigningKey {
    TestKey() : FuzzSigningKey(7) { EdgeListSigningKey::setForTests(publicKey()); }
    QByteArray signatureText(const QByteArray &document) const { return sign(document).toBase64(); }
};

void checkRefusedUnused(const EdgeListTrust::Verified &verified) {
    FUZZ_CHECK(!verified.error.isEmpty(), "a refusal names its reason");
    FUZZ_CHECK(verified.list.edges.isEmpty() && verified.document.isEmpty() && verified.version == 0,
               "a refused list hands out nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const TestKey key;
    const auto [documentText, signatureText] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
    const QByteArray document = QByteArray::fromStdString(documentText);

    const ParsedEdgeList parsed = parseEdgeListJson(document);
    FUZZ_CHECK(parsed.ok == parsed.error.isEmpty(), "a refused document names its rule, an accepted one none");
    if (parsed.ok) {
        QSet<QString> codes;
        for (const Edge &edge : parsed.edges) {
            FUZZ_CHECK(!edge.code.isEmpty() && !codes.contains(edge.code), "edge codes are present and unique");
            codes.insert(edge.code);
            FUZZ_CHECK(!edge.host.isEmpty() && !isIpLiteralHost(edge.host), "an edge names a host, never an address");
            for (const QString &pin : edge.pins)
                FUZZ_CHECK(isValidSpkiPin(pin), "every pin is a pin or the placeholder");
        }
    }

    // The fuzzer's signature text cannot be the key's unless it copied it: such a list is refused.
    const QByteArray genuine = key.signatureText(document);
    const QByteArray offered = QByteArray::fromStdString(signatureText);
    const auto forged = EdgeListTrust::verify(document, offered, 0);
    if (offered.trimmed() != genuine)
        FUZZ_CHECK(!forged.ok, "a list whose signature fails is never used");
    if (!forged.ok)
        checkRefusedUnused(forged);

    // Signed with the key, the document stands or falls by its own rules and version.
    const auto signedList = EdgeListTrust::verify(document, genuine, 0);
    FUZZ_CHECK(signedList.ok == (parsed.ok && parsed.version >= 0 && !document.isEmpty()),
               "a signed list is used exactly when it parses");
    if (signedList.ok) {
        FUZZ_CHECK(signedList.list.edges == parsed.edges && signedList.document == document,
                   "the list used is the one signed");
        if (parsed.version < std::numeric_limits<int>::max())
            FUZZ_CHECK(!EdgeListTrust::verify(document, genuine, parsed.version + 1).ok,
                       "a list older than the one in force is never used");
        QByteArray altered = document;
        altered[altered.size() - 1] = char(altered[altered.size() - 1] ^ 1);
        FUZZ_CHECK(!EdgeListTrust::verify(altered, genuine, 0).ok, "an altered list is never used");
    }
    return 0;
}
