// Crash dumps as the filter reads them from the crash database: no read outside the buffer, an
// accepted dump stays within the size limit and comes out a dump the filter accepts unchanged,
// and a refused one is left byte for byte as it was. Primed with a remembered secret, a stack
// the filter keeps never carries it.
#include "fuzz/FuzzCheck.h"
#include "tool/crash/SentryMinidump.h"
#include "tool/crash/SentryScrub.h"

#include <QByteArray>

namespace {
const QByteArray kSecret("Zq7KxWvMpQrT");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const bool primed = [] {
        SentryScrub::rememberSecret(QString::fromLatin1(kSecret));
        return true;
    }();
    (void)primed;
    // The first byte decides whether stack memory may be kept at all.
    SentryScrub::primeFromDurableStorage({}, (data[0] & 1) != 0);
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray dump = input;
    if (!SentryMinidump::scrub(dump)) {
        FUZZ_CHECK(dump == input, "a refused dump is left untouched");
        return 0;
    }
    FUZZ_CHECK(dump.startsWith("MDMP"), "the output is a dump");
    FUZZ_CHECK(dump.size() <= 268435456, "the output stays within the limit");
    FUZZ_CHECK(!dump.contains(kSecret) || input.contains(kSecret), "no secret appears from nowhere");
    QByteArray again = dump;
    FUZZ_CHECK(SentryMinidump::scrub(again), "the output is accepted again");
    FUZZ_CHECK(again == dump, "a second pass changes nothing");
    return 0;
}
