// The steps of an expression read by hand over an ASCII text, as the engine reads them; pure,
// any thread. The phone shapes of the file rules and the number shapes of the console rules are
// read with them.
#pragma once

#include <QStringView>

namespace Redaction {

// Each step calls `next` with every place its part of the shape can end, in the order the engine
// tries them (a greedy count longest first, an optional part with it first), and stops at the
// first place `next` accepts; alternatives are steps joined by ||, left to right. Characters
// beyond the text read as NUL, which no class holds.
class ShapeReader {
public:
    explicit ShapeReader(QStringView text) : m_text(text) {}

    char16_t c(qsizetype i) const { return i >= 0 && i < m_text.size() ? m_text.at(i).unicode() : 0; }

    static bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }
    static bool isLetter(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
    static bool isAlnum(char16_t u) { return isLetter(u) || isDigit(u); }
    static bool isHex(char16_t u) { return isDigit(u) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'); }
    static char16_t lower(char16_t u) { return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u; }

    // A class of characters {min,max}, greedy (max < 0: no bound).
    template <typename Accept, typename Next>
    bool run(qsizetype p, int min, int max, Accept &&accept, Next &&next) const {
        qsizetype n = 0;
        while ((max < 0 || n < max) && accept(c(p + n)))
            ++n;
        for (; n >= min; --n)
            if (next(p + n))
                return true;
        return false;
    }
    // \d{min,max}, greedy (max < 0: no bound).
    template <typename Next>
    bool digits(qsizetype p, int min, int max, Next &&next) const {
        return run(p, min, max, isDigit, next);
    }
    // One character of a class.
    template <typename Accept, typename Next>
    bool one(qsizetype p, Accept &&accept, Next &&next) const {
        return accept(c(p)) && next(p + 1);
    }
    template <typename Next>
    bool literal(qsizetype p, char16_t u, Next &&next) const {
        return c(p) == u && next(p + 1);
    }
    // A word (lower case) in any letter case of its letters.
    template <typename Next>
    bool word(qsizetype p, QStringView lowerWord, Next &&next) const {
        for (qsizetype k = 0; k < lowerWord.size(); ++k)
            if (lower(c(p + k)) != lowerWord.at(k).unicode())
                return false;
        return next(p + lowerWord.size());
    }
    // (?:part)?, greedy: with the part first.
    template <typename Part, typename Next>
    bool optional(qsizetype p, Part &&part, Next &&next) const {
        return part(p, next) || next(p);
    }

private:
    QStringView m_text;
};

} // namespace Redaction
