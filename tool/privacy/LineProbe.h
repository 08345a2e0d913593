// Cheap checks on one log line that let a redaction pass be skipped; pure, any thread.
#pragma once

#include "tool/privacy/CharSearch.h"
#include "tool/privacy/LazyExpression.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace Redaction {

// The words the rule passes look for before they run, in lower case. A pass whose words are all
// missing from a line cannot match it.
enum class Word : std::uint8_t {
    Api,
    Authorization,
    Basic,
    Bearer,
    CallDashId, // "call-id", "callid" and "call_id": a call-id header's name
    CallId,
    CallUnderscoreId,
    Callee, // "calle": caller and callee
    Cnonce,
    CompactCallId, // "i:"
    Contact,
    Credential,
    Dial,
    Diversion,
    From,
    Ha1,
    IcePwd,
    Identity,
    Inline,
    Localhost,
    Nonce,
    Number,
    Opaque,
    Origin, // "o="
    Party,
    Passw,
    Phone,
    Referred,
    Replaces,
    Response,
    Secret,
    Sha,
    Tel, // "tel:"
    To,
    Token,
    Uri,
    Username,
    // Keys of secrets the words above do not hold ("pass=", "pwd=", "pin=", "otp=",
    // "privateKey"), cookies, a digest server's "rspauth" and SDP key lines ("k=clear:").
    Pass,
    Pwd,
    Pin,
    Otp,
    Key,
    Cookie,
    Rspauth,
    SdpKey, // "k="
    Ani,    // a caller's number as an exchange names it ("ani=")
    Count
};

inline constexpr std::array<std::string_view, std::size_t(Word::Count)> WordTexts = {
    "api",      "authorization", "basic",    "bearer", "call-id",  "callid",  "call_id",   "calle",
    "cnonce",   "i:",            "contact",
    "credential", "dial",        "diversion", "from",  "ha1",      "ice-pwd", "identity",  "inline", "localhost",
    "nonce",    "number",        "opaque",   "o=",     "party",    "passw",   "phone",     "referred", "replaces",
    "response", "secret",        "sha",      "tel:",   "to",       "token",   "uri",       "username",
    "pass",     "pwd",           "pin",      "otp",    "key",      "cookie",  "rspauth",   "k=",
    "ani",
};
static_assert(std::size_t(Word::Count) <= 64, "the found words are kept in 64 bits");
using WordSet = std::uint64_t;

// For each ASCII character, the words that have it first (or second), one bit a word, a letter
// in either case: a word can start only where both characters agree, so most characters cost
// two look-ups.
constexpr std::array<WordSet, 128> wordsWithCharacterAt(std::size_t position) {
    std::array<WordSet, 128> table{};
    for (std::size_t w = 0; w < WordTexts.size(); ++w) {
        const char c = WordTexts[w][position];
        table[std::size_t(c)] |= WordSet(1) << w;
        if (c >= 'a' && c <= 'z')
            table[std::size_t(c - 32)] |= WordSet(1) << w;
    }
    return table;
}
inline constexpr std::array<WordSet, 128> WordsStartingWith = wordsWithCharacterAt(0);
inline constexpr std::array<WordSet, 128> WordsWithSecond = wordsWithCharacterAt(1);

// For each pair of ASCII characters, whether some word of the list starts with it: the scan reads
// the word tables only after such a pair. A row for each first character.
constexpr std::array<std::array<bool, 128>, 128> wordPairs() {
    std::array<std::array<bool, 128>, 128> table{};
    for (std::size_t first = 0; first < 128; ++first)
        for (std::size_t second = 0; second < 128; ++second)
            table[first][second] = (WordsStartingWith[first] & WordsWithSecond[second]) != 0;
    return table;
}
inline constexpr std::array<std::array<bool, 128>, 128> WordPairs = wordPairs();

// Cheap pre-checks on one line, so that a rule pass whose expression cannot match is skipped.
// One scan of the line finds every word, the characters that are not letters, the digits and
// the colons. The checks may answer "maybe" but never "no" for a line the expression would
// change: any non-ASCII character turns every word and \p{Nd} check into "maybe", because
// case-insensitive matching and Unicode digits reach beyond ASCII there.
class LineProbe {
public:
    explicit LineProbe(const QString &text) { reset(text); }

    // A probe that answers "maybe" to every check, for every text: the passes then run as if
    // there were no probe, the reading the probed passes are held to.
    struct Unprobed {};
    LineProbe(const QString &text, Unprobed) : m_unprobed(true) { reset(text); }
    // A probe of another text, of the same kind as this one.
    LineProbe of(const QString &text) const { return m_unprobed ? LineProbe(text, Unprobed{}) : LineProbe(text); }

    void reset(const QString &text) {
        if (m_unprobed) {
            m_nonAscii = m_surrogate = m_closeColons = true;
            m_found = ~WordSet(0);
            m_seen.fill(1);
            m_digits = m_colons = std::numeric_limits<int>::max();
            return;
        }
        // Everything else the scan keeps is held in locals, so that the loop works in registers
        // (a member written in the loop is stored and read again at every character). Each
        // ASCII character is counted in the table of characters seen, one increment, and the
        // digits are read off the table after the loop: a digit count in the loop costs a compare
        // and an add at every character, and a bit per character a branch on the table's half.
        // A count is a byte, so a long text is read in slices, each count brought back to 0 or 1
        // between them: one wrapped to 0 would hide its character and turn a pass off. A
        // word is looked for where the character before and this one are a pair some word
        // starts with.
        bool nonAscii = false;
        bool surrogate = false;
        WordSet found = 0;
        int digits = 0;
        int carriedDigits = 0; // digit counts brought back to 1 for the next slice
        int colons = 0;
        qsizetype lastColon = -8;
        bool closeColons = false;
        m_seen.fill(0);
        std::uint8_t *const counts = m_seen.data();
        const char16_t *const begin = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        // The pairs that start with the character before; NUL (also after a character beyond
        // ASCII) starts none.
        const bool *pairs = WordPairs[0].data();
        for (qsizetype sliceStart = 0; sliceStart < size; sliceStart += SliceLength) {
            const qsizetype sliceEnd = std::min(size, sliceStart + SliceLength);
            // A pointer walks the slice: an index beside it costs an add at every character.
            const char16_t *const end = begin + sliceEnd;
            for (const char16_t *at = begin + sliceStart; at != end; ++at) {
                const char16_t u = *at;
                if (u >= 0x80) [[unlikely]] {
                    nonAscii = true;
                    surrogate = surrogate || QChar::isSurrogate(u);
                    pairs = WordPairs[0].data();
                    continue;
                }
                ++counts[u];
                if (u == ':') [[unlikely]] {
                    const qsizetype i = at - begin;
                    ++colons;
                    closeColons = closeColons || i - lastColon <= MaxColonDistance;
                    lastColon = i;
                }
                if (pairs[u]) [[unlikely]] {
                    const WordSet starting = WordsStartingWith[at[-1]] & WordsWithSecond[u] & ~found;
                    if (starting != 0)
                        found |= wordsAt(at - 1, begin + size - at + 1, starting);
                }
                pairs = WordPairs[u].data();
            }
            for (char16_t d = '0'; d <= '9'; ++d)
                digits += counts[d];
            digits -= carriedDigits;
            if (sliceEnd < size) [[unlikely]] {
                carriedDigits = 0;
                for (std::size_t c = 0; c < m_seen.size(); ++c) {
                    counts[c] = counts[c] != 0 ? 1 : 0;
                    carriedDigits += (c >= '0' && c <= '9') ? counts[c] : 0;
                }
            }
        }
        m_nonAscii = nonAscii;
        m_surrogate = surrogate;
        m_found = found;
        m_digits = digits;
        m_colons = colons;
        m_closeColons = closeColons;
    }

    // What a pass did to the ASCII text the probe was made of, for a probe handed on without a
    // scan of the new text: spans replaced by a marker in brackets, or with digits turned into
    // "*", which took `digitsTaken` digits and `colonsTaken` colons with them; `written` holds
    // every character the replacements brought. The counts stay exact and the new characters are
    // set; a word or character only the replaced spans held still answers "maybe" (never a
    // wrong "no": no word holds a bracket or a "*", so the replacements join none with what
    // stands beside them). The caller makes sure no two colons end up closer than before, or
    // than five characters apart. `recheck` sets one character as the new text has it.
    void tookSpans(int digitsTaken, int colonsTaken, std::string_view written) {
        if (m_unprobed)
            return;
        m_digits -= digitsTaken;
        m_colons -= colonsTaken;
        for (const char c : written)
            m_seen[uchar(c)] = std::max<std::uint8_t>(m_seen[uchar(c)], 1);
    }
    // A word of the list the replacements wrote (a marker holding one, "[number]"): it may stand
    // in the new text.
    void wroteWord(Word w) {
        if (!m_unprobed)
            m_found |= bit(w);
    }
    void recheck(char c, const QString &text) {
        if (m_unprobed)
            return;
        m_seen[uchar(c)] = indexOfChar(text, 0, char16_t(c)) >= 0 ? 1 : 0;
    }

    bool word(Word w) const { return m_nonAscii || (m_found & bit(w)) != 0; }
    template <typename... Words>
    bool anyWord(Words... words) const {
        return m_nonAscii || (m_found & (bit(words) | ...)) != 0;
    }
    // Exact for ASCII characters (a letter in the case given).
    bool has(char c) const { return m_seen[uchar(c)] != 0; }
    // Is every character ASCII? Only then are the word and digit checks exact.
    bool onlyAscii() const { return !m_nonAscii; }
    // ASCII digits, what \d matches.
    int asciiDigits() const { return m_digits; }
    // Could \p{Nd} match?
    bool maybeDigit() const { return m_digits > 0 || m_nonAscii; }
    int colons() const { return m_colons; }
    // Two colons with at most four characters between them, as in every IPv6 address.
    bool closeColons() const { return m_closeColons; }
    // Is there half a character pair, or a whole one? Without, the text is valid UTF-16.
    bool maySplitSurrogate() const { return m_surrogate; }
    // Does every check answer "maybe"?
    bool unprobed() const { return m_unprobed; }

    // Could a word (ASCII, lower case) stand in the text at or after a position, in any letter
    // case? Exact for an ASCII text (the probe's own), "maybe" for any other.
    bool mayHoldWordFrom(const QString &text, qsizetype from, QStringView word) const {
        return placeOfWord(text, from, word) >= 0;
    }
    // Where such a word may stand first at or after a position, or -1; `from` itself for a text
    // that is not ASCII, where every place may hold it.
    qsizetype placeOfWord(const QString &text, qsizetype from, QStringView word) const {
        if (m_nonAscii)
            return std::max<qsizetype>(from, 0);
        // The letters are folded by hand: a case-insensitive search of QStringView folds every
        // character through Unicode's tables, several times the cost of this scan.
        const char16_t *const chars = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *const letters = reinterpret_cast<const char16_t *>(word.data());
        const qsizetype length = word.size();
        for (qsizetype i = std::max<qsizetype>(from, 0); i + length <= text.size(); ++i) {
            if (lowerAscii(chars[i]) != letters[0])
                continue;
            qsizetype k = 1;
            while (k < length && lowerAscii(chars[i + k]) == letters[k])
                ++k;
            if (k == length)
                return i;
        }
        return -1;
    }

private:
    static constexpr qsizetype MaxColonDistance = 5;
    // Characters a scan counts before it brings its counts back to 0 or 1: no count of a byte
    // can wrap in a slice.
    static constexpr qsizetype SliceLength = std::numeric_limits<std::uint8_t>::max() - 1;
    static constexpr WordSet bit(Word w) { return WordSet(1) << unsigned(w); }
    static constexpr char16_t lowerAscii(char16_t u) { return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u; }

    // Which of the candidate words, whose first two characters stand at `at`, stand there whole.
    static WordSet wordsAt(const char16_t *at, qsizetype left, WordSet candidates) {
        WordSet found = 0;
        for (; candidates != 0; candidates &= candidates - 1) {
            const unsigned w = unsigned(std::countr_zero(candidates));
            const std::string_view text = WordTexts[w];
            if (qsizetype(text.size()) > left)
                continue;
            std::size_t k = 2;
            while (k < text.size() && lowerAscii(at[k]) == char16_t(text[k]))
                ++k;
            if (k == text.size())
                found |= WordSet(1) << w;
        }
        return found;
    }

    bool m_unprobed = false;
    // For each ASCII character, not 0 where the text may hold it: a scan's count of it (brought
    // back to 1 between slices), or 1 where a probe handed on may hold it.
    std::array<std::uint8_t, 128> m_seen{};
    WordSet m_found = 0;
    bool m_nonAscii = false;
    bool m_surrogate = false;
    int m_digits = 0;
    int m_colons = 0;
    bool m_closeColons = false;
};

// One rule pass: the text is replaced and the probe refreshed only when something matched.
// No match begins before `start`; after a match, the next search is made only where
// mayFollow(from) says one could begin at or after `from` (see mapMatches). An unprobed probe
// makes every search.
template <typename F, typename MayFollow = AnyPosition>
void runPass(QString &text, LineProbe &probe, const QRegularExpression &re, F &&f, qsizetype start = 0,
             MayFollow &&mayFollow = {}) {
    const auto more = [&probe, &mayFollow](qsizetype from) { return probe.unprobed() || mayFollow(from); };
    // Without a surrogate the text is valid UTF-16, so the engine's own check of it is skipped.
    QString next = mapMatches(text, re, std::forward<F>(f), !probe.maySplitSurrogate(), start, more);
    if (next.constData() != text.constData()) {
        text = std::move(next);
        probe.reset(text);
    }
}

} // namespace Redaction
