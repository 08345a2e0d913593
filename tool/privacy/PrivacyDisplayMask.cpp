// Privacy mode's masking of numbers in shown text.
#include "tool/privacy/NumberSeparators.h"
#include "tool/privacy/PercentEscape.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <algorithm>

using namespace Qt::StringLiterals;
using PercentEscape::hexValue;
using PercentEscape::isEscapeAt;

namespace {

// Display masking reads the text one decoded character at a time: the code point and the
// range of the given text it was written with, one or more "%XX" escapes or itself.
struct DisplayChar {
    char32_t code;
    qsizetype from;
    qsizetype to;
    bool escaped;
};

bool isDecimalDigit(char32_t code) {
    if (code < 0x80)
        return code >= '0' && code <= '9';
    return QChar::category(code) == QChar::Number_DecimalDigit;
}

// Square brackets and braces join groups too ("0151 [2345] 6789", "0151{2345}6789"), in ASCII
// or fullwidth; the console's number runs leave them out, where they end a marker or an address
// ("[::1]:8080").
bool isBracket(char32_t code) {
    const char32_t ascii = (code >= 0xFF01 && code <= 0xFF5E) ? code - 0xFEE0 : code;
    return ascii == '[' || ascii == ']' || ascii == '{' || ascii == '}';
}

// What a number may hold between its digits: blanks of any width, brackets, dashes, invisible
// formatting characters and the punctuation people write between the groups of one number, in
// ASCII or fullwidth ("0151/23456789", "0151'23456789", "0151\u00B723456789", "0151 23456789"
// with a no-break space). Any of them keeps the groups one number, so privacy mode never shows
// the last digits of each group.
bool isNumberChar(char32_t code) {
    return isDecimalDigit(code) || NumberSeparators::isSeparator(code) || isBracket(code);
}

// A sign or an equals sign between groups joins them too ("0151+23456789", "0151=23456789"),
// as a "<" does inside a number and the ">" that closes it ("0151 <2345> 6789"); a ">" that
// closes no "<" of the number ends it, as it ends an address before what follows
// ("<sip:a;x=1> 12345").
bool isSignJoin(char32_t code) {
    return code == '+' || code == '=' || code == 0xFF0B || code == 0xFF1D;
}

// A pause of a dial string ("p" or "w" in either case, "+15550104477p987654#"): what follows it
// is dialled once the call is up, a conference PIN or an extension. It joins the number when
// the next character that is no separator is a digit ("4477 w 987654"); a word ("4477 was") is
// no pause.
bool isPauseLetter(char32_t code) {
    return code == 'p' || code == 'P' || code == 'w' || code == 'W';
}

bool isPauseAt(const QList<DisplayChar> &chars, qsizetype at) {
    if (!isPauseLetter(chars.at(at).code))
        return false;
    for (qsizetype k = at + 1; k < chars.size(); ++k) {
        const char32_t code = chars.at(k).code;
        if (isDecimalDigit(code))
            return true;
        if (!isNumberChar(code) && !isSignJoin(code) && code != '<' && code != '>' && !isPauseLetter(code))
            return false;
    }
    return false;
}

// A comma followed by a blank separates the items of a list ("(312) 555-0121, (312) 555-0129"):
// no one writes it inside one number, so it ends the number and each item keeps its own last
// digits, where one run over the whole list would hide every number but the last in full.
bool isListBoundary(const QList<DisplayChar> &chars, qsizetype at) {
    const char32_t code = chars.at(at).code;
    if (code != ',' && code != 0xFF0C)
        return false;
    if (at + 1 >= chars.size())
        return false;
    const char32_t next = chars.at(at + 1).code;
    return next == ' ' || next == '\t' || QChar::category(next) == QChar::Separator_Space;
}

// A "#" or ";" inside a number starts its extension or its URI parameters, and a pause or two
// commas in a row (a dial string's pauses, "+15550104477,,,987654#") its post-dial digits: the
// digits after it are no part of the digits the number may show.
bool isExtensionMark(const QList<DisplayChar> &chars, qsizetype at) {
    const char32_t code = chars.at(at).code;
    if (code == '#' || code == ';' || code == 0xFF03 || code == 0xFF1B || isPauseLetter(code))
        return true;
    return code == ',' && at + 1 < chars.size() && chars.at(at + 1).code == ',';
}

// Blanks as \s has them without Unicode properties.
bool isAsciiSpace(char32_t code) {
    return code == ' ' || code == '\t' || code == '\n' || code == 0x0B || code == '\f' || code == '\r';
}

// The code point of the UTF-8 sequence written as escapes from `at` on, and the number of
// escapes it takes; one escape of U+FFFD for a byte that starts no valid sequence.
QPair<char32_t, int> decodeEscapedUtf8(QStringView text, qsizetype at) {
    const auto byteAt = [&text](qsizetype i) {
        return hexValue(text.at(i + 1).unicode()) * 16 + hexValue(text.at(i + 2).unicode());
    };
    const int lead = byteAt(at);
    if (lead < 0x80)
        return {char32_t(lead), 1};
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return {QChar::ReplacementCharacter, 1};
    }
    for (int n = 1; n < length; ++n) {
        const qsizetype next = at + 3 * n;
        if (!isEscapeAt(text, next))
            return {QChar::ReplacementCharacter, 1};
        const int byte = byteAt(next);
        if ((byte & 0xC0) != 0x80)
            return {QChar::ReplacementCharacter, 1};
        code = (code << 6) | char32_t(byte & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {QChar::ReplacementCharacter, 1};
    return {code, length};
}

QList<DisplayChar> decodeForDisplay(QStringView text) {
    QList<DisplayChar> chars;
    chars.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (isEscapeAt(text, i)) {
            const auto [code, escapes] = decodeEscapedUtf8(text, i);
            chars.append({code, i, i + 3 * escapes, true});
            i += 3 * escapes;
            continue;
        }
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            chars.append({QChar::surrogateToUcs4(c, text.at(i + 1)), i, i + 2, false});
            i += 2;
            continue;
        }
        // A lone surrogate stands for itself: it is no digit and no separator.
        chars.append({c.unicode(), i, i + 1, false});
        ++i;
    }
    return chars;
}

// The last ">", ";" and "?" before a number, kept up to date as the scan moves on, so that
// each character is looked at once.
class DisplayContext {
public:
    void advanceTo(const QList<DisplayChar> &chars, qsizetype end) {
        for (; m_scanned < end; ++m_scanned) {
            const char32_t code = chars.at(m_scanned).code;
            if (code == '>')
                m_lastClose = m_scanned;
            else if (code == ';')
                m_lastSemicolon = m_scanned;
            else if (code == '?')
                m_lastQuestion = m_scanned;
        }
    }
    // In the parameters (after ";") or headers (after "?") of a URI whose ">" has not come yet.
    bool keepsNoDigit() const { return m_lastSemicolon > m_lastClose || m_lastQuestion > m_lastClose; }

private:
    qsizetype m_scanned = 0;
    qsizetype m_lastClose = -1;
    qsizetype m_lastSemicolon = -1;
    qsizetype m_lastQuestion = -1;
};

// Does the text before `end` end with an extension marker: "ext", "extension" (each with an
// optional "."), "x" or "#", in any letter case, then blanks, one optional ":" or "=" and
// blanks? Only the blanks in front of the number are walked, so the scan stays linear.
bool endsWithExtensionMarker(const QList<DisplayChar> &chars, qsizetype end) {
    qsizetype k = end;
    while (k > 0 && isAsciiSpace(chars.at(k - 1).code))
        --k;
    if (k > 0 && (chars.at(k - 1).code == ':' || chars.at(k - 1).code == '=')) {
        --k;
        while (k > 0 && isAsciiSpace(chars.at(k - 1).code))
            --k;
    }
    const auto lowerAt = [&chars](qsizetype i) {
        const char32_t code = chars.at(i).code;
        return (code >= 'A' && code <= 'Z') ? code + 32 : code;
    };
    if (k > 0 && (chars.at(k - 1).code == '#' || lowerAt(k - 1) == 'x'))
        return true;
    if (k > 0 && chars.at(k - 1).code == '.')
        --k;
    const auto endsWith = [&](const char *word) {
        const qsizetype length = qsizetype(qstrlen(word));
        if (k < length)
            return false;
        for (qsizetype n = 0; n < length; ++n)
            if (lowerAt(k - length + n) != char32_t(word[n]))
                return false;
        return true;
    };
    return endsWith("ext") || endsWith("extension");
}

} // namespace

QString PrivacyPolicy::maskDisplay(const QString &text, bool enabled) {
    if (!enabled)
        return text;
    // Numbers are found in the decoded text, so an escape neither splits a number
    // ("+49%2030%201234567") nor lends it digits ("%F0%9F%98%80 42"), but the masked result
    // is built on the text as given: decoding would turn free text such as "50% off" into
    // garbage and "%3Cb%3E" into markup. The digits written inside an escape are always
    // masked, which keeps encoded numbers hidden too. A text whose decoded form holds no
    // digit is left as it is ("a%20b"). No expression is used: the scan is linear and cannot
    // give up, also not on a lone surrogate, which is simply no digit.
    const QList<DisplayChar> chars = decodeForDisplay(text);
    if (std::none_of(chars.cbegin(), chars.cend(), [](const DisplayChar &c) { return isDecimalDigit(c.code); }))
        return text;

    QList<bool> hidden(chars.size(), false);
    DisplayContext context;
    qsizetype i = 0;
    while (i < chars.size()) {
        const bool signedStart = chars.at(i).code == u'+' && i + 1 < chars.size() && isDecimalDigit(chars.at(i + 1).code);
        if (!signedStart && !isDecimalDigit(chars.at(i).code)) {
            ++i;
            continue;
        }
        // A number: an optional "+", a digit, then digits and separators up to its last digit.
        const qsizetype start = i;
        qsizetype last = signedStart ? i + 1 : i;
        int openAngles = 0;
        for (qsizetype k = last + 1; k < chars.size() && !isListBoundary(chars, k); ++k) {
            const char32_t code = chars.at(k).code;
            if (code == '<') {
                ++openAngles;
            } else if (code == '>' && openAngles > 0) {
                --openAngles;
            } else if (!isNumberChar(code) && !isSignJoin(code) && !isPauseAt(chars, k)) {
                break;
            }
            if (isDecimalDigit(code))
                last = k;
        }
        // The digits after an extension mark inside the number are all hidden; the number shows
        // at most three of the digits before it ("0612345678 #123" shows 678 only).
        qsizetype mark = last + 1;
        for (qsizetype k = start; k <= last; ++k) {
            if (isExtensionMark(chars, k)) {
                mark = k;
                break;
            }
        }
        context.advanceTo(chars, start);
        const int keep = context.keepsNoDigit() || endsWithExtensionMarker(chars, start) ? 0 : 3;
        qsizetype digits = 0;
        for (qsizetype k = start; k < mark; ++k)
            digits += isDecimalDigit(chars.at(k).code) ? 1 : 0;
        qsizetype toHide = keep < digits ? digits - keep : digits;
        for (qsizetype k = start; k <= last; ++k) {
            if (isDecimalDigit(chars.at(k).code) && (k > mark || toHide > 0)) {
                hidden[k] = true;
                if (k < mark)
                    --toHide;
            }
        }
        i = last + 1;
    }

    QString out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < chars.size(); ++k) {
        const DisplayChar &c = chars.at(k);
        const QStringView written = QStringView(text).mid(c.from, c.to - c.from);
        if (c.escaped) {
            for (const QChar unit : written)
                out.append(unit.unicode() >= '0' && unit.unicode() <= '9' ? u'*' : unit);
        } else if (hidden.at(k)) {
            out.append(u'*');
        } else {
            out.append(written);
        }
    }
    return out;
}
