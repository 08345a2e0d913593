// Links found in chat, notes and call information: the pieces give back the text, a link is
// never empty, starts with one of the safe schemes written in ASCII, never holds a
// bidirectional control, and is found again whole on its own; a mention is "@" and ASCII.
#include "fuzz/FuzzCheck.h"
#include "tool/text/UriTools.h"

#include <QStringList>

namespace {

bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The scheme as written, compared in ASCII only: a lookalike letter never passes for one.
bool startsWithSafeScheme(const QString &link) {
    static const QStringList schemes{QStringLiteral("http:"), QStringLiteral("https:"), QStringLiteral("mailto:"),
                                     QStringLiteral("sip:"), QStringLiteral("sips:"), QStringLiteral("tel:"),
                                     QStringLiteral("www.")};
    for (const QString &scheme : schemes) {
        if (link.size() < scheme.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < scheme.size() && same; ++i) {
            char16_t c = link.at(i).unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            same = c == scheme.at(i).unicode();
        }
        if (same)
            return true;
    }
    return false;
}

bool isAsciiMentionChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

void checkPieces(const QString &text, const UriTools::Pieces &pieces, UriTools::Pieces (*parse)(const QString &)) {
    QString joined;
    for (const auto &[isLink, piece] : pieces) {
        joined += piece;
        if (!isLink)
            continue;
        FUZZ_CHECK(!piece.isEmpty(), "a link is never empty");
        FUZZ_CHECK(startsWithSafeScheme(piece), "a link starts with a safe scheme written in ASCII");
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
    for (const auto &[isMention, piece] : UriTools::parseMention(text)) {
        joined += piece;
        if (isMention)
            FUZZ_CHECK(piece.size() > 1 && piece.at(0) == u'@' && std::all_of(piece.cbegin() + 1, piece.cend(), isAsciiMentionChar),
                       "a mention is an at sign and ASCII name characters");
    }
    FUZZ_CHECK(joined == text, "mention pieces give back the text");
    return 0;
}
