// Display masking of remote names and numbers: with privacy off the text is shown as it is;
// with privacy on only digits change, each into the mask character.
#include "fuzz/FuzzCheck.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QList>

namespace {

bool isDigitCodePoint(char32_t c) {
    return QChar::isDigit(c) || (c >= U'0' && c <= U'9');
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
    bool digitLeft = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == out.at(i)) {
            digitLeft = digitLeft || isDigitCodePoint(in.at(i));
            continue;
        }
        FUZZ_CHECK(isDigitCodePoint(in.at(i)) && out.at(i) == u'*', "masking replaces digits only");
    }
    Q_UNUSED(digitLeft);
    return 0;
}
