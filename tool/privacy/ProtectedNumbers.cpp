#include "tool/privacy/ProtectedNumbers.h"

#include "tool/privacy/AsciiMatch.h"
#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/RedactedValues.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace Redaction {

namespace {

// Does a "[" stand before a "1" or "2", as in a bracketed timestamp? Read by hand: two searches
// of the text for "[1" and "[2" cost more than the scan.
bool bracketBeforeOneOrTwo(QStringView text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text.at(i) == u'[' && (text.at(i + 1) == u'1' || text.at(i + 1) == u'2'))
            return true;
    return false;
}

// The words the protected shapes cannot do without, looked for in one scan of an ASCII
// text: in any letter case, but "o=" and "t=" as written. Some count only where they start a
// word, as every shape that names them has them after a \b ("candidate" holds no "date", and
// "contacts" no "ts").
enum class ShapeWord : unsigned {
    Cseq, Ssrc, Rtpmap, Fmtp, Epoch, Timestamp, Bytes, Packets, Ts, Time, Iat, Exp, Nbf, Date, Created,
    Updated, Started, Ended, Expire, Issued, Sent, Received, Logged, Utc, Since, Until, BlankAt, TabAt, At,
    Gmt, MediaLine, Candidate, OriginLine, TimingLine, Count
};
struct ShapeWordText {
    std::string_view text;
    bool anyCase;
    bool startsWord = false;
};
constexpr bool StartsWord = true;
constexpr std::array<ShapeWordText, std::size_t(ShapeWord::Count)> ShapeWordTexts = {{
    {"cseq", true},    {"ssrc", true},    {"rtpmap", true},   {"fmtp", true},    {"epoch", true},
    {"timestamp", true}, {"bytes", true}, {"packets", true},  {"ts", true, StartsWord}, {"time", true},
    {"iat", true, StartsWord}, {"exp", true, StartsWord}, {"nbf", true, StartsWord}, {"date", true, StartsWord},
    {"created", true}, {"updated", true}, {"started", true}, {"ended", true},  {"expire", true},  {"issued", true},
    {"sent", true},    {"received", true}, {"logged", true},  {"utc", true},     {"since", true},
    {"until", true},   {" at", true},     {"\tat", true},     {"at", true, StartsWord}, {"gmt", true},
    {"m=", true},      {"a=candidate:", true}, {"o=", false}, {"t=", false},
}};
static_assert(ShapeWordTexts.size() <= 64, "the found words are kept in 64 bits");

// For each ASCII character, the words that have it at a position (first or second): those of any
// letter case under the character in lower case, the others under the character as written.
constexpr std::array<std::uint64_t, 128> shapeWordsWithCharacterAt(std::size_t position, bool anyCase) {
    std::array<std::uint64_t, 128> table{};
    for (std::size_t w = 0; w < ShapeWordTexts.size(); ++w)
        if (ShapeWordTexts[w].anyCase == anyCase)
            table[std::size_t(ShapeWordTexts[w].text[position])] |= std::uint64_t(1) << w;
    return table;
}

constexpr std::array<std::uint64_t, 128> AnyCaseFirst = shapeWordsWithCharacterAt(0, true);
constexpr std::array<std::uint64_t, 128> AnyCaseSecond = shapeWordsWithCharacterAt(1, true);
constexpr std::array<std::uint64_t, 128> ExactFirst = shapeWordsWithCharacterAt(0, false);
constexpr std::array<std::uint64_t, 128> ExactSecond = shapeWordsWithCharacterAt(1, false);

// The words whose first two characters are a pair of ASCII characters.
constexpr std::uint64_t shapeWordsStartingWith(char16_t first, char16_t second) {
    return (AnyCaseFirst[lowerAscii(first)] & AnyCaseSecond[lowerAscii(second)]) | (ExactFirst[first] & ExactSecond[second]);
}

// For each pair of ASCII characters, whether some word starts with it: the scan compares words
// only after such a pair. A row for each first character.
constexpr std::array<std::array<bool, 128>, 128> shapeWordPairs() {
    std::array<std::array<bool, 128>, 128> table{};
    for (char16_t first = 0; first < 128; ++first)
        for (char16_t second = 0; second < 128; ++second)
            table[first][second] = shapeWordsStartingWith(first, second) != 0;
    return table;
}
constexpr std::array<std::array<bool, 128>, 128> ShapeWordPairs = shapeWordPairs();

// Where ten ASCII digits in a row could start a timestamp: their first is 1 or 2 (every shape
// below starts so), or 1 alone; and whether such ten are followed by a fraction.
struct TimestampDigits {
    bool any = false;
    bool startingWithOne = false;
    bool withFraction = false;
};

// The shapes' words and the timestamps' digits of an ASCII text, in one scan.
class ShapeWords {
public:
    // text: ASCII only. A word is compared only where its first two characters stand (each word
    // has two at least). Runs of ten digits are looked at only when the text holds ten digits.
    ShapeWords(QStringView text, bool tenDigits) {
        if (text.isEmpty())
            return;
        const char16_t *const chars = text.utf16();
        const qsizetype size = text.size();
        const bool *pairs = ShapeWordPairs[chars[0] & 127].data();
        int run = isDigit(chars[0]) ? 1 : 0;
        for (qsizetype i = 1; i < size; ++i) {
            const char16_t c = chars[i] & 127;
            if (pairs[c]) [[unlikely]] {
                const std::uint64_t starting = shapeWordsStartingWith(chars[i - 1] & 127, c);
                for (std::uint64_t candidates = starting & ~m_found; candidates != 0; candidates &= candidates - 1) {
                    const unsigned w = unsigned(std::countr_zero(candidates));
                    if (startsAt(text, i - 1, ShapeWordTexts[w]))
                        m_found |= std::uint64_t(1) << w;
                }
            }
            pairs = ShapeWordPairs[c].data();
            run = isDigit(chars[i]) ? run + 1 : 0;
            if (run >= 10 && tenDigits) [[unlikely]]
                noteTimestampEndingAt(text, i);
        }
    }
    bool any(std::initializer_list<ShapeWord> words) const {
        for (const ShapeWord w : words)
            if ((m_found >> unsigned(w) & 1) != 0)
                return true;
        return false;
    }
    const TimestampDigits &timestamps() const { return m_timestamps; }

private:
    static bool startsAt(QStringView text, qsizetype at, const ShapeWordText &word) {
        if (at + qsizetype(word.text.size()) > text.size())
            return false;
        if (word.startsWord && at > 0 && (isAsciiAlnum(text.at(at - 1).unicode()) || text.at(at - 1) == u'_'))
            return false;
        for (std::size_t k = 1; k < word.text.size(); ++k) {
            const char16_t c = text.at(at + qsizetype(k)).unicode();
            if ((word.anyCase ? lowerAscii(c) : c) != char16_t(word.text[k]))
                return false;
        }
        return true;
    }
    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
    // Ten digits end at i.
    void noteTimestampEndingAt(QStringView text, qsizetype i) {
        const char16_t first = text.at(i - 9).unicode();
        if (first != '1' && first != '2')
            return;
        m_timestamps.any = true;
        m_timestamps.startingWithOne = m_timestamps.startingWithOne || first == '1';
        m_timestamps.withFraction = m_timestamps.withFraction
            || (i + 2 < text.size() && text.at(i + 1) == u'.' && isDigit(text.at(i + 2).unicode()));
    }
    std::uint64_t m_found = 0;
    TimestampDigits m_timestamps;
};

// Which of the protected shapes below can occur in a text, from what none of them can do
// without (a keyword, a character, ten digits starting with 1 or 2): a shape ruled out is not
// searched for. Any character beyond ASCII makes every shape possible, as the expressions'
// letter cases and line breaks reach beyond it.
struct DiagnosticShapes {
    explicit DiagnosticShapes(const QString &text, const LineProbe &probe) {
        if (!probe.onlyAscii()) {
            std::fill(std::begin(possible), std::end(possible), true);
            return;
        }
        using enum ShapeWord;
        const QStringView view(text);
        const ShapeWords words(view, probe.asciiDigits() >= 10);
        const bool keyed = probe.has(':') || probe.has('=');
        const TimestampDigits &digits = words.timestamps();
        qsizetype first = 0;
        while (first < view.size() && (view.at(first) == u' ' || view.at(first) == u'\t'))
            ++first;
        const bool lineStartDigit = (first < view.size() && view.at(first) >= u'0' && view.at(first) <= u'9')
            || probe.has('\n') || probe.has('\r') || probe.has('\v') || probe.has('\f');
        possible[0] = keyed && words.any({Cseq, Ssrc, Rtpmap, Fmtp, Epoch, Timestamp, Bytes, Packets});
        possible[1] = digits.any && keyed
            && words.any({Ts, Time, Iat, Exp, Nbf, Date, Created, Updated, Started, Ended, Expire, Issued, Sent,
                          Received, Logged, Epoch, Utc});
        possible[2] = digits.any && words.any({Epoch, Ts, Time, Utc, Since, Until, BlankAt, TabAt});
        possible[3] = digits.startingWithOne && words.any({At});
        possible[4] = digits.any && (probe.has('Z') || probe.has('z') || words.any({Utc, Gmt, Epoch}));
        // A marker a pass wrote ("[endpoint]", "[redacted]") has a bracket but no digit after it.
        possible[5] = digits.any && probe.has('[') && bracketBeforeOneOrTwo(view);
        possible[6] = digits.withFraction;
        possible[7] = digits.any && lineStartDigit;
        possible[8] = words.any({OriginLine});
        possible[9] = words.any({TimingLine});
        possible[10] = words.any({MediaLine});
        possible[11] = words.any({Candidate});
    }
    // In the order of the patterns.
    bool possible[12];
};

} // namespace

SpanList protectedNumberSpans(const QString &text, const LineProbe &probe) {
    static const LazyExpression patterns[] = {
        compile(uR"re(\b(?:cseq|ssrc|rtpmap|fmtp|epoch(?:_(?:s|sec|ms|us|ns))?|timestamp(?:_(?:s|sec|ms|us|ns))?|bytes|packets|rtp_packets)["']?[ \t]*[:=][ \t]*["']?(\d+(?:\.\d+)?(?:-\d+)?))re"_s, CI),
        compile(uR"re(\b(?:ts|time|time_t|mtime|ctime|atime|btime|iat|exp|nbf|auth_time|date|(?:created|updated|started|ended|expires|expired|issued|sent|received|logged)(?:[_-]?(?:at|utc))?|(?:start|end|call|connect|event|log|send|recv|now)[_-]?(?:time|timestamp|epoch|utc))(?:_(?:s|sec|ms|us|ns))?["']?[ \t]*[:=][ \t]*["']?([12]\d{9}(?:\.\d+)?|[12]\d{12})(?![\w*+]|\.\d))re"_s, CI),
        compile(uR"re(\b(?:epoch|timestamp|ts|time|utc|since|until|(?:logged|created|updated|started|ended|expired|expires|sent|received|captured|recorded|failed|crashed|connected|registered|disconnected)[ \t]+at)[ \t]+([12]\d{9}(?:\.\d+)?)(?![\w*+]|\.\d))re"_s, CI),
        compile(uR"re((?<!\bcall[ \t])(?<!\bdial[ \t])\bat[ \t]+(1\d{9}(?:\.\d+)?)(?![\w*+-]|\.\d))re"_s, CI),
        compile(uR"re((?<![\w.+*-])([12]\d{9}(?:\.\d+)?)(?:[ \t]+(?:utc|gmt|epoch)\b|Z\b))re"_s, CI),
        compile(uR"re(\[([12]\d{9}(?:\.\d{1,9})?)\])re"_s),
        compile(uR"re((?<![\w.+*-])([12]\d{9}\.\d{1,9})(?![\w.]))re"_s),
        compile(uR"re(^[ \t]*([12]\d{9})(?=[ \t]*[|:](?:[ \t]|$)|[ \t]+(?:TRACE|DEBUG|INFO|NOTICE|MESSAGE|WARN(?:ING)?|ERR(?:OR)?|CRIT(?:ICAL)?|FATAL)\b))re"_s, CI | ML),
        compile(uR"re((?<![\w])o=[^\s]+[ \t]+(\d+[ \t]+\d+))re"_s),
        compile(uR"re((?<![\w])t=(\d+[ \t]+\d+))re"_s),
        compile(uR"re((?<![\w])m=[a-z]+[ \t]+(\d+(?:/\d+)?))re"_s, CI),
        compile(uR"re((?<![\w])a=candidate:[^\s]+[ \t]+\d{1,5}[ \t]+[A-Za-z][A-Za-z0-9._-]*[ \t]+(\d{1,10})(?![\w.*+-]))re"_s, CI),
    };
    // The SDP shapes, the last four, are read by hand in an ASCII text.
    static constexpr bool (*sdpReaders[])(QStringView, qsizetype, AsciiMatch &) = {
        findOriginSession, findTimingLine, findMediaPort, findCandidatePriority};
    constexpr std::size_t firstSdpShape = std::size(patterns) - std::size(sdpReaders);
    const DiagnosticShapes shapes(text, probe);
    static_assert(std::size(shapes.possible) == std::size(patterns));
    SpanList spans;
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        if (!shapes.possible[i])
            continue;
        if (i >= firstSdpShape && probe.onlyAscii()) {
            AsciiMatch m(text);
            for (qsizetype from = 0; sdpReaders[i - firstSdpShape](text, from, m);) {
                spans.append({m.capturedStart(1), m.capturedEnd(1)});
                from = m.capturedEnd();
                m.clear();
            }
            continue;
        }
        const LazyExpression &re = patterns[i];
        for (QRegularExpressionMatchIterator it = re.get().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int group = m.capturedStart(1) >= 0 ? 1 : 0;
            spans.append({m.capturedStart(group), m.capturedEnd(group)});
        }
    }
    return spans;
}

SpanList sdpProtectedNumberSpans(const QString &text, const LineProbe &probe) {
    SpanList spans;
    if (!probe.onlyAscii())
        return spans;
    // Each reader finds its line only where protectedNumberSpans finds its word, and then finds
    // the same spans: these are some of its spans.
    const auto read = [&text, &spans](bool (*reader)(QStringView, qsizetype, AsciiMatch &)) {
        AsciiMatch m(text);
        for (qsizetype from = 0; reader(text, from, m);) {
            spans.append({m.capturedStart(1), m.capturedEnd(1)});
            from = m.capturedEnd();
            m.clear();
        }
    };
    if (probe.word(Word::Origin))
        read(findOriginSession);
    if (probe.has('=') && probe.has(':'))
        read(findCandidatePriority);
    return spans;
}

} // namespace Redaction
