// Report texts and stack memory as the crash reporter scrubs them: a second text pass changes
// nothing, a credential planted in the text never survives it, the memory scrub never changes
// the length, and a remembered secret never survives in memory, as bytes or as UTF-16 at
// either alignment. (The memory patterns, which a value glued into an earlier quote can hide
// from, are held to their cases by the unit tests.)
#include "fuzz/FuzzCheck.h"
#include "tool/crash/SentryScrub.h"

#include <QStringList>

namespace {

const QString kSecret = QStringLiteral("Zq7KxWvMpQrT");
const QString kRemembered = QStringLiteral("Remembered-Agent-Name");

const QStringList &forms() {
    static const QStringList list{
        QStringLiteral("password=%1"), QStringLiteral("\"token\": \"%1\""), QStringLiteral("Authorization: Bearer %1"),
        QStringLiteral("nonce=\"%1\""), QStringLiteral("a=ice-pwd:%1"), QStringLiteral("inline:%1"),
        QStringLiteral("secret=[\"%1\"]"), QStringLiteral("pwd=%1"), QStringLiteral("password=mytoken= %1"),
        QStringLiteral("token: Bearer %1"), QStringLiteral("basic basic %1"), QStringLiteral("response=(response = %1"),
        QStringLiteral("bearer: %1"), QStringLiteral("Basic=%1"),
    };
    return list;
}

QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const bool remembered = [] {
        SentryScrub::rememberSecret(kRemembered);
        return true;
    }();
    (void)remembered;
    const QString text = fuzz::textOf(data + 1, size - 1);
    const QString once = SentryScrub::scrub(text);
    FUZZ_CHECK(SentryScrub::scrub(once) == once, "a second text pass changes nothing");

    QByteArray memory(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype length = memory.size();
    SentryScrub::scrubMemory(memory);
    FUZZ_CHECK(memory.size() == length, "the memory scrub keeps the length");

    if (text.contains(kSecret) || text.contains(kRemembered))
        return 0;
    const QString planted = forms().at(data[0] % forms().size()).arg(kSecret);
    const qsizetype cut = text.isEmpty() ? 0 : (data[0] * 7919u) % (text.size() + 1);
    const QString line = text.left(cut) + u' ' + planted + u' ' + kRemembered + u' ' + text.mid(cut);
    FUZZ_CHECK(!SentryScrub::scrub(line).contains(kSecret), "the text pass removes a planted credential");
    const QByteArray ascii = line.toLatin1();
    for (const QByteArray &laid : {ascii, utf16le(line), QByteArray(1, '\x01') + utf16le(line)}) {
        if (!laid.contains(kRemembered.toLatin1()) && !laid.contains(utf16le(kRemembered)))
            continue; // the text was not ASCII: the Latin-1 form is not the planted one
        QByteArray bytes = laid;
        SentryScrub::scrubMemory(bytes);
        FUZZ_CHECK(!bytes.contains(kRemembered.toLatin1()) && !bytes.contains(utf16le(kRemembered)),
                   "a remembered secret never survives in memory");
    }
    return 0;
}
