#include "tool/privacy/AsciiMatch.h"

#include "tool/privacy/CharSearch.h"
#include "tool/privacy/PercentEscape.h"
#include "tool/privacy/RedactedValues.h"
#include "tool/privacy/ShapeReader.h"

#include <initializer_list>
#include <optional>

namespace Redaction {

namespace {

// \w and \s of an ASCII text.
bool isWord(char16_t c) {
    return isAsciiAlnum(c) || c == '_';
}
bool isSpace(char16_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char16_t c) {
    return c == ' ' || c == '\t';
}
// [^\s<>@"]
bool isUserChar(char16_t c) {
    return !isSpace(c) && c != '<' && c != '>' && c != '@' && c != '"';
}
char16_t lower(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}
char16_t at(QStringView text, qsizetype i) {
    return i < text.size() ? text.at(i).unicode() : 0;
}
// Does a word (ASCII, lower case) stand whole at i, in any letter case? Compared by hand: Qt's
// case-insensitive comparison folds every character through Unicode's tables, which in an
// ASCII text give the ASCII lower case.
bool lowerWordAt(QStringView text, qsizetype i, QStringView word) {
    if (i < 0 || i + word.size() > text.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k)
        if (lower(text.at(i + k).unicode()) != word.at(k).unicode())
            return false;
    return true;
}

// Does (?:sips?|tel): stand at i, in any letter case? Where it ends, or -1. "sips?" takes the
// "s" only where a ":" follows it: without, it gives the "s" back and needs the ":" at once.
qsizetype schemeEnd(QStringView text, qsizetype i) {
    const char16_t c0 = lower(at(text, i));
    const char16_t c1 = lower(at(text, i + 1));
    const char16_t c2 = lower(at(text, i + 2));
    if (c0 == 's' && c1 == 'i' && c2 == 'p') {
        if (at(text, i + 3) == ':')
            return i + 4;
        if (lower(at(text, i + 3)) == 's' && at(text, i + 4) == ':')
            return i + 5;
        return -1;
    }
    if (c0 == 't' && c1 == 'e' && c2 == 'l' && at(text, i + 3) == ':')
        return i + 4;
    return -1;
}

// Digits from i on.
qsizetype digitsFrom(QStringView text, qsizetype i) {
    qsizetype n = 0;
    while (isDigit(at(text, i + n)))
        ++n;
    return n;
}

} // namespace

// A user part can only be read to the first character it may not hold: giving characters back
// leaves one of them, never the "@", after it.
bool findAddressUser(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        const char16_t c = lower(text.at(p).unicode());
        if ((c != 's' && c != 't') || (p > 0 && isWord(text.at(p - 1).unicode())))
            continue;
        const qsizetype user = schemeEnd(text, p);
        if (user < 0)
            continue;
        qsizetype end = user;
        while (end < text.size() && isUserChar(text.at(end).unicode()))
            ++end;
        if (end == user || at(text, end) != '@')
            continue;
        m.set(0, p, end + 1);
        m.set(1, p, user);
        m.set(2, user, end);
        return true;
    }
    return false;
}

// As for a tel: number, the address is read to the first character it may not hold. Every
// match holds its scheme's ":", so the colons are looked at in turn: the first whose scheme
// stands before it, with a character of the address after it, ends the leftmost scheme ("sips"
// or else "sip" or "tel"; a colon after it lies past it). The scheme needs no word start:
// "xsip:a" holds "sip:a".
bool findSchemeAddress(QStringView text, qsizetype from, AsciiMatch &m) {
    const auto isAddressChar = [](char16_t c) { return !isSpace(c) && c != '<' && c != '>' && c != '"'; };
    for (qsizetype colon = indexOfChar(text, from + 3, u':'); colon >= 0; colon = indexOfChar(text, colon + 1, u':')) {
        if (colon + 1 >= text.size() || !isAddressChar(text.at(colon + 1).unicode()))
            continue;
        qsizetype start = -1;
        if (colon - 4 >= from && lowerWordAt(text, colon - 4, u"sips"))
            start = colon - 4;
        else if (lowerWordAt(text, colon - 3, u"sip") || lowerWordAt(text, colon - 3, u"tel"))
            start = colon - 3;
        else
            continue;
        qsizetype end = colon + 2;
        while (end < text.size() && isAddressChar(text.at(end).unicode()))
            ++end;
        m.set(0, start, end);
        return true;
    }
    return false;
}

// The number is read to the first character it may not hold: nothing follows it in the
// expression, so the engine never gives one back.
bool findTelNumber(QStringView text, qsizetype from, AsciiMatch &m) {
    const auto isNumberChar = [](char16_t c) { return !isSpace(c) && c != '<' && c != '>' && c != '"'; };
    for (qsizetype p = from; p + 4 < text.size(); ++p) {
        if (lower(text.at(p).unicode()) != 't' || (p > 0 && isWord(text.at(p - 1).unicode())))
            continue;
        if (lower(text.at(p + 1).unicode()) != 'e' || lower(text.at(p + 2).unicode()) != 'l' || text.at(p + 3) != u':')
            continue;
        qsizetype end = p + 4;
        while (end < text.size() && isNumberChar(text.at(end).unicode()))
            ++end;
        if (end == p + 4)
            continue;
        m.set(0, p, end);
        m.set(1, p + 4, end);
        return true;
    }
    return false;
}

// The quoted text is read to its first unescaped quote, across line breaks: a shorter reading
// ends before a backslash or a character that is no quote. A name whose address does not follow
// lets the search go on at the next quote, inside that name as the engine does.
bool findQuotedNameBeforeAddress(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        if (text.at(p) != u'"')
            continue;
        qsizetype i = p + 1;
        bool closed = false;
        while (i < text.size()) {
            const char16_t c = text.at(i).unicode();
            if (c == '\\') {
                if (i + 1 >= text.size())
                    break;
                i += 2;
                continue;
            }
            if (c == '"') {
                closed = true;
                break;
            }
            ++i;
        }
        // Whether a quote is escaped depends only on the backslashes right before it, so every
        // start reads the same closing quote as the first unescaped one after it: none after
        // this start, none after any later one; and each quote inside this name (an escaped one)
        // closes where this one does, with the same look-ahead. The search goes on at the closing
        // quote, and the reader stays linear in a text of many quotes.
        if (!closed)
            return false;
        const qsizetype end = i + 1;
        qsizetype j = end;
        while (isBlank(at(text, j)))
            ++j;
        const auto nextAtClosingQuote = [&p, i] { p = i - 1; };
        if (at(text, j) != '<') {
            nextAtClosingQuote();
            continue;
        }
        ++j;
        while (isBlank(at(text, j)))
            ++j;
        if (schemeEnd(text, j) < 0) {
            nextAtClosingQuote();
            continue;
        }
        m.set(0, p, end);
        m.set(1, p + 1, i);
        return true;
    }
    return false;
}

namespace {

// [^"<>\r\n,;:], what an unquoted display name holds.
bool isUnquotedNameChar(char16_t c) {
    switch (c) {
    case '"': case '<': case '>': case '\r': case '\n': case ',': case ';': case ':':
        return false;
    default:
        return true;
    }
}

// The end of a quoted name with a digit that starts at the quote at p, or -1. An escape takes
// the character after it, so the name ends at the first quote that is not escaped, and only a
// digit standing on its own counts.
qsizetype quotedNameWithDigitEnd(QStringView text, qsizetype p) {
    bool digit = false;
    for (qsizetype i = p + 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '\\') {
            const char16_t escaped = at(text, i + 1);
            if (i + 1 >= text.size() || escaped == '\r' || escaped == '\n')
                return -1;
            ++i;
        } else if (c == '"') {
            return digit ? i + 1 : -1;
        } else if (c == '\r' || c == '\n') {
            return -1;
        } else {
            digit = digit || isDigit(c);
        }
    }
    return -1;
}

// The end of an unquoted name with a digit that starts at s and that a "<" ends, or -1. The
// name's characters run up to the first one it may not hold, which must be the "<" (the blanks
// before it are names' characters too); the lazy end then stops at the blanks before it, but
// not before the last digit.
qsizetype unquotedNameWithDigitEnd(QStringView text, qsizetype s) {
    qsizetype lastDigit = -1;
    qsizetype r = s;
    for (; r < text.size() && isUnquotedNameChar(text.at(r).unicode()); ++r)
        lastDigit = isDigit(text.at(r).unicode()) ? r : lastDigit;
    if (lastDigit < 0 || at(text, r) != '<')
        return -1;
    qsizetype e = r;
    while (e > lastDigit + 1 && isBlank(text.at(e - 1).unicode()))
        --e;
    return e;
}

// Where the header name that ends at `end` starts, at `from` or after it, or -1; its last letter
// picks the names to compare. A compact name ends a longer one ("contact", "from"), after a
// letter, where no word starts: the longer name, compared first, is the one the expression
// finds there.
qsizetype displayNameHeaderStart(QStringView text, qsizetype from, qsizetype end) {
    if (end <= from)
        return -1;
    const char16_t last = lower(text.at(end - 1).unicode());
    for (const QStringView header : DisplayNameHeaders) {
        const qsizetype p = end - header.size();
        if (header.back() != last || p < from)
            continue;
        qsizetype k = 0;
        while (k < header.size() && lower(text.at(p + k).unicode()) == header.at(k).unicode())
            ++k;
        if (k == header.size())
            return p;
    }
    return -1;
}

} // namespace

// The blanks after the colon are taken whole: given back, a blank would start an unquoted name
// that holds what the longer reading's did, so it could not match where that one did not.
// Every match has a colon after its header name and blanks, so the colons are looked at in
// turn, each with the one name that can end before its blanks: a name and its blanks hold no
// colon, so the matches' starts come in the order of their colons, and the first colon that
// gives one gives the leftmost.
bool findDisplayName(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype colon = indexOfChar(text, from, u':'); colon >= 0; colon = indexOfChar(text, colon + 1, u':')) {
        qsizetype nameEnd = colon;
        while (nameEnd > from && isBlank(text.at(nameEnd - 1).unicode()))
            --nameEnd;
        const qsizetype p = displayNameHeaderStart(text, from, nameEnd);
        if (p < 0 || (p > 0 && isWord(text.at(p - 1).unicode())))
            continue;
        qsizetype s = colon + 1;
        while (isBlank(at(text, s)))
            ++s;
        const qsizetype end = at(text, s) == '"' ? quotedNameWithDigitEnd(text, s) : unquotedNameWithDigitEnd(text, s);
        if (end < 0)
            continue;
        m.set(0, p, end);
        m.set(1, p, nameEnd);
        m.set(2, nameEnd, s);
        m.set(3, s, end);
        return true;
    }
    return false;
}

namespace {

// Characters from i on that `accept` takes.
qsizetype runFrom(QStringView text, qsizetype i, bool (*accept)(char16_t)) {
    qsizetype n = 0;
    while (i + n < text.size() && accept(text.at(i + n).unicode()))
        ++n;
    return n;
}

// "o=<user> <sess-id> <sess-version>": (?<![\w])o=([^\s]+)[ \t]+(\d+[ \t]+\d+) at p. Each run
// is read whole: given back, it would leave one of its own characters where the next must start.
struct OriginLine {
    qsizetype userEnd = -1;
    qsizetype sessionStart = -1;
    qsizetype sessionEnd = -1;
};
std::optional<OriginLine> originLineAt(QStringView text, qsizetype p) {
    if (at(text, p) != 'o' || at(text, p + 1) != '=' || (p > 0 && isWord(text.at(p - 1).unicode())))
        return std::nullopt;
    const qsizetype user = p + 2;
    OriginLine line;
    line.userEnd = user + runFrom(text, user, [](char16_t u) { return !isSpace(u); });
    if (line.userEnd == user)
        return std::nullopt;
    qsizetype i = line.userEnd;
    for (const auto accept : {isBlank, isDigit, isBlank, isDigit}) {
        const qsizetype n = runFrom(text, i, accept);
        if (n == 0)
            return std::nullopt;
        if (line.sessionStart < 0 && accept == isDigit)
            line.sessionStart = i;
        i += n;
    }
    line.sessionEnd = i;
    return line;
}

} // namespace

bool findOriginUser(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        if (const std::optional<OriginLine> line = originLineAt(text, p)) {
            m.set(0, p, line->userEnd);
            m.set(1, p, p + 2);
            m.set(2, p + 2, line->userEnd);
            return true;
        }
    }
    return false;
}

bool findOriginSession(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        if (const std::optional<OriginLine> line = originLineAt(text, p)) {
            m.set(0, p, line->sessionEnd);
            m.set(1, line->sessionStart, line->sessionEnd);
            return true;
        }
    }
    return false;
}

// "t=<start> <stop>": each run whole, as for the origin line.
bool findTimingLine(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        if (text.at(p) != u't' || at(text, p + 1) != '=' || (p > 0 && isWord(text.at(p - 1).unicode())))
            continue;
        qsizetype i = p + 2;
        bool shaped = true;
        for (const auto accept : {isDigit, isBlank, isDigit}) {
            const qsizetype n = runFrom(text, i, accept);
            shaped = shaped && n > 0;
            i += n;
        }
        if (!shaped)
            continue;
        m.set(0, p, i);
        m.set(1, p + 2, i);
        return true;
    }
    return false;
}

// "m=<media> <port>[/<count>]", the letters in any case.
bool findMediaPort(QStringView text, qsizetype from, AsciiMatch &m) {
    for (qsizetype p = from; p < text.size(); ++p) {
        if (lower(text.at(p).unicode()) != 'm' || at(text, p + 1) != '=' || (p > 0 && isWord(text.at(p - 1).unicode())))
            continue;
        qsizetype i = p + 2;
        const qsizetype letters = runFrom(text, i, isAsciiLetter);
        const qsizetype blanks = runFrom(text, i + letters, isBlank);
        const qsizetype port = i + letters + blanks;
        const qsizetype digits = runFrom(text, port, isDigit);
        if (letters == 0 || blanks == 0 || digits == 0)
            continue;
        i = port + digits;
        if (at(text, i) == '/' && isDigit(at(text, i + 1)))
            i += 1 + runFrom(text, i + 1, isDigit);
        m.set(0, p, i);
        m.set(1, port, i);
        return true;
    }
    return false;
}

// "a=candidate:<foundation> <component> <transport> <priority>", the priority the group. A
// count of digits in a range has to be the whole run, or a digit follows where a blank or the
// end must stand.
bool findCandidatePriority(QStringView text, qsizetype from, AsciiMatch &m) {
    constexpr QStringView keyword = u"a=candidate:";
    const auto isTransportChar = [](char16_t u) { return isAsciiAlnum(u) || u == '.' || u == '_' || u == '-'; };
    for (qsizetype p = from; p + keyword.size() <= text.size(); ++p) {
        if (lower(text.at(p).unicode()) != 'a' || text.at(p + 1) != u'=' || (p > 0 && isWord(text.at(p - 1).unicode()))
            || !lowerWordAt(text, p, keyword))
            continue;
        qsizetype i = p + keyword.size();
        const qsizetype foundation = runFrom(text, i, [](char16_t u) { return !isSpace(u); });
        i += foundation;
        const qsizetype blanks1 = runFrom(text, i, isBlank);
        i += blanks1;
        const qsizetype component = runFrom(text, i, isDigit);
        i += component;
        const qsizetype blanks2 = runFrom(text, i, isBlank);
        i += blanks2;
        const bool transportStart = isAsciiLetter(at(text, i));
        if (transportStart)
            i += 1 + runFrom(text, i + 1, isTransportChar);
        const qsizetype blanks3 = runFrom(text, i, isBlank);
        i += blanks3;
        const qsizetype priority = runFrom(text, i, isDigit);
        const char16_t after = at(text, i + priority);
        if (foundation == 0 || blanks1 == 0 || component == 0 || component > 5 || blanks2 == 0 || !transportStart
            || blanks3 == 0 || priority == 0 || priority > 10 || isWord(after) || after == '.' || after == '*'
            || after == '+' || after == '-')
            continue;
        m.set(0, p, i + priority);
        m.set(1, i, i + priority);
        return true;
    }
    return false;
}

// Each group of digits is a whole run of one to three: fewer would leave a digit where the dot
// or the end must stand. A start after a word character or a dot is none, so a failed start
// goes on at the next digit run.
bool findIpv4(QStringView text, qsizetype from, bool keepPercentEscapes, AsciiMatch &m) {
    // A match is seven characters at least, digits and dots only, so one starting at p or in the
    // six after takes in the seventh character from p: where that is neither, or beyond the
    // text, none starts there, and the search goes on after it.
    constexpr qsizetype shortest = 7;
    for (qsizetype p = from; p < text.size(); ++p) {
        if (p + shortest - 1 >= text.size())
            return false;
        const char16_t seventh = text.at(p + shortest - 1).unicode();
        if (!isDigit(seventh) && seventh != '.') {
            p += shortest - 1;
            continue;
        }
        if (!isDigit(text.at(p).unicode()))
            continue;
        const char16_t before = p > 0 ? text.at(p - 1).unicode() : 0;
        if (isWord(before) || before == '.')
            continue;
        if (keepPercentEscapes && before == '%' && PercentEscape::hexValue(at(text, p + 1)) >= 0)
            continue;
        qsizetype i = p;
        bool shaped = true;
        for (int group = 0; group < 4 && shaped; ++group) {
            const qsizetype digits = digitsFrom(text, i);
            shaped = digits >= 1 && digits <= 3 && (group == 3 || at(text, i + digits) == '.');
            i += digits + (group == 3 ? 0 : 1);
        }
        if (!shaped)
            continue;
        if (at(text, i) == '.' && i + 1 < text.size() && !isSpace(text.at(i + 1).unicode()))
            continue;
        m.set(0, p, i);
        return true;
    }
    return false;
}

namespace {

// The phone shapes, read with the steps of ShapeReader as the engine reads them.
class PhoneShapeReader : ShapeReader {
public:
    explicit PhoneShapeReader(QStringView text) : ShapeReader(text) {}

    // [*#]?\d… the whole shape at p: next(end) for each end.
    template <typename Next>
    bool shape(qsizetype p, Next &&next) const {
        // (?:[*#]\d{1,3}[*#]?)? greedy: with the service code first.
        if (isStarOrHash(c(p)) && digits(p + 1, 1, 3, [&](qsizetype q) {
                return (isStarOrHash(c(q)) && numbers(q + 1, next)) || numbers(q, next);
            }))
            return true;
        return numbers(p, next);
    }

private:
    static bool isStarOrHash(char16_t u) { return u == '*' || u == '#'; }
    // [.\p{Zs}\p{Pd}] and \p{Zs} of an ASCII text.
    static bool isSeparator(char16_t u) { return u == '.' || u == ' ' || u == '-'; }

    template <typename Next>
    bool separator(qsizetype p, Next &&next) const {
        return isSeparator(c(p)) && next(p + 1);
    }
    template <typename Next>
    bool blank(qsizetype p, Next &&next) const {
        return c(p) == ' ' && next(p + 1);
    }
    // (?:[ .-]\d{2}){min,max} greedy.
    template <typename Next>
    bool pairs(qsizetype p, int count, int min, int max, Next &&next) const {
        if (count < max && isSeparator(c(p)) && isDigit(c(p + 1)) && isDigit(c(p + 2))
            && pairs(p + 3, count + 1, min, max, next))
            return true;
        return count >= min && next(p);
    }

    // The alternatives after the service code, in their order.
    template <typename Next>
    bool numbers(qsizetype p, Next &&next) const {
        return northAmerican(p, next) || plusGroups(p, next) || local(p, next) || plainRun(p, next);
    }

    // (?:\+?1[ .-]?)?(?:\(\d{3}\)[ ]?|\d{3}[ .-])\d{3}[ .-]\d{4}
    template <typename Next>
    bool northAmerican(qsizetype p, Next &&next) const {
        const auto rest = [&](qsizetype q) {
            const auto tail = [&](qsizetype r) {
                return digits(r, 3, 3, [&](qsizetype s) {
                    return separator(s, [&](qsizetype t) { return digits(t, 4, 4, next); });
                });
            };
            const auto bracketed = literal(q, '(', [&](qsizetype r) {
                return digits(r, 3, 3, [&](qsizetype s) {
                    return literal(s, ')', [&](qsizetype t) { return blank(t, tail) || tail(t); });
                });
            });
            return bracketed || digits(q, 3, 3, [&](qsizetype r) { return separator(r, tail); });
        };
        const auto countryOne = [&](qsizetype q) {
            return literal(q, '1', [&](qsizetype r) { return separator(r, rest) || rest(r); });
        };
        return (c(p) == '+' && countryOne(p + 1)) || countryOne(p) || rest(p);
    }

    // The five shapes that start with "+" and one to three digits, in their order:
    // \+\d{1,3}[ ](?:\(0\))?\d(?:[ .-]\d{2}){4}
    // \+\d{1,3}[ .-]\(\d{2,4}\)[ .-](?:\d{3}[ .-]\d{2}[ .-]\d{2}|\d{3,4}[ .-]\d{4})
    // \+\d{1,3}[ .-]\d{2,4}[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}
    // \+\d{1,3}[ .-]\d{2,4}[ .-]\d{3,4}[ .-]\d{3,4}
    // \+\d{1,3}[ ]\d{2,4}[ ]\d{4,8}
    template <typename Next>
    bool plusGroups(qsizetype p, Next &&next) const {
        if (c(p) != '+')
            return false;
        const auto withPrefix = [&](auto &&after) { return digits(p + 1, 1, 3, after); };
        const auto sep = [&](auto &&after) { return [&, after](qsizetype q) { return separator(q, after); }; };
        const auto d = [&](int min, int max, auto &&after) {
            return [&, min, max, after](qsizetype q) { return digits(q, min, max, after); };
        };
        const auto european = [&](qsizetype q) {
            return blank(q, [&](qsizetype r) {
                const auto single = [&](qsizetype s) {
                    return digits(s, 1, 1, [&](qsizetype t) { return pairs(t, 0, 4, 4, next); });
                };
                const auto trunk = literal(r, '(', [&](qsizetype s) {
                    return literal(s, '0', [&](qsizetype t) { return literal(t, ')', single); });
                });
                return trunk || single(r);
            });
        };
        const auto bracketedArea = [&](qsizetype q) {
            return separator(q, [&](qsizetype r) {
                return literal(r, '(', d(2, 4, [&](qsizetype s) {
                    return literal(s, ')', sep([&](qsizetype t) {
                        return d(3, 3, sep(d(2, 2, sep(d(2, 2, next)))))(t) || d(3, 4, sep(d(4, 4, next)))(t);
                    }));
                }));
            });
        };
        const auto pairsAfterArea = [&](qsizetype q) { return sep(d(2, 4, sep(d(3, 3, sep(d(2, 2, sep(d(2, 2, next))))))))(q); };
        const auto threeGroups = [&](qsizetype q) { return sep(d(2, 4, sep(d(3, 4, sep(d(3, 4, next))))))(q); };
        const auto blanks = [&](qsizetype q) {
            return blank(q, d(2, 4, [&](qsizetype r) { return blank(r, d(4, 8, next)); }));
        };
        return withPrefix(european) || withPrefix(bracketedArea) || withPrefix(pairsAfterArea) || withPrefix(threeGroups)
            || withPrefix(blanks);
    }

    // (?:0\d{1,4}|\(0\d{1,4}\))(?:[ .-]\d{3,4}[ .-]\d{3,4}|[ .-]\d{6,8}|(?:[ .-]\d{2}){3,4})
    template <typename Next>
    bool local(qsizetype p, Next &&next) const {
        const auto rest = [&](qsizetype q) {
            const auto groups = separator(q, [&](qsizetype r) {
                return digits(r, 3, 4, [&](qsizetype s) {
                    return separator(s, [&](qsizetype t) { return digits(t, 3, 4, next); });
                });
            });
            return groups || separator(q, [&](qsizetype r) { return digits(r, 6, 8, next); }) || pairs(q, 0, 3, 4, next);
        };
        const auto trunk = literal(p, '0', [&](qsizetype q) { return digits(q, 1, 4, rest); });
        return trunk || literal(p, '(', [&](qsizetype q) {
            return literal(q, '0', [&](qsizetype r) {
                return digits(r, 1, 4, [&](qsizetype s) { return literal(s, ')', rest); });
            });
        });
    }

    // \+?\d{7,}
    template <typename Next>
    bool plainRun(qsizetype p, Next &&next) const {
        return (c(p) == '+' && digits(p + 1, 7, -1, next)) || digits(p, 7, -1, next);
    }
};

} // namespace

// The engine tries each start left to right and, at a start, each end of a shape in its order
// until the end's look-ahead holds; the reader does the same.
bool findFreeNumber(QStringView text, qsizetype from, AsciiMatch &m) {
    const PhoneShapeReader reader(text);
    for (qsizetype p = from; p < text.size(); ++p) {
        const char16_t first = text.at(p).unicode();
        if (!isDigit(first) && first != '+' && first != '*' && first != '#' && first != '(')
            continue;
        const char16_t before = p > 0 ? text.at(p - 1).unicode() : 0;
        if (isWord(before) || before == '.' || before == ':')
            continue;
        // (?!(?<=\*)\**\d{4}(?!\d)): the last four digits of a number a pass masked.
        if (before == '*') {
            qsizetype i = p;
            while (at(text, i) == '*')
                ++i;
            if (digitsFrom(text, i) == 4)
                continue;
        }
        qsizetype shapeEnd = -1;
        qsizetype end = -1;
        // ((?:-\d+)*+)(?![\w*]|\.\d): the glued groups taken whole, then the look-ahead.
        const auto ends = [&text, &shapeEnd, &end](qsizetype e) {
            qsizetype x = e;
            while (at(text, x) == '-' && isDigit(at(text, x + 1))) {
                x += 2;
                while (isDigit(at(text, x)))
                    ++x;
            }
            const char16_t after = at(text, x);
            if (isWord(after) || after == '*' || (after == '.' && isDigit(at(text, x + 1))))
                return false;
            shapeEnd = e;
            end = x;
            return true;
        };
        if (!reader.shape(p, ends))
            continue;
        m.set(0, p, end);
        m.set(1, p, shapeEnd);
        m.set(2, shapeEnd, end);
        return true;
    }
    return false;
}

} // namespace Redaction
