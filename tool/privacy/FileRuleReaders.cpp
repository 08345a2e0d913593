#include "tool/privacy/FileRuleReaders.h"

#include "tool/privacy/CharSearch.h"
#include "tool/privacy/RedactedValues.h"

#include <algorithm>
#include <iterator>

namespace Redaction {

namespace {

bool isPhoneRunChar(char16_t c) {
    switch (c) {
    case '.': case ' ': case '-': case '(': case ')': case '+': case '*': case '#':
        return true;
    default:
        return c >= '0' && c <= '9';
    }
}

// Where a value starts after a name: blanks, ":" or "=", blanks; -1 when neither follows.
qsizetype valueStartAfterName(QStringView text, qsizetype i) {
    const auto blank = [&text](qsizetype k) { return k < text.size() && (text.at(k) == u' ' || text.at(k) == u'\t'); };
    while (blank(i))
        ++i;
    if (i >= text.size() || (text.at(i) != u':' && text.at(i) != u'='))
        return -1;
    ++i;
    while (blank(i))
        ++i;
    return i;
}

bool isWordChar(char16_t c) {
    return isAsciiAlnum(c) || c == '_';
}

// Does a word (lower case) stand at `at` in any letter case of its ASCII letters? By hand: Qt's
// case-insensitive comparison folds every character through Unicode's tables.
bool asciiWordAt(QStringView text, qsizetype at, QStringView word) {
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k)
        if (lowerAscii(text.at(at + k).unicode()) != word.at(k).unicode())
            return false;
    return true;
}

qsizetype indexOfAsciiWord(QStringView text, QStringView word, qsizetype from) {
    for (qsizetype at = from; at + word.size() <= text.size(); ++at)
        if (asciiWordAt(text, at, word))
            return at;
    return -1;
}

} // namespace

// Where the free-number search has to start: every phone shape lies inside one run of digits
// and the characters between a number's groups (a dot, a blank, a dash, brackets, "+", "*" and
// "#"), holds at least seven digits, and starts where no letter, digit, "_", "." or ":" stands
// before it ("sip:0612345678@" holds none). An ASCII line is searched from the first such start
// with seven digits after it in its run (-1: it has none); a line with other characters is
// searched whole, as digits and blanks reach beyond ASCII there.

qsizetype firstPhoneRun(const QString &text, bool onlyAscii, qsizetype from) {
    if (!onlyAscii)
        return from;
    const auto isDigit = [](char16_t c) { return c >= '0' && c <= '9'; };
    const auto mayStartAfter = [](char16_t c) { return !isAsciiAlnum(c) && c != '_' && c != '.' && c != ':'; };
    qsizetype i = from;
    while (i < text.size()) {
        // i starts a run or stands on a character of none. Seven digits need a run of seven
        // characters at least, so one starting at i or in the six after takes in the seventh
        // character from i: where that is none of a run's, or beyond the text, none of those
        // runs holds a number, and the scan goes on after it.
        if (i + MinPhoneDigits - 1 >= text.size())
            return -1;
        if (!isPhoneRunChar(text.at(i + MinPhoneDigits - 1).unicode())) {
            i += MinPhoneDigits;
            continue;
        }
        if (!isPhoneRunChar(text.at(i).unicode())) {
            ++i;
            continue;
        }
        // The run's first place a number may start has the most digits after it: it is the
        // answer when seven follow it in the run, and no later place is. The digits are counted
        // only up to the seventh: a run of many numbers joined by blanks ("5551234567 " again
        // and again, a contact list logged whole) is not read to its end at every match, which
        // made the pass quadratic in it.
        qsizetype start = i;
        while (start < text.size() && isPhoneRunChar(text.at(start).unicode())
               && !(start == 0 || mayStartAfter(text.at(start - 1).unicode())))
            ++start;
        i = start;
        if (start >= text.size() || !isPhoneRunChar(text.at(start).unicode()))
            continue;
        int digits = 0;
        for (; i < text.size() && isPhoneRunChar(text.at(i).unicode()); ++i) {
            digits += isDigit(text.at(i).unicode()) ? 1 : 0;
            if (digits == MinPhoneDigits)
                return start;
        }
    }
    return -1;
}

// Where the next call-id header name starting a word stands at or after `from` in an ASCII text
// ("call-id", "callid" or "call_id" in any letter case), and where it ends; -1 without one. Every
// match of the call-id rule starts with one.
std::pair<qsizetype, qsizetype> nextCallIdName(QStringView text, qsizetype from) {
    const auto lowerAt = [&text](qsizetype i) { return i < text.size() ? lowerAscii(text.at(i).unicode()) : char16_t(0); };
    const char16_t *const chars = text.utf16();
    for (qsizetype at = from; at + 6 <= text.size(); ++at) {
        // A "C" or "c" first, which most characters are not: setting the 0x20 bit makes
        // only those two a "c".
        if ((chars[at] | 0x20) != 'c')
            continue;
        if (lowerAt(at + 1) != 'a' || lowerAt(at + 2) != 'l' || lowerAt(at + 3) != 'l')
            continue;
        if (at > 0 && (isAsciiAlnum(text.at(at - 1).unicode()) || text.at(at - 1) == u'_'))
            continue;
        const qsizetype id = (lowerAt(at + 4) == '-' || lowerAt(at + 4) == '_') ? at + 5 : at + 4;
        if (lowerAt(id) == 'i' && lowerAt(id + 1) == 'd')
            return {at, id + 2};
    }
    return {-1, -1};
}

// Could the call-id header rule below match? Not without such a name starting a word: a line
// that only says "call" ("Ringing for call 8nB4...") has none, and the probe has told already
// whether a name stands anywhere. Read for an ASCII text; any other is left to the expression.
bool mayHoldCallIdName(const QString &text, const LineProbe &probe) {
    return !probe.onlyAscii() || nextCallIdName(text, 0).first >= 0;
}

// The call-id rule's match when a token it wrote follows the name: blanks, a ":" or "=",
// blanks, then "[callid-" and eight lower-case hex digits. That is the first way the expression
// tries, so its match; false for any other value, which the expression reads.
bool knownCallIdToken(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m) {
    constexpr QStringView prefix = u"[callid-";
    constexpr qsizetype tokenLength = 17;
    const qsizetype i = valueStartAfterName(text, nameEnd);
    if (i < 0 || i + tokenLength > text.size() || !text.mid(i).startsWith(prefix) || text.at(i + tokenLength - 1) != u']')
        return false;
    for (qsizetype k = i + prefix.size(); k < i + tokenLength - 1; ++k) {
        const char16_t c = text.at(k).unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    m.set(0, start, i + tokenLength);
    m.set(1, start, nameEnd);
    m.set(2, nameEnd, i);
    m.set(3, i, i + tokenLength);
    return true;
}

// The call-id rule's match when the value after the name's ":" or "=" is a plain run: ASCII
// letters and digits, "-", ".", "_", "@", "~" and "+", ended by the end of the text, a ",", ";",
// "}" or a line break. No look-ahead of the expression holds there: each needs a key or scheme
// followed by blanks, a quote, ":" or "=", none of which is in the run or ends it, and what
// ends it also ends the text those look-aheads may read before a key. So the value is the
// whole run, the expression's last way. False for any other value (a blank after it may lead to
// a key's separator, a "<" to a key glued behind it), which the expression reads.
bool knownPlainCallId(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m) {
    const qsizetype i = valueStartAfterName(text, nameEnd);
    if (i < 0)
        return false;
    const auto plain = [](char16_t c) {
        return isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '@' || c == '~' || c == '+';
    };
    qsizetype end = i;
    while (end < text.size() && plain(text.at(end).unicode()))
        ++end;
    if (end == i)
        return false;
    if (end < text.size()) {
        const char16_t after = text.at(end).unicode();
        if (after != ',' && after != ';' && after != '}' && after != '\r' && after != '\n')
            return false;
    }
    m.set(0, start, end);
    m.set(1, start, nameEnd);
    m.set(2, nameEnd, i);
    m.set(3, i, end);
    return true;
}

// Where the next digest parameter's key starting a word ("response", "cnonce", "nonce",
// "opaque", "rspauth" or "nextnonce" in any letter case) stands at or after `from` in an ASCII text, and where it ends.
std::pair<qsizetype, qsizetype> nextDigestKey(QStringView text, qsizetype from) {
    static constexpr QStringView keys[] = {u"response", u"cnonce", u"nonce", u"opaque", u"rspauth", u"nextnonce"};
    const char16_t *const chars = text.utf16();
    for (qsizetype at = indexOfAnyLetter(text, from, u'r', u'c', u'n', u'o'); at >= 0;
         at = indexOfAnyLetter(text, at + 1, u'r', u'c', u'n', u'o')) {
        if (at > 0 && isWordChar(chars[at - 1]))
            continue;
        for (const QStringView key : keys)
            if (asciiWordAt(text, at, key))
                return {at, at + key.size()};
    }
    return {-1, -1};
}

// The digest rule's match when the key is followed by what the rule wrote, "=[redacted]", and
// then by the end, a blank or a "," or ";": the value then holds no key and is the expression's
// last way, a run without blanks, commas and quotes. False for any other value (a quote after it
// may start a key glued to it), which the expression reads.
bool knownRedactedDigestValue(QStringView text, qsizetype start, qsizetype keyEnd, AsciiMatch &m) {
    constexpr QStringView written = u"=[redacted]";
    if (!text.mid(keyEnd).startsWith(written))
        return false;
    const qsizetype end = keyEnd + written.size();
    if (end < text.size()) {
        const char16_t after = text.at(end).unicode();
        if (!(after == ' ' || (after >= '\t' && after <= '\r') || after == ',' || after == ';'))
            return false;
    }
    m.set(0, start, end);
    m.set(1, start, keyEnd);
    return true;
}

// The digest rule's match when the key's "=" (blanks around it) is followed by a quoted value of
// ASCII letters, digits, "+", "/", ".", "_" and "-", and its closing quote by the end, a "," or a
// ";" (a challenge's nonce="W7xT..." before ", algorithm="). Every look-ahead of the expression,
// and its first way (keys glued together), needs a key's separator, ":" or "=" after blanks or a
// quote, and there is none in the value, nor after its closing quote; its second way, the quoted
// value, then takes the value whole and nothing after it. False for any other value, which the
// expression reads.
bool knownQuotedDigestValue(QStringView text, qsizetype start, qsizetype keyEnd, AsciiMatch &m) {
    const auto blank = [&text](qsizetype k) { return k < text.size() && (text.at(k) == u' ' || text.at(k) == u'\t'); };
    qsizetype i = keyEnd;
    while (blank(i))
        ++i;
    if (i >= text.size() || text.at(i) != u'=')
        return false;
    ++i;
    while (blank(i))
        ++i;
    if (i >= text.size() || text.at(i) != u'"')
        return false;
    const auto plain = [](char16_t c) { return isAsciiAlnum(c) || c == '+' || c == '/' || c == '.' || c == '_' || c == '-'; };
    qsizetype close = i + 1;
    while (close < text.size() && plain(text.at(close).unicode()))
        ++close;
    if (close == i + 1 || close >= text.size() || text.at(close) != u'"')
        return false;
    const qsizetype end = close + 1;
    if (end < text.size() && text.at(end) != u',' && text.at(end) != u';')
        return false;
    m.set(0, start, end);
    m.set(1, start, keyEnd);
    return true;
}

// Where the next authorization header's name starting a word stands at or after `from` in an
// ASCII text ("authorization", or "proxy-authorization" as one name, in any letter case), and
// where it ends.
std::pair<qsizetype, qsizetype> nextAuthorizationName(QStringView text, qsizetype from) {
    constexpr QStringView name = u"authorization";
    const auto startsWord = [&text](qsizetype at) { return at == 0 || !isWordChar(text.at(at - 1).unicode()); };
    for (qsizetype at = indexOfAsciiWord(text, name, from); at >= 0; at = indexOfAsciiWord(text, name, at + 1)) {
        if (at - 6 >= from && asciiWordAt(text, at - 6, u"proxy-") && startsWord(at - 6))
            return {at - 6, at + name.size()};
        if (startsWord(at))
            return {at, at + name.size()};
    }
    return {-1, -1};
}

// The authorization rule's match when its value is no quoted string: up to the first "}" of the
// line, or else, when the line ends the text or a lone carriage return ends it, to the end of
// the line (its look-ahead, a key with its separator before a line feed, never holds then, and
// no continuation line follows). The expression reads a quoted value and one whose line a line
// feed ends.
bool knownAuthorizationValue(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m) {
    qsizetype i = nameEnd;
    if (i < text.size() && (text.at(i) == u'\'' || text.at(i) == u'"'))
        ++i;
    i = valueStartAfterName(text, i);
    if (i < 0)
        return false;
    if (i < text.size() && text.at(i) == u'"')
        return false;
    qsizetype end = indexOfAny(text, i, u'\n', u'\r', u'}');
    if (end < 0)
        end = text.size();
    m.set(1, start, nameEnd);
    if (end < text.size() && text.at(end) == u'}') {
        m.set(0, start, end + 1);
        m.set(3, end, end + 1);
        return true;
    }
    // The look-ahead reaches the line's break only, as does a continuation line: both need a
    // line feed there, alone or after a carriage return.
    const bool lineFeed = end < text.size()
        && (text.at(end) == u'\n' || (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n'));
    if (lineFeed)
        return false;
    m.set(0, start, end);
    return true;
}

// Could the display-name rule below match? It needs a header name, a colon, and then a quoted
// name or a run holding a digit that a "<" ends ("From: <sip:..." has none). Read by hand for
// an ASCII text, at each colon; any other text is left to the expression.
bool mayHoldDisplayName(const QString &text, const LineProbe &probe) {
    if (!probe.onlyAscii())
        return true;
    const QStringView view(text);
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Each colon is looked at in turn.
    const auto nextColon = [&view](qsizetype from) { return indexOfChar(view, from, u':'); };
    for (qsizetype colon = nextColon(0); colon >= 0; colon = nextColon(colon + 1)) {
        qsizetype nameEnd = colon;
        while (nameEnd > 0 && blank(view.at(nameEnd - 1)))
            --nameEnd;
        const QStringView before = view.left(nameEnd);
        if (before.isEmpty())
            continue;
        // The last letter first: most colons (a scheme's, a port's) follow no header name. The
        // letters are compared by hand (the text is ASCII), not through Unicode's case folding.
        const char16_t last = lowerAscii(before.back().unicode());
        const bool named = std::any_of(std::begin(DisplayNameHeaders), std::end(DisplayNameHeaders),
                                       [&before, last](QStringView header) {
                                           return header.back() == last
                                                  && asciiWordAt(before, before.size() - header.size(), header);
                                       });
        if (!named)
            continue;
        qsizetype i = colon + 1;
        while (i < view.size() && blank(view.at(i)))
            ++i;
        if (i < view.size() && view.at(i) == u'"')
            return true;
        bool digit = false;
        for (; i < view.size(); ++i) {
            const QChar c = view.at(i);
            if (c == u'"' || c == u'<' || c == u'>' || c == u'\r' || c == u'\n' || c == u',' || c == u';' || c == u':')
                break;
            digit = digit || (c >= u'0' && c <= u'9');
        }
        if (digit && i < view.size() && view.at(i) == u'<')
            return true;
    }
    return false;
}

// Does a part (one or two characters, as every pass names) stand in the text at or after `from`?
// Compared by hand: Qt's search of a text sets up a general search at each call, several times
// the cost of these scans over the rest of a line.
qsizetype placeOf(const QString &text, QStringView part, qsizetype from) {
    const char16_t *const chars = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    const char16_t first = part.front().unicode();
    if (part.size() == 1)
        return indexOfChar(text, from, first);
    for (qsizetype i = std::max<qsizetype>(from, 0); i + part.size() <= size; ++i)
        if (chars[i] == first && QStringView(chars + i, part.size()) == part)
            return i;
    return -1;
}

bool holdsFrom(const QString &text, QStringView part, qsizetype from) {
    const char16_t *const chars = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    const char16_t first = part.front().unicode();
    if (part.size() == 1)
        return indexOfChar(text, from, first) >= 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + part.size() <= size; ++i)
        if (chars[i] == first && QStringView(chars + i, part.size()) == part)
            return true;
    return false;
}

} // namespace Redaction
