#include "tool/privacy/PrivacyPolicy.h"

#include "tool/privacy/NumberSeparators.h"
#include "tool/privacy/PercentEscape.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using PercentEscape::hexValue;
using PercentEscape::isEscapeAt;

namespace {

using Span = QPair<qint64, qint64>;
using SpanList = QList<Span>;

constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
constexpr auto ML = QRegularExpression::MultilineOption;

// An expression of the rules: built once and JIT-compiled the first time a pass needs it, so
// that no later line pays for its compilation, and a rule whose probe no line has passed yet
// (most of them, at start) costs nothing. Thread-safe.
class LazyExpression {
public:
    LazyExpression(QString pattern, QRegularExpression::PatternOptions options)
        : m_pattern(std::move(pattern)), m_options(options) {}

    const QRegularExpression &get() const {
        std::call_once(m_once, [this] {
            QRegularExpression re(m_pattern, m_options);
            Q_ASSERT_X(re.isValid(), "PrivacyPolicy", qPrintable(re.errorString()));
            re.optimize();
            m_expression = std::move(re);
        });
        return m_expression;
    }
    operator const QRegularExpression &() const { return get(); }

private:
    const QString m_pattern;
    const QRegularExpression::PatternOptions m_options;
    mutable std::once_flag m_once;
    mutable QRegularExpression m_expression;
};

// For function-local statics: `static const LazyExpression re = compile(...);` (the object is
// built in place, never copied).
LazyExpression compile(const QString &pattern, QRegularExpression::PatternOptions options = {}) {
    return LazyExpression(pattern, options);
}

// Replaces every global match, left to right, by f(match); the text between matches is
// copied as it is. When nothing matches the input is handed back sharing its buffer, which
// the rule passes use to notice that a pass changed nothing.
// The engine can give up on a text (its match or stack limit); a failed search is not "no
// match", so the rest of the text from the last complete match on becomes one "[redacted]":
// what an expression could not look at is never passed through.
template <typename F>
QString mapMatches(const QString &text, const QRegularExpression &re, F &&f) {
    QString out;
    qsizetype last = 0;
    qsizetype from = 0;
    // The subject is checked for valid UTF-16 on the first search only.
    auto options = QRegularExpression::NoMatchOption;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from, QRegularExpression::NormalMatch, options);
        options = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!m.isValid()) {
            out.append(QStringView(text).left(last));
            out.append(u"[redacted]"_s);
            return out;
        }
        if (!m.hasMatch())
            break;
        if (out.isNull())
            out.reserve(text.size() + 16);
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        out.append(f(m));
        last = m.capturedEnd();
        // No rule expression matches the empty text; should one ever do, step past it.
        from = m.capturedLength() > 0 ? last : last + 1;
    }
    if (out.isNull())
        return text;
    out.append(QStringView(text).mid(last));
    return out;
}

// True when the expression matches anywhere in the text, and also when the engine gave up
// on it: a check for something sensitive must not read a failure as "not there".
bool mentions(const QRegularExpression &re, const QString &text) {
    const QRegularExpressionMatch m = re.match(text);
    return !m.isValid() || m.hasMatch();
}

// Cheap pre-checks on one line, so that a rule pass whose expression cannot match is skipped.
// The checks may answer "maybe" but never "no" for a line the expression would change: any
// non-ASCII character turns every keyword and \p{Nd} check into "maybe", because
// case-insensitive matching and Unicode digits reach beyond ASCII there.
class Probe {
public:
    explicit Probe(const QString &text) { reset(text); }

    void reset(const QString &text) {
        m_lower.resize(text.size());
        m_nonAscii = false;
        m_digits = 0;
        m_colons = 0;
        char *out = m_lower.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                m_nonAscii = true;
                *out++ = char(0x80); // never part of an ASCII keyword
                continue;
            }
            if (u >= '0' && u <= '9')
                ++m_digits;
            else if (u == ':')
                ++m_colons;
            *out++ = (u >= 'A' && u <= 'Z') ? char(u + 32) : char(u);
        }
    }

    // Keywords are given in lower case; the check ignores ASCII letter case.
    bool word(const char *keyword) const { return m_nonAscii || m_lower.contains(keyword); }
    template <typename... Words>
    bool anyWord(Words... words) const {
        return m_nonAscii || (m_lower.contains(words) || ...);
    }
    // Exact for characters that are not letters.
    bool has(char c) const { return m_lower.contains(c); }
    // ASCII digits, what \d matches.
    int asciiDigits() const { return m_digits; }
    // Could \p{Nd} match?
    bool maybeDigit() const { return m_digits > 0 || m_nonAscii; }
    int colons() const { return m_colons; }

private:
    QByteArray m_lower;
    bool m_nonAscii = false;
    int m_digits = 0;
    int m_colons = 0;
};

// One rule pass: the text is replaced and the probe refreshed only when something matched.
template <typename F>
void runPass(QString &text, Probe &probe, const QRegularExpression &re, F &&f) {
    QString next = mapMatches(text, re, std::forward<F>(f));
    if (next.constData() != text.constData()) {
        text = std::move(next);
        probe.reset(text);
    }
}

bool isAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Decodes only well-formed "%XX" escapes of printable characters; any other "%" stays as it is.
QString strictPercentDecoded(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(char16_t(uchar(utf8[i + 1])));
            const int low = hexValue(char16_t(uchar(utf8[i + 2])));
            const int byte = high * 16 + low;
            // A control character stays escaped: a decoded "%0D%0A" would start a forged line.
            if (high >= 0 && low >= 0 && byte >= 0x20 && byte != 0x7f) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(utf8[i]);
    }
    return QString::fromUtf8(out);
}

// A lone UTF-16 surrogate (half a character) makes every expression refuse the whole text;
// it becomes U+FFFD so that the rules still see everything else.
QString withoutLoneSurrogates(const QString &text) {
    if (QStringView(text).isValidUtf16())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The file rules write a lone carriage return as the two characters "\r"; read back, such a
// "\r" is the line break it stands for, so that a second pass sees where the first one's values
// and keys ended ("Authorization: [redacted]\rnext: 1" keeps "next: 1"). One before a line feed
// stays as written: the rules never wrote it, and it comes out the same either way.
QString withWrittenCarriageReturns(const QString &text) {
    if (!text.contains(u"\\r"_s))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'r'
            && !(i + 2 < text.size() && text.at(i + 2) == u'\n')) {
            out.append(u'\r');
            ++i;
            continue;
        }
        out.append(text.at(i));
    }
    return out;
}

QString callIdToken(const QString &id) {
    static const LazyExpression hashed = compile(uR"re(\A\[callid-[0-9a-f]{8}\]\z)re"_s);
    if (hashed.get().match(id).hasMatch() || id == u"[redacted]"_s)
        return id; // already a token or redacted: tokenising is idempotent
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"[callid-%1]"_s.arg(QString::fromLatin1(digest.left(8)));
}

// The text with its call-id tokens taken out: their hex digits are no number's.
QString withoutCallIdTokens(const QString &text) {
    static const LazyExpression token = compile(uR"re(\[callid-[0-9a-f]{8}\])re"_s);
    QString out = text;
    out.remove(token.get());
    return out;
}

int digitCount(const QString &input) {
    const QString text = input.contains(u"[callid-"_s) ? withoutCallIdTokens(input) : input;
    if (isAscii(text)) {
        int n = 0;
        for (const QChar c : text)
            n += (c.unicode() >= '0' && c.unicode() <= '9') ? 1 : 0;
        return n;
    }
    static const LazyExpression digit = compile(uR"re(\p{Nd})re"_s);
    int n = 0;
    for (QRegularExpressionMatchIterator it = digit.get().globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

bool isIpv4(const QString &text) {
    const QStringList parts = text.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || digitCount(part) != part.size())
            return false;
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

// Already-masked test: exactly four digits left, and at least three ASCII "*" before the first.
bool isAlreadyMasked(const QString &input) {
    const QString text = input.contains(u"[callid-"_s) ? withoutCallIdTokens(input) : input;
    if (digitCount(text) != 4)
        return false;
    int stars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (cp < 0x80) {
            if (cp >= '0' && cp <= '9')
                break;
            if (cp == '*')
                ++stars;
        } else if (QChar::category(cp) == QChar::Number_DecimalDigit) {
            break;
        }
    }
    return stars >= 3;
}

QString redactFileRules(const QString &text);
QString redactEndpoints(QString text, bool keepPercentEscapes = false);

// Masks all but the last `keep` digits (all of them when there are no more than `keep`).
// Also used by the display masking below.
QString maskDigits(QString text, int keep) {
    QList<QPair<qsizetype, qsizetype>> digits; // start, length
    if (isAscii(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
                digits.append({i, 1});
    } else {
        static const LazyExpression digit = compile(uR"re(\p{Nd})re"_s);
        for (QRegularExpressionMatchIterator it = digit.get().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            digits.append({m.capturedStart(), m.capturedLength()});
        }
    }
    // A call-id token is no number: its hex digits stay, or a second pass would hash it anew.
    if (text.contains(u"[callid-"_s)) {
        static const LazyExpression token = compile(uR"re(\[callid-[0-9a-f]{8}\])re"_s);
        for (QRegularExpressionMatchIterator it = token.get().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            digits.removeIf([&m](const QPair<qsizetype, qsizetype> &d) {
                return d.first >= m.capturedStart() && d.first < m.capturedEnd();
            });
        }
    }
    const qsizetype n = digits.size();
    if (n == 0)
        return text;
    const qsizetype masked = keep < n ? n - keep : n;
    // Back to front, so that replacing a two-unit digit keeps the earlier positions valid.
    for (qsizetype i = masked - 1; i >= 0; --i)
        text.replace(digits[i].first, digits[i].second, u'*');
    return text;
}

QString maskKeepLastFour(const QString &text) {
    if (digitCount(text) <= 6 || isIpv4(text))
        return text;
    return maskDigits(text, 4);
}

QString maskIdentity(const QString &user) {
    // What the masking leaves of a number: digits, "*", the visual separators, and escapes
    // whose digits were masked ("%*B*********6789" was "%2B4930123456789").
    static const LazyExpression maskedNumber =
        compile(uR"re(\A\+?(?:[*\p{Nd} \t().#-]|%[*\dA-Fa-f]{2})*\*(?:[*\p{Nd} \t().#-]|%[*\dA-Fa-f]{2})*\z)re"_s);
    // A phone number as a user: digits, the visual separators, "*" and "#", and escapes. A user
    // with letters ("agent0612345678", "+4nonce=930123457") is a name, replaced whole: its
    // digits masked one by one would leave a word a second pass reads as a key.
    static const LazyExpression numberUser =
        compile(uR"re(\A\+?(?:[\p{Nd} \t().#*-]|%[0-9A-Fa-f]{2})*\z)re"_s);
    if (!user.isEmpty() && user.contains(u':'))
        return u"[user]"_s;
    // A masked number may carry URI parameters ("+*******5678;phone-context=..."); only the
    // number in front of them has to look masked, or the second run would replace it.
    const QStringView number = QStringView(user).left(user.indexOf(u';'));
    if (isAlreadyMasked(user) && maskedNumber.get().match(number).hasMatch())
        return user;
    if (digitCount(user) > 6 && numberUser.get().match(number).hasMatch())
        return maskDigits(user, 4);
    return u"[user]"_s;
}

// A digit-bearing display name or user name: fewer than 7 digits go whole, longer numbers
// keep their last four.
QString maskNameWithDigits(const QString &value) {
    return digitCount(value) < 7 ? u"[redacted]"_s : maskDigits(value, 4);
}

bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// What the host-name boundaries treat as part of a word: ASCII letters and digits, "_", "."
// and "-".
bool isHostRunChar(char16_t c) {
    return isAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
}

// Whether a whole run of host-run characters is a name the resolver would look up:
// "localhost", or dot-separated labels of ASCII letters, digits and "-", at least two, with a
// letter somewhere. Labels may start or end with "-" ("a-.example.com", "-bad.1x") and the
// last may start with a digit ("media.1x"). What a log names that way and is no host stays:
// - a version, digits and dots with an optional "v" and tag ("6.4.2", "1.0-2", "v1.2.3-rc.1");
// - a top-level label of digits only: a codec or standard ("G.711", "H.264", "T.38", "Q.850");
// - up to three labels of one letter each, an abbreviation ("i.e", "e.g", "U.S.A");
// - a recommendation's number with a letter after it ("G.729a");
// - a QML enum name ("Text.PlainText", "Qt.Horizontal"): no top-level label is camel-cased.
// One pass over the run, then a few checks of its first and last label.
constexpr int MaxAbbreviationLetters = 3;
bool isHostName(QStringView run) {
    if (run.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    int labels = 0;
    bool letter = false;
    bool singleLetters = true;
    qsizetype labelStart = 0;
    QStringView first;
    QStringView top;
    for (qsizetype i = 0; i <= run.size(); ++i) {
        if (i < run.size() && run.at(i) != u'.') {
            const char16_t c = run.at(i).unicode();
            if (!isAsciiAlnum(c) && c != '-')
                return false;
            letter = letter || isAsciiLetter(c);
            continue;
        }
        const QStringView label = run.mid(labelStart, i - labelStart);
        if (label.isEmpty())
            return false;
        singleLetters = singleLetters && label.size() == 1 && isAsciiLetter(label.front().unicode());
        if (labels == 0)
            first = label;
        top = label;
        ++labels;
        labelStart = i + 1;
    }
    if (labels < 2 || !letter || (singleLetters && labels <= MaxAbbreviationLetters))
        return false;
    const auto allDigits = [](QStringView label) {
        return std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (allDigits(top))
        return false;
    static const LazyExpression version = compile(uR"re(\A[vV]?[0-9]+(?:\.[0-9]+)+(?:-[0-9A-Za-z.-]*)?\z)re"_s);
    static const LazyExpression recommendation = compile(uR"re(\A[A-Za-z](?:\.[0-9]+[A-Za-z]{0,2})+\z)re"_s);
    const QString whole = run.toString();
    if (version.get().match(whole).hasMatch() || recommendation.get().match(whole).hasMatch())
        return false;
    const bool camelTop = [&top] {
        for (qsizetype i = 1; i < top.size(); ++i)
            if (top.at(i - 1).isLower() && top.at(i).isUpper())
                return true;
        return false;
    }();
    const bool qtEnum = labels == 2 && first == u"Qt" && top.front().isUpper();
    return !(labels == 2 && top.front().isUpper() && camelTop) && !qtEnum;
}

// A file name at the end of a path is not a host.
bool isSourceFileName(QStringView name) {
    static const QStringList extensions = {u"qml"_s,  u"cpp"_s, u"hpp"_s, u"js"_s,  u"conf"_s,
                                           u"cfg"_s,  u"ini"_s, u"json"_s, u"log"_s, u"txt"_s,
                                           u"xml"_s,  u"yml"_s, u"yaml"_s, u"pem"_s, u"crt"_s,
                                           u"db"_s};
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = name.mid(dot + 1);
    for (const QString &known : extensions)
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Host names become "[endpoint]". A name starts where no letter, digit, "_", "." or "-"
// stands before it and must reach the end of that run of characters, so each run is looked
// at once and the scan stays linear however long the run (a pattern with nested repetition
// needs quadratic time on "a.a.a.…" and gives up on long ones). With keepPercentEscapes a
// run that starts on the two hex digits of a "%XX" escape is no name.
QString redactHostNames(const QString &text, bool keepPercentEscapes) {
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isHostRunChar(text.at(i).unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isHostRunChar(text.at(i).unicode()))
            ++i;
        // A final "." before a blank or the end is a full stop or the root of a fully
        // qualified name: it ends the host and stays.
        const bool fullStop = text.at(i - 1) == u'.' && (i == text.size() || text.at(i).isSpace());
        const qsizetype end = fullStop ? i - 1 : i;
        const QStringView run = QStringView(text).mid(start, end - start);
        if (keepPercentEscapes && isEscapeAt(text, start - 1))
            continue;
        if (!isHostName(run))
            continue;
        // A carriage return there is the file rules' reading of a written "\r", as in a path
        // "C:\app\readme.txt".
        if (start > 0 && (text.at(start - 1) == u'/' || text.at(start - 1) == u'\\' || text.at(start - 1) == u'\r')
            && isSourceFileName(run))
            continue;
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(u"[endpoint]"_s);
        copied = end;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape. The
// file rules need that, or "alice%40example.com" would lose its "%40" to the host-name pass
// and the user part would then escape the percent-run pass, which only sees valid escapes.
QString redactEndpoints(QString text, bool keepPercentEscapes) {
    static const QString escapeGuard = uR"re((?!(?<=%)[0-9A-Fa-f]{2}))re"_s;
    static const QString ipv6Body = uR"re((?:[0-9a-f]{0,4}:){2,}[0-9a-f:.]*(?:%[a-z0-9_.-]+)?)re"_s;
    // A letter after the address does not make it a word: "10.0.0.1token" still names a host;
    // nor does a full stop ending a sentence ("from 10.0.0.1. Retrying").
    static const QString ipv4Body = uR"re((?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9]|\.\S))re"_s;
    static const LazyExpression ipv6 = compile(uR"re((?<![\w:]))re"_s + ipv6Body, CI);
    static const LazyExpression ipv4 = compile(uR"re((?<![\w.]))re"_s + ipv4Body);
    static const LazyExpression ipv6Guarded = compile(uR"re((?<![\w:]))re"_s + escapeGuard + ipv6Body, CI);
    static const LazyExpression ipv4Guarded = compile(uR"re((?<![\w.]))re"_s + escapeGuard + ipv4Body);

    Probe probe(text);
    const auto addressPasses = [&] {
        if (probe.colons() >= 2) {
            runPass(text, probe, keepPercentEscapes ? ipv6Guarded : ipv6, [](const QRegularExpressionMatch &m) {
                const QString found = m.captured();
                if (found.contains(u"::"_s) || found.count(u':') >= 7)
                    return u"[endpoint]"_s;
                return found; // clock times such as 12:30:45
            });
        }
        if (probe.has('.') && probe.asciiDigits() >= 4)
            runPass(text, probe, keepPercentEscapes ? ipv4Guarded : ipv4,
                    [](const QRegularExpressionMatch &) { return u"[endpoint]"_s; });
    };
    addressPasses();
    if (probe.has('.') || probe.word("localhost")) {
        QString named = redactHostNames(text, keepPercentEscapes);
        // An address glued to a host name ("pbx.example::1") stood after a word until the name
        // went; looked at again now, as a second pass would.
        if (named.constData() != text.constData()) {
            text = std::move(named);
            probe.reset(text);
            addressPasses();
        }
    }
    return text;
}

// The separators of a phone number's groups in the file rules: a dot, blanks of any width and
// dashes ("+33\u00a06\u00a012..." is as much a number as "+33 6 12...").
const QString PhoneSeparator = uR"re([.\p{Zs}\p{Pd}])re"_s;
const QString PhoneBlank = uR"re(\p{Zs})re"_s;

const QString &phoneShape() {
    static const QString shape = [] {
        QString text = uR"re((?:[*#]\d{1,3}[*#]?)?(?:(?:\+?1[ .-]?)?(?:\(\d{3}\)[ ]?|\d{3}[ .-])\d{3}[ .-]\d{4}|\+\d{1,3}[ ](?:\(0\))?\d(?:[ .-]\d{2}){4}|\+\d{1,3}[ .-]\(\d{2,4}\)[ .-](?:\d{3}[ .-]\d{2}[ .-]\d{2}|\d{3,4}[ .-]\d{4})|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3,4}[ .-]\d{3,4}|\+\d{1,3}[ ]\d{2,4}[ ]\d{4,8}|(?:0\d{1,4}|\(0\d{1,4}\))(?:[ .-]\d{3,4}[ .-]\d{3,4}|[ .-]\d{6,8}|(?:[ .-]\d{2}){3,4})|\+?\d{7,}))re"_s;
        text.replace(u"[ .-]"_s, PhoneSeparator);
        text.replace(u"[ ]"_s, PhoneBlank);
        return text;
    }();
    return shape;
}

// Blanks of any width between a key, its separator and its value ("password\u00a0=\u00a0x").
const QString Blank = uR"re([\t\p{Zs}])re"_s;
// What follows a key's separator: blanks, and the value may start on the next line
// ("password:\nhunter2").
const QString AfterSeparator = Blank + uR"re(*(?:\r?\n)re"_s + Blank + uR"re(*)?)re"_s;
// In any letter case also inside an expression that is not case-insensitive as a whole.
const QString CredentialKeys = uR"re((?i:password|passwd|secret|token|api[_-]?key|credential|ha1))re"_s;
const QString DigestKeys = uR"re((?i:response|cnonce|nonce|opaque))re"_s;
// A simple value after a key: quoted in either quote, a marker a pass wrote, or a word. What is
// glued to a closing quote goes with the value: left behind, a second pass would read it as
// part of the "[redacted]" the first one wrote and take it then. A bracketed value takes the
// rest of the entry (its brackets are matched only where a key's value is read directly).
// What is glued to a closing quote, up to a credential key with its separator: that key's own
// value is read on its own ("x\" password\":\"y\"").
const QString QuoteTail = u"(?:(?!"_s + CredentialKeys + u"['\\\"]?"_s + Blank + uR"re(*[:=])[^\s,;}\"])*)re"_s;
const QString SimpleValue = uR"re((?:\"(?:\\.|[^\"\\])*\")re"_s + QuoteTail + uR"re(|'(?:\\.|[^'\\])*')re"_s + QuoteTail
    + uR"re(|\[redacted\]|[\[{][\s\S]*|[^\s,;}\"]+))re"_s;

// Put in front of a value: the value is not itself a credential key with its ":" or "=" and a
// value after it ("nonce= password: x", or a quoted JSON key: secret: "password":"x"). Such a
// word is the start of the next key, which its own rule then redacts; taken as this rule's
// value, it would leave the secret after it readable. Only a key standing alone (or after a
// ".", "_" or "-") counts: a value that merely ends in a key word ("Xsecret=", key material
// ending in "token=") is redacted as a value, and so is a key with nothing after it, since no
// rule would redact what follows. A key glued to a quoted or bracketed value ("password=[...")
// is a key too: the value's quote or bracket would end this rule's value and leave the rest.
const QString &notACredentialKey() {
    static const QString ahead = u"(?!(?:[^\\s,;}\\\"=:]*[._-])?"_s + CredentialKeys + Blank + uR"re(*[:=](?![^\s\p{Zs},;}\"'\[{]))re"_s
        + AfterSeparator + uR"re((?=[^\s,;}]))(?![\"'](?:[^\s\"']*[._-])?)re"_s + CredentialKeys + uR"re([\"'])re"_s + Blank
        + u"*[:=]"_s + AfterSeparator + uR"re((?=[^\s,;}])))re"_s;
    return ahead;
}

// A value that ends in a credential key with its separator and a value of its own
// ("mypassword: mypassword: x", "password=mytoken= x"): the key word may be key material's
// tail or the next key, and either way what follows it is a secret. Taken as one value, the
// two go together; a key may be quoted ("x'password': \"password\":\"y\""). Each key is taken at its first end and never given back (atomic groups), so
// a run of many glued keys cannot make the match try every way of splitting it.
const QString &gluedKeysWithValue() {
    static const QString value = uR"re((?>(?>[^\s,;}\"]*?['\"]?)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]"_s
        + AfterSeparator + u")+)"_s + SimpleValue;
    return value;
}

// The same for a value of a digest parameter, which may also end in another digest keyword
// ("cnonce=x-opaque = y", "nonce=mypassword=\"y\"").
const QString &gluedDigestKeysWithValue() {
    static const QString value = uR"re((?>(?>[^\s,;\"]*?['\"]?(?:)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]|"_s
        + DigestKeys + Blank + u"*=)"_s + AfterSeparator + u")+)"_s + SimpleValue;
    return value;
}

// A call id that ends in a credential key with a value after it is no call id: the key's own
// rule redacts that value ("Call-ID: mypassword: x").
const QString &notAGluedCredentialKey() {
    static const QString ahead = uR"re((?![^\s,;}\"<>]*?)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]"_s
        + AfterSeparator + uR"re((?=[^\s,;}])))re"_s;
    return ahead;
}

// The Basic or Bearer scheme with its credential, as a value: the word alone is no value, the
// credential after it would stay ("token: Bearer x").
const QString SchemeWithValue =
    u"(?i:bearer|basic)"_s + Blank + uR"re(+(?:\[redacted\]|[^\s,;\"'{}\[\]]+))re"_s;

// The same for a digest parameter and for the Basic and Bearer schemes: a value that repeats
// the keyword with a value of its own ("response=(response = x", "basic basic x") leaves it to
// the keyword's next match, and so does another digest parameter glued to its value ("nonce=
// response=(response = x"). A "[redacted]" after the repeated keyword counts as its value, so
// a second pass finds the shape the first one wrote.
const QString &notARepeatedDigestKey() {
    static const QString ahead = uR"re((?![(\[{<'\"]*)re"_s + DigestKeys + Blank + u"*="_s + Blank + uR"re(*(?=[^\s,;])))re"_s;
    return ahead;
}

// A Basic or Bearer glued into another scheme's value ("Basic i:Basic x"), with its own value:
// the two go together. Atomic groups as for glued keys.
const QString &gluedSchemesWithValue() {
    static const QString value = uR"re((?>(?>[^\s,;\"'{}\[\]]*?(?i:bearer|basic)(?:)re"_s + Blank + u"*[:=]"_s + Blank
        + u"*|"_s + Blank + uR"re(+))+))re"_s + notACredentialKey() + u"(?:"_s + gluedDigestKeysWithValue()
        + uR"re(|\[redacted\]|[^\s,;\"'{}\[\]]+))re"_s;
    return value;
}

const QString &notARepeatedScheme() {
    static const QString ahead =
        u"(?!(?i:bearer|basic)(?:"_s + Blank + u"*[:=]"_s + Blank + u"*|"_s + Blank + uR"re(+)(?:\[redacted\]|[^\s,;\"'{}\[\]])))re"_s;
    return ahead;
}

// A value in brackets, a JSON array or object: up to the matching bracket (quoted strings may
// hold brackets), with whatever is glued to it; one that does not close takes the rest of the
// entry, since where its secret ends is unknown. Atomic groups keep a failed match linear.
const QString &bracketedValue() {
    static const QString value =
        uR"re((?<bracketed>\[(?>\"(?:\\.|[^\"\\])*\"|[^\[\]{}\"]++|(?&bracketed))*+\])re"
        uR"re(|\{(?>\"(?:\\.|[^\"\\])*\"|[^\[\]{}\"]++|(?&bracketed))*+\})[^\s,;}\"]*|[\[{][\s\S]*)re"_s;
    return value;
}

// Ranges of numbers that are timestamps, protocol counters or SDP fields and must not be
// masked as phone numbers. In pattern order, then match order; not sorted or merged.
SpanList diagnosticSpans(const QString &text) {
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
    SpanList spans;
    for (const LazyExpression &re : patterns) {
        for (QRegularExpressionMatchIterator it = re.get().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int group = m.capturedStart(1) >= 0 ? 1 : 0;
            spans.append({m.capturedStart(group), m.capturedEnd(group)});
        }
    }
    return spans;
}

// Where the user of each SDP origin line ("o=<user> <sess-id> <sess-version> ...") stands.
SpanList originUserSpans(const QString &text) {
    static const LazyExpression origin = compile(uR"re((?<![\w])o=([^\s]+)[ \t]+\d+[ \t]+\d+)re"_s);
    SpanList spans;
    for (QRegularExpressionMatchIterator it = origin.get().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        spans.append({m.capturedStart(1), m.capturedEnd(1)});
    }
    return spans;
}

// A credential key and its separator, as the credential rule finds them.
const QString CredentialKeyWithSeparator = CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]"_s;

// A digest parameter's name with its "=": a call id ends before one, whose own rule then
// redacts its value ("Call-ID cnonce=(cnonce = x").
const QString DigestParameterKey = uR"re((?<![\w]))re"_s + DigestKeys + Blank + u"*="_s;

// A call-id token already written is the whole value: what is glued to it (an escaped "\r"
// and the next header, on a second pass) is no part of the identifier. So is a "[redacted]"
// standing alone, what a percent run holding the identifier became: hashed on a second pass,
// it would turn into a token. Put first among a call id's value alternatives.
const QString CallIdTokenValue = uR"re(\[callid-[0-9a-f]{8}\]|\[redacted\](?![^\s,;}"<>])|)re"_s;

QString redactFileRules(const QString &input) {
    static const LazyExpression callIdHeader =
        compile(uR"re(\b(call-?id|call_id)([ \t]*[:=][ \t]*|[ \t]+)(<[^\s>]*>|)re"_s + CallIdTokenValue + notACredentialKey()
                    + notAGluedCredentialKey() + notARepeatedScheme() + uR"re((?:(?!)re"_s + DigestParameterKey + uR"re()[^\s,;}"<>])+))re"_s,
                CI);
    static const LazyExpression replacesId =
        compile(uR"re(\b(replaces)([ \t]*[:=][ \t]*)()re"_s + CallIdTokenValue + notACredentialKey() + notAGluedCredentialKey() + notARepeatedScheme() + uR"re((?:(?!%3b|)re"_s + DigestParameterKey + uR"re()[^\s;,&"<>])+))re"_s, CI);
    static const LazyExpression callIdCompact =
        compile(uR"re((?:^|(?<=\s))i:([ \t]*)(<[^\s>]+>|)re"_s + CallIdTokenValue + notACredentialKey() + notAGluedCredentialKey() + notARepeatedScheme()
                    + uR"re((?:(?!)re"_s + DigestParameterKey + uR"re()[^\s,;}"<>]){4,}))re"_s, ML);
    // A "[redacted]" already in the text is no value of its own: what follows it is redacted
    // as any other value. Redacting the output again still changes nothing, because a quoted
    // value keeps its quotes and a value ended by "}" keeps the "}" (group 2), so the second
    // run finds the same shape it replaced the first time. A quoted value holds no digest
    // parameter or credential key: a quote closing on that key's own quote
    // ('Authorization:"7 cnonce = "x"') would take the key and leave its value outside; the
    // value then runs to the "}" or the end of the line instead.
    // The rest of the line stops before a credential key with its separator at the end of the
    // line: that key's value stands on the next line ("Authorization: x password:\ny"), where
    // its own rule finds it.
    static const LazyExpression authHeader =
        compile(uR"re(\b((?:proxy-)?authorization)['\"]?)re"_s + Blank + u"*[:=]"_s + Blank + u"*(?:"_s + notACredentialKey()
                    + uR"re((\")(?:\\.|(?!)re"_s + DigestParameterKey + u"|"_s + CredentialKeyWithSeparator
                    + uR"re()[^\"\\])*\"|[^\n\r}]*(\})|(?:(?!)re"_s + CredentialKeyWithSeparator
                    + uR"re([ \t]*\r?\n)[^\n\r])*(?:\r?\n[ \t]+[^\n\r]*)*))re"_s,
                CI | ML);
    // A quoted value holds no other digest parameter or credential key: a quote left open before one
    // ('response="66 cnonce = "x"') would otherwise close on that parameter's own quote and leave
    // its value outside. Such an open quote takes its word only. What is glued to a closing
    // quote goes with the value, as for the credential values below.
    static const LazyExpression digestParam =
        compile(u"\\b("_s + DigestKeys + u")"_s + Blank + u"*="_s + Blank + u"*"_s + notACredentialKey() + notARepeatedDigestKey()
                    + u"(?:"_s + gluedDigestKeysWithValue() + uR"re(|"(?:\\.|(?!)re"_s + DigestParameterKey + u"|"_s
                    + CredentialKeyWithSeparator + uR"re()[^"\\])*"(?:(?!)re"_s + DigestParameterKey + u"|"_s
                    + CredentialKeyWithSeparator + uR"re()[^\s,;"])*|"?[^\s,;"]+))re"_s,
                CI);
    // Nor does a digest uri hold a credential key: that key's own rule redacts its value.
    static const LazyExpression digestUri = compile(
        uR"re(\b(uri)[ \t]*=[ \t]*"(?:sips?|tel):(?:(?!)re"_s + CredentialKeyWithSeparator + uR"re()[^"])*")re"_s, CI);
    // What is glued to a quoted user name's closing quote goes with it, as for the values below;
    // like a display name, a user name ends with its line.
    static const LazyExpression digestUsername =
        compile(uR"re(\b(username)([ \t]*=[ \t]*)()re"_s + notACredentialKey() + uR"re((?:"(?:\\[^\r\n]|[^"\\\r\n])*")re"_s + QuoteTail + uR"re(|[^\s,;}"]+)))re"_s, CI);
    // A quoted value holds no other key with its separator: a quote left open before one
    // ('password":"p@ss token="x"') would otherwise close on that key's own quote and leave its
    // value outside. Such an open quote takes its word only.
    // The key may end a longer word ("mypassword", "access_token"): whatever stands in front
    // of it, its value is a credential. A bare word that is itself such a key with its ":" or
    // "=" ("password: password: x") is no value: the rule then starts again at that key.
    static const LazyExpression credentialValue = compile(
        u"("_s + CredentialKeys + u")(['\\\"]?"_s + Blank + u"*[:=]"_s + AfterSeparator + u")("_s + notACredentialKey() + u"(?:"_s
            + SchemeWithValue
            + uR"re(|\"(?:\\.|(?!)re"_s + CredentialKeyWithSeparator + uR"re()[^\"\\])*\")re"_s + QuoteTail
            + uR"re(|'(?:\\.|[^'\\])*')re"_s + QuoteTail + u"|"_s + bracketedValue() + u"|"_s + gluedKeysWithValue()
            + uR"re(|\"?[^\s,;}\"]+)))re"_s,
        CI);
    // The scheme may be followed by blanks or by a ":" or "=" ("Bearer: x"); a value never starts
    // with a separator, or a second pass would read "Bearer :[redacted]" as the scheme, a blank
    // and the value ":". Running first, it takes a digest parameter or key glued into its value
    // together with that one's value ("Bearer response=(response = x").
    static const LazyExpression bearerBasic =
        compile(u"\\b(bearer|basic)("_s + Blank + u"*[:=]"_s + Blank + u"*|"_s + Blank + u"+)"_s + notACredentialKey()
                    + notARepeatedScheme() + u"(?:"_s + gluedDigestKeysWithValue() + u"|"_s + gluedSchemesWithValue()
                    + uR"re(|(?![:=])[^\s,;\"'{}\[\]]+))re"_s, CI);
    static const LazyExpression mediaKey =
        compile(u"\\b(inline|ice-pwd)"_s + Blank + u"*:"_s + Blank + u"*"_s + notACredentialKey() + uR"re([^\s\",;]+)re"_s, CI);
    // A display name ends with its line: a quote left open would otherwise run into the next
    // header and mask the digits of what stands there (a call-id token among them).
    static const LazyExpression displayName =
        compile(uR"re(\b(from|to|contact|remote-party-id|p-asserted-identity|p-preferred-identity|diversion|referred-by)([ \t]*:[ \t]*)("(?:\\[^\r\n]|[^"\\\r\n])*\p{Nd}(?:\\[^\r\n]|[^"\\\r\n])*"|[^"<>\r\n,;:]*\p{Nd}[^"<>\r\n,;:]*?(?=[ \t]*<)))re"_s, CI);
    // Every quoted name before an address is taken whole, also one without a digit, which stays:
    // its closing quote is never read as the opening quote of another name (a "[redacted]"
    // written by the first pass would otherwise lend its quote to what follows it).
    static const LazyExpression quotedAddrDisplayName =
        compile(uR"re("((?:\\[^\r\n]|[^"\\\r\n])*)"(?=[ \t]*<[ \t]*(?:sips?|tel):))re"_s, CI);
    static const LazyExpression userinfo = compile(uR"re(\b((?:sips?|tel):)([^\s<>@\"]+)@)re"_s, CI);
    static const LazyExpression telNumber = compile(uR"re(\btel:([^\s<>\"]+))re"_s, CI);
    static const LazyExpression origin = compile(uR"re((?<![\w])(o=)([^\s]+)(?=[ \t]+\d+[ \t]+\d+))re"_s);
    static const LazyExpression phoneField = compile(
        uR"re(\b(?:phone(?:[_-]?number)?|number|caller|callee|dial|dialed)(['"]?)re"_s + Blank + u"*[:=]"_s + Blank
            + uR"re(*["']?)()re"_s
            + phoneShape() + uR"re()(?![\w*]|\.\d))re"_s,
        CI);
    static const LazyExpression freeNumber =
        compile(uR"re((?<![\w.:])()re"_s + phoneShape() + uR"re()(?![\w*]|\.\d))re"_s);

    QString text = input;
    Probe probe(text);

    // The Basic and Bearer credentials go first: a rule that takes the scheme's word as its own
    // value ("token: Bearer x", "Call-ID: Bearer x", "username=bob1&Bearer x") would leave the
    // credential after it.
    if (probe.anyWord("bearer", "basic"))
        runPass(text, probe, bearerBasic, [](const QRegularExpressionMatch &m) {
            const QString separator = m.captured(2);
            const bool keyed = separator.contains(u':') || separator.contains(u'=');
            return m.captured(1) + (keyed ? separator : u" "_s) + u"[redacted]"_s;
        });
    if (probe.word("call"))
        runPass(text, probe, callIdHeader, [](const QRegularExpressionMatch &m) {
            return m.captured(1) + m.captured(2) + callIdToken(m.captured(3));
        });
    if (probe.word("replaces"))
        runPass(text, probe, replacesId, [](const QRegularExpressionMatch &m) {
            return m.captured(1) + m.captured(2) + callIdToken(QUrl::fromPercentEncoding(m.captured(3).toUtf8()));
        });
    if (probe.word("i:"))
        runPass(text, probe, callIdCompact, [](const QRegularExpressionMatch &m) {
            return u"i:"_s + m.captured(1) + callIdToken(m.captured(2));
        });
    if (probe.word("authorization"))
        runPass(text, probe, authHeader, [](const QRegularExpressionMatch &m) {
            if (m.capturedLength(2) > 0)
                return m.captured(1) + u": \"[redacted]\""_s;
            return m.captured(1) + u": [redacted]"_s + m.captured(3);
        });
    if (probe.anyWord("nonce", "response", "opaque") && probe.has('='))
        runPass(text, probe, digestParam,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u"=[redacted]"_s; });
    if (probe.word("uri") && probe.has('"'))
        runPass(text, probe, digestUri,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u"=\"[redacted]\""_s; });
    // Credentials go before the user names: masking the digits of a quoted name that holds a
    // key ("username=\"85 ha1=...\"") would turn "ha1" into "ha*", which no rule then knows.
    // A key that ends the user of an SDP origin line ("o=10.0.0.1token= 0 1 IN ...") has no
    // value: what follows is the session id, and the origin rule below still has to see the line.
    if (probe.anyWord("passw", "secret", "token", "api", "credential", "ha1")) {
        std::optional<SpanList> originUsers;
        const QString &before = text;
        runPass(text, probe, credentialValue, [&](const QRegularExpressionMatch &m) {
            if (!originUsers)
                originUsers = originUserSpans(before);
            for (const Span &user : *originUsers)
                if (m.capturedStart() >= user.first && m.capturedStart() < user.second && m.capturedStart(3) >= user.second)
                    return m.captured();
            return m.captured(1) + m.captured(2) + u"[redacted]"_s;
        });
    }
    if (probe.word("username"))
        runPass(text, probe, digestUsername, [](const QRegularExpressionMatch &m) {
            const QString value = m.captured(3);
            if (digitCount(value) == 0 || isAlreadyMasked(value))
                return m.captured();
            return m.captured(1) + m.captured(2) + maskNameWithDigits(value);
        });
    if (probe.anyWord("inline", "ice-pwd"))
        runPass(text, probe, mediaKey,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u":[redacted]"_s; });
    if (probe.maybeDigit() && probe.colons() > 0)
        runPass(text, probe, displayName, [](const QRegularExpressionMatch &m) {
            const QString name = m.captured(3);
            if (isAlreadyMasked(name))
                return m.captured();
            // A quoted name keeps its quotes, as before an address: without them a second pass
            // would read "[redacted]" and what follows up to a "<" as an unquoted name.
            if (name.startsWith(u'"') && digitCount(name) < 7)
                return m.captured(1) + m.captured(2) + u"\"[redacted]\""_s;
            return m.captured(1) + m.captured(2) + maskNameWithDigits(name);
        });
    if (probe.maybeDigit() && probe.has('"') && probe.has('<'))
        runPass(text, probe, quotedAddrDisplayName, [](const QRegularExpressionMatch &m) {
            const QString name = m.captured(1);
            if (digitCount(name) == 0 || isAlreadyMasked(name))
                return m.captured();
            return u"\""_s + maskNameWithDigits(name) + u"\""_s;
        });
    if (probe.has('@') && probe.colons() > 0)
        runPass(text, probe, userinfo, [](const QRegularExpressionMatch &m) {
            return m.captured(1) + maskIdentity(m.captured(2)) + u"@"_s;
        });
    if (probe.word("tel:"))
        runPass(text, probe, telNumber, [](const QRegularExpressionMatch &m) {
            // With an "@" the user part was masked above and the rest is a host for the
            // endpoint pass; masking its digits here would leave part of an address behind.
            if (m.captured(1).contains(u'@'))
                return m.captured();
            return u"tel:"_s + maskIdentity(m.captured(1));
        });
    if (probe.word("o=") && probe.asciiDigits() >= 2)
        runPass(text, probe, origin, [](const QRegularExpressionMatch &m) {
            static const LazyExpression leadingIpv4 = compile(uR"re(\A(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9.]))re"_s);
            QString user = m.captured(2);
            // An address at the start of the user is left whole for the endpoint pass.
            const QRegularExpressionMatch address = leadingIpv4.get().match(user);
            if (address.hasMatch() && isIpv4(address.captured()))
                return m.captured(1) + address.captured() + maskKeepLastFour(user.mid(address.capturedEnd()));
            return m.captured(1) + ((user.isEmpty() || !user.contains(u':')) ? maskKeepLastFour(user) : u"[user]"_s);
        });
    // Every phone shape holds at least seven digits.
    if (probe.asciiDigits() >= 7 && (probe.has(':') || probe.has('=')))
        runPass(text, probe, phoneField, [](const QRegularExpressionMatch &m) {
            const QString all = m.captured();
            const qsizetype numberAt = m.capturedStart(2) - m.capturedStart();
            return all.left(numberAt) + maskKeepLastFour(m.captured(2)) + all.mid(numberAt + m.capturedLength(2));
        });
    if (probe.asciiDigits() >= 7) {
        // The protected spans are found only when a number would really be masked; they are
        // always taken from the text as it stands before this pass.
        std::optional<SpanList> spans;
        const QString &before = text;
        runPass(text, probe, freeNumber, [&](const QRegularExpressionMatch &m) {
            const QString g = m.captured(1);
            const int digits = digitCount(g);
            const bool localShaped = (g.startsWith(u'0') || g.startsWith(u"(0"_s)) && std::any_of(g.cbegin(), g.cend(), [](QChar c) {
                return c == u'.' || c.category() == QChar::Separator_Space || c.category() == QChar::Punctuation_Dash;
            });
            int threshold = 10;
            if (g.startsWith(u'+') || g.startsWith(u'*') || g.startsWith(u'#'))
                threshold = 7;
            else if (localShaped)
                threshold = 8;
            if (digits < threshold || isIpv4(g) || (localShaped && digits > 15))
                return m.captured();
            if (!spans)
                spans = diagnosticSpans(before);
            const qint64 start = m.capturedStart();
            const qint64 end = m.capturedEnd();
            for (const Span &span : *spans)
                if (start >= span.first && end <= span.second)
                    return m.captured();
            return maskDigits(g, 4);
        });
    }
    return text;
}

// A run of digits as the console sees it: a "+" (also with blanks after it), digits, and
// between them whatever display masking reads as the separators of one number: blanks of any
// width, brackets, dashes and punctuation ("+1 (555) 010-4477", "06:12:34:56:78" and
// "030/123/456" are one run each); a single digit is a run too.
const QString &consoleNumberRun() {
    static const QString run = [] {
        const QString joins = u"[\\p{Nd}"_s + NumberSeparators::separatorClass() + u"]"_s;
        const QString sign = uR"re(\+[\t\p{Zs}]*)re"_s;
        return u"(?:"_s + sign + u")?\\p{Nd}"_s + joins + u"*\\p{Nd}|"_s + sign + u"\\p{Nd}|\\p{Nd}"_s;
    }();
    return run;
}

// The shapes of the console that carry no phone number, each standing alone: nothing of a
// word, no digit, "." or "+" in front (a version's "v" apart) and no letter behind. A clock
// time or duration ("12:30:45", "0:05.250"); a calendar date with an optional time and zone
// ("2026-12-18 10:00:00Z"); a version or a decimal count with an optional pre-release and build
// tag ("6.4.2", "v2.14.1", "0.35", "6.3.0-ci.6215+z9i8v84ez"). A version's first number has no
// leading zero ("06.12.34" is a number written with dots). Digits inside a word
// ("Zq7KxWvMpQrT", "agent4915112345678") are no such shape: a token's or a secret's part.
const QString ConsoleReadableShape = uR"re((?:(?<![\p{L}\p{M}\p{N}_.+])|(?<=(?<![\p{L}\p{M}\p{N}_])[vV]))(?:)re"
    uR"re([0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?:[.,][0-9]{1,9})?(?![0-9:\p{L}\p{M}_])|)re"
    uR"re((?:19|20)[0-9]{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12][0-9]|3[01]))re"
    uR"re((?:[T ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]{1,9})?)?(?:Z|[+-][0-9]{2}:?[0-9]{2})?)?(?![0-9:\p{L}\p{M}_-])|)re"
    uR"re((?:0|[1-9][0-9]{0,3})(?:\.[0-9]{1,4}){1,3})re"
    uR"re((?:[-+~][0-9A-Za-z]+(?:[.+~-][0-9A-Za-z]+)*)?(?!\.?[0-9])(?![\p{L}\p{M}_]))re"
    uR"re())re"_s;

// A line and column after a source file's name ("Main.qml:123:45: Unable to assign"): joined
// by the ":" they would be one run as long as a PIN. A line number of seven or more digits is
// masked as any other run.
const QString ConsoleSourcePosition =
    uR"re((?<=\.qml:|\.js:|\.cpp:|\.hpp:|\.h:)[0-9]{1,6}(?::[0-9]{1,4})?(?![0-9\p{L}\p{M}_]|:[0-9]))re"_s;

// The name of a crypto suite or hash algorithm holding "SHA1" ("AES_CM_128_HMAC_SHA1_80",
// "hmac-sha1"): no credential and no number, though it ends in "ha1" and holds digits. Only the
// known parts of suite names are taken, so "password_sha1" is no such name.
const QString SuiteName =
    uR"re((?<![A-Za-z0-9_-])(?:(?:aes|cm|f8|gcm|ctr|cbc|hmac|tls|srtp|aead|ecdhe|dhe|rsa|ecdsa|with|null|3des|ede|des|[0-9]+)[_-])*sha-?1(?:[_-](?:[0-9]+|hmac))*(?![A-Za-z0-9_-]))re"_s;

// A control character's escape, which the decoding leaves in place ("%0D%0A"): its digits
// are the escape's, not a number's.
const QString ConsoleControlEscape = uR"re(%(?:[01][0-9A-Fa-f]|7[Ff]))re"_s;
// Any other escape still there after decoding was encoded twice ("%2566" is "%66" once
// decoded): it is masked whole, digits and hex letters, as decoding it once more (a reader,
// or a second pass) would show what it stands for.
const QString ConsoleEncodedEscape = uR"re(%[0-9A-Fa-f]{2})re"_s;

// How many digits a readable version may hold before its tag, and in any run of its tag: more
// is as long as a phone number and is masked like one.
constexpr int MaxVersionDigits = 6;
// A plain run of up to three digits (a count, a status code, a small duration) names nobody; a
// longer one, or one with a "+", may be a phone number, a PIN or the part of one.
constexpr int MaxReadableRunDigits = 3;

bool isReadableVersion(const QString &version) {
    static const LazyExpression digitRun = compile(uR"re([0-9]+)re"_s);
    const qsizetype tagAt = [&version] {
        for (qsizetype i = 0; i < version.size(); ++i)
            if (version.at(i) == u'-' || version.at(i) == u'+' || version.at(i) == u'~')
                return i;
        return version.size();
    }();
    if (digitCount(version.left(tagAt)) > MaxVersionDigits)
        return false;
    for (QRegularExpressionMatchIterator it = digitRun.get().globalMatch(version, tagAt); it.hasNext();)
        if (it.next().capturedLength() > MaxVersionDigits)
            return false;
    return true;
}

// Whether the character is part of a word a digit run could belong to.
bool isWordCharacter(QChar c) {
    return c.isLetter() || c.isMark() || c == u'_';
}

// A user name with a digit or two at its end ("agent1", "Bob12"): at least three ASCII letters,
// all in lower case after an optional capital, then the digits, standing alone. Such a name is
// no phone number; digits inside a word or after mixed case ("Zq7KxW", "ab12") still are a
// token's or a secret's.
bool endsUserName(const QString &text, qsizetype start, qsizetype end) {
    if (end - start > 2 || (end < text.size() && (isWordCharacter(text.at(end)) || text.at(end).isDigit())))
        return false;
    for (qsizetype i = start; i < end; ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    qsizetype letters = start;
    while (letters > 0 && isAsciiLetter(text.at(letters - 1).unicode()))
        --letters;
    if (start - letters < 3 || (letters > 0 && (isWordCharacter(text.at(letters - 1)) || text.at(letters - 1).isDigit())))
        return false;
    for (qsizetype i = letters + 1; i < start; ++i)
        if (text.at(i).isUpper())
            return false;
    return true;
}

// Console number masking: every digit run becomes "[number]" unless it is one of the readable
// shapes above or a plain run of at most three digits standing alone ("12 items", "(3)"); the
// digits of a word are masked however few they are. What an expression could not look at is
// masked.
// mayNameSuite: the text may hold a suite name, whose digits stay (only then is the longer
// expression used).
QString redactConsoleNumbers(const QString &text, bool mayNameSuite) {
    static const QString escapes = u"(?<escape>"_s + ConsoleControlEscape + u")|(?<encoded>"_s + ConsoleEncodedEscape
                                   + u")|(?<position>"_s + ConsoleSourcePosition + u")|"_s;
    static const LazyExpression readableOrNumberPlain =
        compile(escapes + u"(?<readable>"_s + ConsoleReadableShape + u")|"_s + consoleNumberRun());
    static const LazyExpression readableOrNumberWithSuites = compile(
        escapes + u"(?i:(?<suite>"_s + SuiteName + u"))|(?<readable>"_s + ConsoleReadableShape + u")|"_s + consoleNumberRun());
    const LazyExpression &readableOrNumber = mayNameSuite ? readableOrNumberWithSuites : readableOrNumberPlain;
    static const LazyExpression numberRun = compile(consoleNumberRun());
    const auto maskRuns = [](const QString &part) {
        return mapMatches(part, numberRun, [](const QRegularExpressionMatch &) { return u"[number]"_s; });
    };
    const auto standsAlone = [&text](qsizetype start, qsizetype end) {
        return (start == 0 || !isWordCharacter(text.at(start - 1))) &&
               (end == text.size() || !isWordCharacter(text.at(end)));
    };
    return mapMatches(text, readableOrNumber, [&](const QRegularExpressionMatch &m) {
        const QString run = m.captured();
        if (m.capturedStart(u"escape") >= 0 || m.capturedStart(u"suite") >= 0 || m.capturedStart(u"position") >= 0)
            return run;
        if (m.capturedStart(u"encoded") >= 0)
            return u"%[number]"_s;
        if (m.capturedStart(u"readable") >= 0) {
            const bool version = run.contains(u'.') && !run.contains(u':');
            return !version || isReadableVersion(run) ? run : maskRuns(run);
        }
        const bool readable = !run.startsWith(u'+') && digitCount(run) <= MaxReadableRunDigits &&
                              (standsAlone(m.capturedStart(), m.capturedEnd()) ||
                               endsUserName(text, m.capturedStart(), m.capturedEnd()));
        return readable ? run : u"[number]"_s;
    });
}

QString redactConsoleOnce(const QString &text) {
    // Besides the credential words, any mention of a token, an API key, a digest HA1, an SRTP
    // inline key or an ICE password drops the line: the console shows no secret value.
    static const LazyExpression credentials = compile(
        uR"re(authorization|password|passwd|secret|credential|bearer|access[_-]?token|refresh[_-]?token|token|api[_-]?key|ha1|(?:inline|ice-pwd)[ \t]*:)re"_s,
        CI);
    // Basic credentials and digest values carry no credential word: "Basic" with a base64 value
    // (a digit, "+", "/", "=" or a change of letter case in it, so "basic mode" stays), also after
    // a repeated "basic", and the client's digest response or cnonce with its value (the
    // server's nonce is no secret of the user's: its line is kept, its digits masked).
    static const LazyExpression basicCredentials = compile(
        uR"re(\b[Bb][Aa][Ss][Ii][Cc](?:[ \t]+[Bb][Aa][Ss][Ii][Cc])*[ \t]+[A-Za-z0-9+/]*(?:[0-9+/]|[a-z][A-Z]|[A-Z]{2})[A-Za-z0-9+/]*=*(?![\w+/=]))re"_s);
    static const LazyExpression digestValue =
        compile(uR"re(\b(?:response|cnonce)[ \t]*=[ \t]*\"?[^\s\",;]{4,})re"_s, CI);
    static const LazyExpression identity = compile(uR"re((?:sips?|tel):[^\s<>\"]+)re"_s, CI);

    // Escapes are decoded before any rule looks at the text, so an encoded "@" hides nothing.
    // Only well-formed escapes: a lone "%" ("50% off") must not eat the characters after it.
    const QString decoded =
        (text.contains(u'%') || !text.isValidUtf16()) ? strictPercentDecoded(text) : text;
    // Credentials are looked for before the endpoint pass: "cfg.password=x" would otherwise
    // lose its key to "[endpoint]" and keep its value.
    // A suite name ends in "ha1" but is no digest HA1: such names are set aside before the
    // credential words are looked for again.
    static const LazyExpression suiteName = compile(SuiteName, CI);
    const auto namesCredential = [&](const QString &line) {
        if (!mentions(credentials, line))
            return false;
        QString withoutSuites = line;
        withoutSuites.replace(suiteName.get(), u" "_s);
        return mentions(credentials, withoutSuites);
    };
    const auto sensitive = [&](const QString &line) {
        const Probe lineProbe(line);
        return namesCredential(line) || (lineProbe.word("basic") && mentions(basicCredentials, line))
            || (lineProbe.anyWord("response", "cnonce") && lineProbe.has('=') && mentions(digestValue, line));
    };
    if (sensitive(decoded))
        return u"[sensitive log omitted]"_s;
    QString e = redactEndpoints(decoded);
    Probe probe(e);
    if (probe.colons() > 0)
        runPass(e, probe, identity, [](const QRegularExpressionMatch &) { return u"[identity]"_s; });
    if (probe.maybeDigit() || probe.has('%'))
        e = redactConsoleNumbers(e, probe.word("sha"));
    e = redactEndpoints(std::move(e));
    // A marker written in place of a word's digits or of a host can set a credential word
    // apart ("word0cnonce=x" becomes "word[number]cnonce=x"): the line is looked at again as a
    // second pass would.
    if (e.constData() != decoded.constData() && sensitive(e))
        return u"[sensitive log omitted]"_s;
    return e;
}

QString redactFileOnce(const QString &text) {
    static const LazyExpression percentRun = compile(uR"re([^\s]*%[0-9A-Fa-f]{2}[^\s]*)re"_s);

    static const LazyExpression separatorEscape = compile(uR"re(%(?:2e|2d|5f))re"_s, CI);

    // The percent runs are read before the endpoint pass: a host name in front of an escape
    // ("cfg.password%3Dhunter2") would otherwise take the key with it, and the decoded run would
    // hold nothing the rules know.
    QString r = redactFileRules(withWrittenCarriageReturns(withoutLoneSurrogates(text)));
    if (r.contains(u'%')) {
        r = mapMatches(r, percentRun, [](const QRegularExpressionMatch &m) {
            const QString run = m.captured();
            const QString decoded = QUrl::fromPercentEncoding(run.toUtf8());
            if (decoded == run)
                return run;
            // A run whose decoded form the rules would change goes whole: its parts cannot be
            // redacted in encoded form.
            const auto harmless = [](const QString &plain) {
                return redactEndpoints(redactFileRules(plain)) == plain;
            };
            if (!harmless(decoded))
                return u"[redacted]"_s;
            // An escaped ".", "-" or "_" glues what follows it to what stands before it, and
            // a host name glued that way ("x=%2Eexample.com") is no name to the rules. The run
            // is looked at once more with those escapes read as blanks.
            QString split = run;
            split.replace(separatorEscape, u" "_s);
            if (split != run && !harmless(QUrl::fromPercentEncoding(split.toUtf8())))
                return u"[redacted]"_s;
            return run;
        });
    }
    r = redactEndpoints(std::move(r), true);
    if (r.contains(u'\r')) {
        r.replace(u"\r\n"_s, u"\n"_s);
        r.replace(u'\r', u"\\r"_s);
    }
    return r;
}

// A marker one rule writes can set apart a word another rule looks for ("501response=x" is no
// key until "[endpoint]response=x"), so a pass may leave work for the next. The rules run again
// on their own output until it stays the same, so that redacting twice gives what redacting
// once did; the bound keeps a line's cost fixed, and a line every pass changes is rare enough
// never to reach it.
constexpr int MaxRedactionPasses = 4;

template <typename Pass>
QString untilUnchanged(const QString &text, Pass &&pass) {
    QString out = pass(text);
    for (int n = 1; n < MaxRedactionPasses && out != text; ++n) {
        QString again = pass(out);
        if (again == out)
            break;
        out = std::move(again);
    }
    return out;
}

} // namespace

QString PrivacyPolicy::redactLog(const QString &text) {
    return untilUnchanged(text, redactConsoleOnce);
}

QString PrivacyPolicy::redactLogForFile(const QString &text) {
    return untilUnchanged(text, redactFileOnce);
}

bool PrivacyPolicy::validRetentionDays(int days) {
    switch (static_cast<unsigned>(days)) {
    case 0:
    case 1:
    case 7:
    case 30:
        return true;
    default:
        return false;
    }
}

bool PrivacyPolicy::expired(qint64 entryTime, qint64 now, int days) {
    constexpr qint64 secondsPerDay = 86400;
    if (!validRetentionDays(days))
        return false;
    if (days == 0 || entryTime < 0 || now < 0)
        return false;
    const qint64 window = qint64(days) * secondsPerDay;
    if (now < window)
        return false;
    return entryTime < now - window;
}
