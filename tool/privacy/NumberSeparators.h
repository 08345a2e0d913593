// What may stand between the digit groups of one number, shared by display masking and the
// console's number masking; pure, any thread.
#pragma once

#include <QChar>
#include <QString>

namespace NumberSeparators {

// The ASCII characters people write between the groups of one number. Their fullwidth forms
// (U+FF01 to U+FF5E, the ASCII character plus 0xFEE0) join a number as well.
inline constexpr char16_t Ascii[] = u" \t()./\\-_,:;|#'*~";

// Other characters that join groups: dots and apostrophes of other scripts, the minus sign
// and slashes used as separators. Blanks of any width (Zs), dashes (Pd) and invisible
// formatting characters (Cf: zero-width space, word joiner, soft hyphen) join by category.
inline constexpr char16_t Other[] = u"\u00B7\u30FB\u2027\u2212\u2018\u2019\u02BC\u2032\u2215\u2044";

inline bool inList(const char16_t *list, char32_t code) {
    for (const char16_t *c = list; *c; ++c)
        if (char32_t(*c) == code)
            return true;
    return false;
}

// Whether `code` joins the digit groups on either side of it into one number.
inline bool isSeparator(char32_t code) {
    if (code < 0x80)
        return inList(Ascii, code);
    if (code >= 0xFF01 && code <= 0xFF5E && inList(Ascii, code - 0xFEE0))
        return true;
    if (inList(Other, code))
        return true;
    const QChar::Category category = QChar::category(code);
    return category == QChar::Separator_Space || category == QChar::Punctuation_Dash || category == QChar::Other_Format;
}

// The same set as the body of a regular-expression character class (without the brackets).
inline QString separatorClass() {
    QString out = QStringLiteral("\\p{Zs}\\p{Pd}\\p{Cf}");
    const auto add = [&out](char32_t code) { out += QStringLiteral("\\x{%1}").arg(uint(code), 0, 16); };
    for (const char16_t *c = Ascii; *c; ++c) {
        add(*c);
        if (*c > 0x20) // the blank and the tab have no fullwidth form
            add(char32_t(*c) + 0xFEE0);
    }
    for (const char16_t *c = Other; *c; ++c)
        add(*c);
    return out;
}

} // namespace NumberSeparators
