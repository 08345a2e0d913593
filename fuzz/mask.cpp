// Display masking of remote names and numbers: with privacy off the text is shown as it is;
// with privacy on only digits change, each into the mask character, and a number shows at
// most three digits, whatever separators stand between its runs, and none after a "#" or ";"
// inside it.
#include "fuzz/FuzzCheck.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QList>

#include <cstring>

namespace {

bool isDigitCodePoint(char32_t c) {
    return QChar::isDigit(c) || (c >= U'0' && c <= U'9');
}

// What people write between the runs of one number: blanks of any width, dashes, brackets,
// invisible formatting characters, the punctuation "./\\_,:;|#'*~", signs and equals signs and
// their fullwidth forms, the dots of other scripts, apostrophes, primes, the minus sign and
// slashes.
bool isSeparator(uint c) {
    const auto ascii = [](uint a) { return a == ' ' || a == '\t' || (a != 0 && std::strchr("()./\\-_,:;|#'*~+=", int(a)) != nullptr); };
    if (c < 0x80)
        return ascii(c);
    if (c >= 0xFF01 && c <= 0xFF5E && ascii(c - 0xFEE0))
        return true;
    static const char32_t others[] = {0x00B7, 0x30FB, 0x2027, 0x2212, 0x2018, 0x2019, 0x02BC, 0x2032, 0x2215, 0x2044};
    for (const char32_t o : others)
        if (c == o)
            return true;
    const QChar::Category category = QChar::category(char32_t(c));
    return category == QChar::Separator_Space || category == QChar::Punctuation_Dash || category == QChar::Other_Format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    FUZZ_CHECK(PrivacyPolicy::maskDisplay(text, false) == text, "privacy off shows the text unchanged");

    const QString masked = PrivacyPolicy::maskDisplay(text, true);
    // Walk both texts by code point: each one is kept, or is a digit shown as "*".
    const QList<uint> in = text.toUcs4();
    const QList<uint> out = masked.toUcs4();
    FUZZ_CHECK(in.size() == out.size(), "masking keeps the number of characters");
    // A stretch of digits and separators in the given text is at most one number: an escape's
    // "%" or any other character ends it, which can only make the stretch shorter.
    // A "#" or ";" after a digit of the stretch starts the number's extension or parameters.
    int shownInStretch = 0;
    bool digitInStretch = false;
    bool extension = false;
    int openAngles = 0;
    // The two characters after a "%" may be an escape's hex digits, which the masking hides
    // and never reads as a number's: they end the stretch too.
    int escapeLeft = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const uint c = in.at(i);
        const bool inEscape = escapeLeft > 0;
        escapeLeft = c == '%' ? 2 : qMax(0, escapeLeft - 1);
        const bool digit = isDigitCodePoint(c);
        // A comma followed by a blank separates the items of a list: each is a number of its own.
        const bool listBoundary = (c == ',' || c == 0xFF0C) && i + 1 < in.size()
                                  && (in.at(i + 1) == ' ' || in.at(i + 1) == '\t'
                                      || QChar::category(char32_t(in.at(i + 1))) == QChar::Separator_Space);
        // Inside a number, a "<" and the ">" closing it join its groups, and so do a dial
        // string's pauses ("p" or "w"), which start its post-dial digits as two commas do.
        const bool pause = c == 'p' || c == 'P' || c == 'w' || c == 'W';
        const bool joins = isSeparator(c) || (digitInStretch && (c == '<' || (c == '>' && openAngles > 0) || pause));
        if (inEscape || listBoundary || (!digit && !joins)) {
            shownInStretch = 0;
            digitInStretch = false;
            extension = false;
            openAngles = 0;
        }
        if (digitInStretch && c == '<')
            ++openAngles;
        else if (c == '>' && openAngles > 0)
            --openAngles;
        if (digitInStretch && (c == '#' || c == ';' || c == 0xFF03 || c == 0xFF1B || pause
                               || (c == ',' && i + 1 < in.size() && in.at(i + 1) == ',')))
            extension = true;
        digitInStretch = digitInStretch || (digit && !inEscape);
        if (c == out.at(i)) {
            if (digit)
                ++shownInStretch;
            FUZZ_CHECK(shownInStretch <= 3, "a number shows at most three digits");
            FUZZ_CHECK(!digit || !extension, "no digit of an extension shows");
            continue;
        }
        FUZZ_CHECK(isDigitCodePoint(in.at(i)) && out.at(i) == u'*', "masking replaces digits only");
    }
    return 0;
}
