// Queued report envelopes as the audit reads them from the crash database: no read outside the
// buffer, and whatever the audit keeps, the same envelope with an unfiltered dump added is
// refused: no shape of the items before it lets such a dump through.
#include "fuzz/FuzzCheck.h"
#include "tool/crash/SentryReporterDetail.h"

#include <QtEndian>

namespace {

// A dump as the crash handler writes it, with a stream the filter drops: system info (AMD64)
// and the process's memory maps.
QByteArray unfilteredDump() {
    QByteArray dump(32 + 24 + 56 + 4, '\0');
    char *d = dump.data();
    qToLittleEndian<quint32>(0x504D444D, d);
    qToLittleEndian<quint32>(0xA793, d + 4);
    qToLittleEndian<quint32>(2, d + 8);
    qToLittleEndian<quint32>(32, d + 12);
    qToLittleEndian<quint32>(7, d + 32);
    qToLittleEndian<quint32>(56, d + 36);
    qToLittleEndian<quint32>(56, d + 40);
    qToLittleEndian<quint32>(0x47670009, d + 44);
    qToLittleEndian<quint32>(4, d + 48);
    qToLittleEndian<quint32>(112, d + 52);
    qToLittleEndian<quint16>(9, d + 56);
    std::memcpy(d + 112, "maps", 4);
    return dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray envelope(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!SentryReporterDetail::envelopeAcceptable(envelope))
        return 0;
    static const QByteArray dump = unfilteredDump();
    const QByteArray item = "{\"type\":\"attachment\",\"length\":" + QByteArray::number(dump.size())
        + ",\"attachment_type\":\"event.minidump\"}\n" + dump;
    const QByteArray grown = envelope + (envelope.endsWith('\n') ? QByteArray() : QByteArray("\n")) + item;
    FUZZ_CHECK(!SentryReporterDetail::envelopeAcceptable(grown), "an unfiltered dump is never kept");
    return 0;
}
