// Links found in chat, notes and call information: the pieces give back the text, a link is
// never empty, never holds a bidirectional control, and is found again whole on its own.
#include "fuzz/FuzzCheck.h"
#include "tool/text/UriTools.h"

namespace {

bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

void checkPieces(const QString &text, const UriTools::Pieces &pieces, UriTools::Pieces (*parse)(const QString &)) {
    QString joined;
    for (const auto &[isLink, piece] : pieces) {
        joined += piece;
        if (!isLink)
            continue;
        FUZZ_CHECK(!piece.isEmpty(), "a link is never empty");
        FUZZ_CHECK(std::none_of(piece.cbegin(), piece.cend(), isBidiControl), "a link holds no bidirectional control");
        const UriTools::Pieces alone = parse(piece);
        FUZZ_CHECK(alone.size() == 1 && alone.first().first && alone.first().second == piece,
                   "a link is found again whole on its own");
    }
    FUZZ_CHECK(joined == text, "the pieces give back the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    checkPieces(text, UriTools::parseIri(text), &UriTools::parseIri);
    checkPieces(text, UriTools::parseUri(text), &UriTools::parseUri);
    QString joined;
    for (const auto &piece : UriTools::parseMention(text))
        joined += piece.second;
    FUZZ_CHECK(joined == text, "mention pieces give back the text");
    return 0;
}
