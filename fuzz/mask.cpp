// Display masking of remote names and numbers: with privacy off the text is shown as it is;
// with privacy on only digits change, each into the mask character, and a number shows at
// most three digits, whatever separators stand between its runs.
#include "fuzz/FuzzCheck.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QList>

#include <cstring>

namespace {

bool isDigitCodePoint(char32_t c) {
    return QChar::isDigit(c) || (c >= U'0' && c <= U'9');
}

// What people write between the runs of one number: blanks of any width, dashes, brackets and
// the punctuation "./\\_,:;|#".
bool isSeparator(uint c) {
    if (c < 0x80)
        return c == ' ' || c == '\t' || (c != 0 && std::strchr("()./\\-_,:;|#", int(c)) != nullptr);
    const QChar::Category category = QChar::category(char32_t(c));
    return category == QChar::Separator_Space || category == QChar::Punctuation_Dash;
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
    int shownInStretch = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const bool digit = isDigitCodePoint(in.at(i));
        if (!digit && !isSeparator(in.at(i)))
            shownInStretch = 0;
        if (in.at(i) == out.at(i)) {
            if (digit)
                ++shownInStretch;
            FUZZ_CHECK(shownInStretch <= 3, "a number shows at most three digits");
            continue;
        }
        FUZZ_CHECK(isDigitCodePoint(in.at(i)) && out.at(i) == u'*', "masking replaces digits only");
    }
    return 0;
}
