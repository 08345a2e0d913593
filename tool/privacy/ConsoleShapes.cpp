#include "tool/privacy/ConsoleShapes.h"

#include "tool/privacy/NumberSeparators.h"
#include "tool/privacy/ShapeReader.h"

#include <QVarLengthArray>

#include <array>

namespace Redaction {

namespace {

// NumberSeparators::Ascii as a table: a number run asks at each of its characters.
constexpr std::array<bool, 128> AsciiSeparators = [] {
    std::array<bool, 128> table{};
    for (const char16_t *c = NumberSeparators::Ascii; *c; ++c)
        table[*c] = true;
    return table;
}();
bool isAsciiSeparator(char16_t u) {
    return u < 128 && AsciiSeparators[u];
}

// The console's shapes, read with the steps of ShapeReader as the engine reads them.
class ConsoleShapeReader : ShapeReader {
public:
    explicit ConsoleShapeReader(QStringView text) : ShapeReader(text), m_text(text) {}

    std::optional<ConsoleShapeMatch> read(qsizetype p, bool withSuites) const {
        qsizetype end = -1;
        const auto accept = [&end](qsizetype q) {
            end = q;
            return true;
        };
        if (c(p) == '%') {
            const char16_t first = c(p + 1);
            const char16_t second = c(p + 2);
            if (((first == '0' || first == '1') && isHex(second)) || (first == '7' && (second == 'f' || second == 'F')))
                return ConsoleShapeMatch{ConsoleShape::ControlEscape, p + 3};
            if (isHex(first) && isHex(second))
                return ConsoleShapeMatch{ConsoleShape::EncodedEscape, p + 3};
            return std::nullopt;
        }
        if (isLetter(c(p))) {
            if (withSuites && (end = suite(p)) >= 0)
                return ConsoleShapeMatch{ConsoleShape::Suite, end};
            return std::nullopt;
        }
        if (isDigit(c(p))) {
            if (sourcePosition(p, accept))
                return ConsoleShapeMatch{ConsoleShape::SourcePosition, end};
            if (pointer(p, accept))
                return ConsoleShapeMatch{ConsoleShape::Pointer, end};
            if (withSuites && (end = suite(p)) >= 0)
                return ConsoleShapeMatch{ConsoleShape::Suite, end};
            if (readable(p, accept))
                return ConsoleShapeMatch{ConsoleShape::Readable, end};
        }
        return numberRun(p);
    }

private:
    // [\p{L}\p{M}\p{N}_] of an ASCII text, and the same with "." and "+".
    static bool isWordish(char16_t u) { return isAlnum(u) || u == '_'; }
    static bool isWordishDotPlus(char16_t u) { return isWordish(u) || u == '.' || u == '+'; }

    // What stands before p ends with the text.
    bool endsBefore(qsizetype p, QStringView before) const {
        return p >= before.size() && m_text.mid(p - before.size(), before.size()) == before;
    }

    // (?<=\.qml:|\.js:|\.cpp:|\.hpp:|\.h:)[0-9]{1,6}(?::[0-9]{1,4})?(?![0-9\p{L}\p{M}_]|:[0-9])
    template <typename Next>
    bool sourcePosition(qsizetype p, Next &&next) const {
        if (c(p - 1) != ':'
            || !(endsBefore(p, u".qml:") || endsBefore(p, u".js:") || endsBefore(p, u".cpp:") || endsBefore(p, u".hpp:")
                 || endsBefore(p, u".h:")))
            return false;
        const auto ahead = [&](qsizetype q) {
            return !isWordish(c(q)) && !(c(q) == ':' && isDigit(c(q + 1))) && next(q);
        };
        return digits(p, 1, 6, [&](qsizetype q) {
            return optional(q, [&](qsizetype r, auto &&after) {
                return literal(r, ':', [&](qsizetype s) { return digits(s, 1, 4, after); });
            }, ahead);
        });
    }

    // (?<![\p{L}\p{M}\p{N}_.+])0x[0-9a-fA-F]{4,16}(?![0-9A-Za-z_])
    template <typename Next>
    bool pointer(qsizetype p, Next &&next) const {
        if (isWordishDotPlus(c(p - 1)))
            return false;
        return literal(p, '0', [&](qsizetype q) {
            return literal(q, 'x', [&](qsizetype r) {
                return run(r, 4, 16, isHex, [&](qsizetype s) { return !isWordish(c(s)) && next(s); });
            });
        });
    }

    // (?i:(?<![A-Za-z0-9_-])(?:(?:aes|cm|f8|gcm|ctr|cbc|hmac|tls|srtp|aead|ecdhe|dhe|rsa|ecdsa|with|
    // null|3des|ede|des|[0-9]+)[_-])*sha-?1(?:[_-](?:[0-9]+|hmac))*(?![A-Za-z0-9_-])): where it
    // ends, or -1. No part holds a "_" or "-" and none starts another, so at most one part stands
    // before each separator: the parts are read in a loop, and "sha" tried after the last first
    // (it starts no part, so only there can it stand). The parts after "sha1" are taken whole:
    // giving one back, or a digit, leaves a "_", "-" or digit where the look-ahead fails.
    qsizetype suite(qsizetype p) const {
        static constexpr QStringView parts[] = {u"aes", u"cm",    u"f8",  u"gcm",  u"ctr",  u"cbc",  u"hmac",
                                                u"tls", u"srtp",  u"aead", u"ecdhe", u"dhe", u"rsa", u"ecdsa",
                                                u"with", u"null", u"3des", u"ede",  u"des"};
        const auto isSeparator = [](char16_t u) { return u == '_' || u == '-'; };
        const auto isNameChar = [&](char16_t u) { return isAlnum(u) || isSeparator(u); };
        if (isNameChar(c(p - 1)))
            return -1;
        // Only a part or "sha" can start the name.
        switch (lower(c(p))) {
        case 'a': case 'c': case 'd': case 'e': case 'f': case 'g': case 'h': case 'n': case 'r': case 's': case 't':
        case 'w':
            break;
        default:
            if (!isDigit(c(p)))
                return -1;
        }
        // Every character of a name is a name character, and every name holds "sha1" or
        // "sha-1": a run of name characters from p without either holds no name, and the parts
        // are not tried (a line with "SHA-256" in it asks at every word).
        bool holdsSha1 = false;
        for (qsizetype q = p; isNameChar(c(q)) && !holdsSha1; ++q)
            holdsSha1 = lower(c(q)) == 's' && lower(c(q + 1)) == 'h' && lower(c(q + 2)) == 'a'
                && (c(q + 3) == '1' || (c(q + 3) == '-' && c(q + 4) == '1'));
        if (!holdsSha1)
            return -1;
        const auto partEnd = [&](qsizetype q) -> qsizetype {
            for (const QStringView part : parts) {
                qsizetype e = -1;
                if (word(q, part, [&e](qsizetype r) {
                        e = r;
                        return true;
                    }) && isSeparator(c(e)))
                    return e;
            }
            qsizetype e = q;
            while (isDigit(c(e)))
                ++e;
            return e > q && isSeparator(c(e)) ? e : -1;
        };
        const auto shaEnd = [&](qsizetype q) -> qsizetype {
            if (lower(c(q)) != 's' || lower(c(q + 1)) != 'h' || lower(c(q + 2)) != 'a')
                return -1;
            qsizetype e = q + 3;
            if (c(e) == '-' && c(e + 1) == '1')
                e += 2;
            else if (c(e) == '1')
                e += 1;
            else
                return -1;
            for (;;) {
                if (!isSeparator(c(e)))
                    break;
                if (isDigit(c(e + 1))) {
                    e += 2;
                    while (isDigit(c(e)))
                        ++e;
                } else if (lower(c(e + 1)) == 'h' && lower(c(e + 2)) == 'm' && lower(c(e + 3)) == 'a'
                           && lower(c(e + 4)) == 'c') {
                    e += 5;
                } else {
                    break;
                }
            }
            return isNameChar(c(e)) ? -1 : e;
        };
        QVarLengthArray<qsizetype, 8> starts{p};
        for (qsizetype q = partEnd(p); q >= 0; q = partEnd(q + 1))
            starts.append(q + 1);
        for (qsizetype k = starts.size() - 1; k >= 0; --k)
            if (const qsizetype e = shaEnd(starts[k]); e >= 0)
                return e;
        return -1;
    }

    // The readable shapes, after (?:(?<![\p{L}\p{M}\p{N}_.+])|(?<=(?<![\p{L}\p{M}\p{N}_])[vV])):
    // a clock time, a date or a version, in that order.
    template <typename Next>
    bool readable(qsizetype p, Next &&next) const {
        const bool alone = !isWordishDotPlus(c(p - 1));
        const bool afterV = (c(p - 1) == 'v' || c(p - 1) == 'V') && !isWordish(c(p - 2));
        if (!alone && !afterV)
            return false;
        return clock(p, next) || date(p, next) || version(p, next);
    }

    // [.,][0-9]{1,9}
    template <typename Next>
    bool fraction(qsizetype p, Next &&next) const {
        return one(p, [](char16_t u) { return u == '.' || u == ','; }, [&](qsizetype q) { return digits(q, 1, 9, next); });
    }
    // :[0-9]{2}
    template <typename Next>
    bool colonPair(qsizetype p, Next &&next) const {
        return literal(p, ':', [&](qsizetype q) { return digits(q, 2, 2, next); });
    }

    // [0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?:[.,][0-9]{1,9})?(?![0-9:\p{L}\p{M}_])
    template <typename Next>
    bool clock(qsizetype p, Next &&next) const {
        const auto ahead = [&](qsizetype q) { return !isWordish(c(q)) && c(q) != ':' && next(q); };
        const auto afterSeconds = [&](qsizetype q) {
            return optional(q, [&](qsizetype r, auto &&after) { return fraction(r, after); }, ahead);
        };
        return digits(p, 1, 2, [&](qsizetype q) {
            return colonPair(q, [&](qsizetype r) {
                return optional(r, [&](qsizetype s, auto &&after) { return colonPair(s, after); }, afterSeconds);
            });
        });
    }

    // (?:19|20)[0-9]{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12][0-9]|3[01])
    // (?:[T ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]{1,9}|:[0-9]{3})?)?(?:Z|[+-][0-9]{2}:?[0-9]{2})?)?
    // (?![0-9:\p{L}\p{M}_-])
    template <typename Next>
    bool date(qsizetype p, Next &&next) const {
        const auto inRange = [](char16_t u, char16_t low, char16_t high) { return u >= low && u <= high; };
        const bool century = (c(p) == '1' && c(p + 1) == '9') || (c(p) == '2' && c(p + 1) == '0');
        if (!century || !isDigit(c(p + 2)) || !isDigit(c(p + 3)) || c(p + 4) != '-')
            return false;
        const char16_t m0 = c(p + 5), m1 = c(p + 6);
        if (!((m0 == '0' && inRange(m1, '1', '9')) || (m0 == '1' && inRange(m1, '0', '2'))) || c(p + 7) != '-')
            return false;
        const char16_t d0 = c(p + 8), d1 = c(p + 9);
        if (!((d0 == '0' && inRange(d1, '1', '9')) || ((d0 == '1' || d0 == '2') && isDigit(d1)) || (d0 == '3' && inRange(d1, '0', '1'))))
            return false;
        const auto ahead = [&](qsizetype q) { return !isWordish(c(q)) && c(q) != ':' && c(q) != '-' && next(q); };
        const auto zone = [&](qsizetype q, auto &&after) {
            return literal(q, 'Z', after) || one(q, [](char16_t u) { return u == '+' || u == '-'; }, [&](qsizetype r) {
                       return digits(r, 2, 2, [&](qsizetype s) {
                           return optional(s, [&](qsizetype t, auto &&then) { return literal(t, ':', then); },
                                           [&](qsizetype t) { return digits(t, 2, 2, after); });
                       });
                   });
        };
        const auto time = [&](qsizetype q, auto &&after) {
            const auto withZone = [&](qsizetype r) { return optional(r, zone, after); };
            return one(q, [](char16_t u) { return u == 'T' || u == ' '; }, [&](qsizetype r) {
                return digits(r, 2, 2, [&](qsizetype s) {
                    return colonPair(s, [&](qsizetype t) {
                        return optional(t, [&](qsizetype u, auto &&then) {
                            return colonPair(u, [&](qsizetype v) {
                                // A fraction, or the log's milliseconds after a ":".
                                return optional(v, [&](qsizetype w, auto &&last) {
                                    return fraction(w, last) || literal(w, ':', [&](qsizetype x) { return digits(x, 3, 3, last); });
                                }, then);
                            });
                        }, withZone);
                    });
                });
            });
        };
        return optional(p + 10, time, ahead);
    }

    // (?:0|[1-9][0-9]{0,3})(?:\.[0-9]{1,4}){1,3}(?:(?i:alpha|beta|dev|pre|rc)[0-9]*)?
    // (?:[-+~][0-9A-Za-z]+(?:[.+~-][0-9A-Za-z]+)*)?(?!\.?[0-9])(?![\p{L}\p{M}_])
    template <typename Next>
    bool version(qsizetype p, Next &&next) const {
        const auto ahead = [&](qsizetype q) {
            return !isDigit(c(q)) && !(c(q) == '.' && isDigit(c(q + 1))) && !isLetter(c(q)) && c(q) != '_' && next(q);
        };
        const auto afterPreRelease = [&](qsizetype q) { return optional(q, [&](qsizetype r, auto &&after) { return buildTag(r, after); }, ahead); };
        const auto preRelease = [&](qsizetype q, auto &&after) {
            const auto tagDigits = [&](qsizetype r) { return digits(r, 0, -1, after); };
            return word(q, u"alpha", tagDigits) || word(q, u"beta", tagDigits) || word(q, u"dev", tagDigits)
                || word(q, u"pre", tagDigits) || word(q, u"rc", tagDigits);
        };
        const auto afterGroups = [&](qsizetype q) { return optional(q, preRelease, afterPreRelease); };
        const auto first = [&](auto &&after) {
            return literal(p, '0', after) || one(p, [](char16_t u) { return u >= '1' && u <= '9'; }, [&](qsizetype q) {
                       return digits(q, 0, 3, after);
                   });
        };
        return first([&](qsizetype q) { return groups(q, 0, afterGroups); });
    }
    // (?:\.[0-9]{1,4}){1,3}, greedy, from the count taken so far.
    template <typename Next>
    bool groups(qsizetype p, int count, Next &&next) const {
        if (count < 3 && literal(p, '.', [&](qsizetype q) {
                return digits(q, 1, 4, [&](qsizetype r) { return groups(r, count + 1, next); });
            }))
            return true;
        return count >= 1 && next(p);
    }
    // [-+~][0-9A-Za-z]+(?:[.+~-][0-9A-Za-z]+)*: the repetitions are taken greedily and given back
    // whole, last first. Giving back part of a run of letters and digits leaves a letter or a
    // digit next, where the version's look-ahead, the only step after this one, fails: those
    // ends are not tried. Read in a loop, so a long tag costs no depth of calls.
    template <typename Next>
    bool buildTag(qsizetype p, Next &&next) const {
        const auto alnumRun = [this](qsizetype q) {
            qsizetype r = q;
            while (isAlnum(c(r)))
                ++r;
            return r;
        };
        const char16_t lead = c(p);
        if (lead != '-' && lead != '+' && lead != '~')
            return false;
        qsizetype end = alnumRun(p + 1);
        if (end == p + 1)
            return false;
        QVarLengthArray<qsizetype, 16> ends{end};
        for (;;) {
            const char16_t u = c(end);
            if (u != '.' && u != '+' && u != '~' && u != '-')
                break;
            const qsizetype after = alnumRun(end + 1);
            if (after == end + 1)
                break;
            end = after;
            ends.append(end);
        }
        for (qsizetype k = ends.size() - 1; k >= 0; --k)
            if (next(ends[k]))
                return true;
        return false;
    }

    // (?:\+[\t\p{Zs}]*)?\p{Nd}[\p{Nd}<separators>]*\p{Nd}|\+[\t\p{Zs}]*\p{Nd}|\p{Nd}: from the
    // first digit, to the last one over digits and the separators of one number.
    std::optional<ConsoleShapeMatch> numberRun(qsizetype p) const {
        qsizetype q = p;
        if (c(q) == '+') {
            ++q;
            while (c(q) == ' ' || c(q) == '\t')
                ++q;
        }
        if (!isDigit(c(q)))
            return std::nullopt;
        qsizetype end = q + 1;
        for (qsizetype k = q + 1; isDigit(c(k)) || isAsciiSeparator(c(k)); ++k)
            if (isDigit(c(k)))
                end = k + 1;
        return ConsoleShapeMatch{ConsoleShape::NumberRun, end};
    }

    QStringView m_text;
};

} // namespace

std::optional<ConsoleShapeMatch> readConsoleShape(QStringView text, qsizetype at, bool withSuites) {
    return ConsoleShapeReader(text).read(at, withSuites);
}

} // namespace Redaction
