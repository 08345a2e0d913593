#include "tool/privacy/RedactedValues.h"

#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/PercentEscape.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>

#include <algorithm>
#include <optional>

namespace Redaction {

using PercentEscape::hexValue;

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

namespace {

// Does a word a rule takes a value after, and whose first letter is "r", stand at `at` (in any
// letter case)? A "\r" in front of it is a backslash and the word's "r" ("C:\temp\response=x",
// "nc=1,\response=x"): read as a line break, it would take the word's first letter and leave
// the value after what is no key any more. A line break the rules wrote before such a word
// ("\r" and "esponse") is read the same way, so each pass reads a text alike.
bool startsKeyWithR(const QString &text, qsizetype at) {
    static constexpr QStringView words[] = {u"response", u"replaces", u"referred-by", u"remote-party-id"};
    for (const QStringView word : words) {
        if (at + word.size() > text.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < word.size() && same; ++k) {
            const char16_t c = text.at(at + k).unicode();
            same = ((c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c) == word.at(k).unicode();
        }
        if (same)
            return true;
    }
    return false;
}

} // namespace

// The file rules write a lone carriage return as the two characters "\r"; read back, such a
// "\r" is the line break it stands for, so that a second pass sees where the first one's values
// and keys ended ("Authorization: [redacted]\rnext: 1" keeps "next: 1"). The rules write a line
// feed for a CR LF, so a "\r" before a line feed is what they write for the first CR of
// CR CR LF, and is read as both CRs: written out again, they give "\r" and the line feed as
// before (read as one CR, the pair would come out as a line feed alone, the "\r" lost). A "\r"
// whose "r" starts a key the rules know stays as written (startsKeyWithR).
QString withWrittenCarriageReturns(const QString &text) {
    if (!text.contains(u"\\r"_s))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'r' && !startsKeyWithR(text, i + 1)) {
            const bool beforeLineFeed = i + 2 < text.size() && text.at(i + 2) == u'\n';
            out.append(beforeLineFeed ? u"\r\r" : u"\r");
            ++i;
            continue;
        }
        out.append(text.at(i));
    }
    return out;
}

namespace {

// Is the text a token as callIdToken writes it, "[callid-" and eight lower-case hex digits?
bool isCallIdToken(QStringView text) {
    constexpr QStringView prefix = u"[callid-";
    constexpr qsizetype hexDigits = 8;
    if (text.size() != prefix.size() + hexDigits + 1 || !text.startsWith(prefix) || text.back() != u']')
        return false;
    return std::all_of(text.begin() + prefix.size(), text.end() - 1, [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

} // namespace

QString callIdToken(const QString &id) {
    if (isCallIdToken(id) || id == u"[redacted]"_s)
        return id; // already a token or redacted: tokenising is idempotent
    // Every message of a dialog carries its Call-ID, and a thread's log lines come one after
    // another, so the last identifier is asked again far more often than a new one: its token
    // is kept, a thread's own (the rules run on any thread). The token is a function of the
    // identifier alone, so the kept one is the one the digest gives; the digest and its
    // conversions are most of a call-id line's cost.
    thread_local QString lastId;
    thread_local QString lastToken;
    if (!lastToken.isNull() && id == lastId)
        return lastToken;
    // The token's eight hex digits are those of the digest's first four bytes; joined without
    // QString::arg, which parses its pattern for every call id.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    QString token = u"[callid-"_s + QString::fromLatin1(digest.left(4).toHex()) + u']';
    lastId = id;
    lastToken = token;
    return token;
}

namespace {

// Looked for first by its bracket alone, which is a far cheaper search.
bool holdsCallIdToken(const QString &text) {
    return text.contains(u'[') && text.contains(u"[callid-"_s);
}

// The text with its call-id tokens taken out: their hex digits are no number's.
QString withoutCallIdTokens(const QString &text) {
    static const LazyExpression token = compile(uR"re(\[callid-[0-9a-f]{8}\])re"_s);
    QString out = text;
    out.remove(token.get());
    return out;
}

} // namespace

namespace {

// The digits of an ASCII text without a "[" (so without a call-id token), and the "*" before
// the first of them, in one scan; nullopt for any other text, which the general reading counts.
struct AsciiDigits {
    int digits = 0;
    int starsBeforeFirst = 0;
};
std::optional<AsciiDigits> plainAsciiDigits(QStringView text) {
    AsciiDigits found;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 || c == '[')
            return std::nullopt;
        if (c >= '0' && c <= '9')
            ++found.digits;
        else if (c == '*' && found.digits == 0)
            ++found.starsBeforeFirst;
    }
    return found;
}

} // namespace

int digitCount(QStringView input) {
    if (const std::optional<AsciiDigits> plain = plainAsciiDigits(input))
        return plain->digits;
    const QString owned = input.toString();
    const QString text = holdsCallIdToken(owned) ? withoutCallIdTokens(owned) : owned;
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

bool isIpv4(QStringView text) {
    // Counted first: most texts asked about are numbers with no dot, and splitting costs.
    if (text.count(QChar(u'.')) != 3)
        return false;
    const QList<QStringView> parts = text.split(QChar(u'.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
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
bool isAlreadyMasked(QStringView input) {
    if (const std::optional<AsciiDigits> plain = plainAsciiDigits(input))
        return plain->digits == 4 && plain->starsBeforeFirst >= 3;
    const QString owned = input.toString();
    const QString text = holdsCallIdToken(owned) ? withoutCallIdTokens(owned) : owned;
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

QString maskDigits(QString text, int keep) {
    // An ASCII text without a call-id token, the common case, is masked in place.
    const std::optional<AsciiDigits> plain = plainAsciiDigits(text);
    if (plain || (isAscii(text) && !holdsCallIdToken(text))) {
        const auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
        const qsizetype n = plain ? plain->digits : std::count_if(text.cbegin(), text.cend(), isDigit);
        qsizetype masked = keep > 0 && keep < n ? n - keep : n;
        if (masked == 0)
            return text;
        for (QChar *c = text.data(); masked > 0; ++c) {
            if (isDigit(*c)) {
                *c = u'*';
                --masked;
            }
        }
        return text;
    }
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
    if (holdsCallIdToken(text)) {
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

namespace {

// An ASCII user that is a number: an optional "+", then digits, blanks, "(", ")", ".", "#", "-"
// and "*" and escapes "%XX" (hex digits). Masked: the escapes' digits may be "*" too, and at
// least one "*" stands on its own.
bool isNumberUser(QStringView number, bool masked) {
    const auto hex = [masked](char16_t c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (masked && c == '*');
    };
    qsizetype i = 0;
    if (i < number.size() && number.at(i) == u'+')
        ++i;
    bool star = false;
    for (; i < number.size(); ++i) {
        const char16_t c = number.at(i).unicode();
        if (c == '%') {
            if (i + 2 >= number.size() || !hex(number.at(i + 1).unicode()) || !hex(number.at(i + 2).unicode()))
                return false;
            i += 2;
            continue;
        }
        const bool separator = c == ' ' || c == '\t' || c == '(' || c == ')' || c == '.' || c == '#' || c == '-';
        if (!(c >= '0' && c <= '9') && !separator && c != '*')
            return false;
        star = star || c == '*';
    }
    return !masked || star;
}

// maskIdentity below for an ASCII user, read in one scan where the general reading scans it five
// to seven times; nullopt for a user beyond ASCII, and for one with a "[" and a digit (a call-id
// token's digits are no number's, which the general reading sorts out). Each step gives what
// the general one does: "[user]" with a ":", the user itself when it looks masked, the number
// masked when it holds more than six digits, "[user]" for a name (and for every user without a
// digit, "[user]" as the pass after a changed line finds it among them). A user that looks
// masked is handed back as a null text, which the caller reads as the user itself: the pass
// after a changed line finds every masked number again, and a copy of it would only be compared
// and thrown away.
std::optional<QString> maskPlainAsciiIdentity(QStringView user) {
    qsizetype semicolon = -1;
    bool colon = false;
    bool bracket = false;
    int digits = 0;
    int starsBeforeFirst = 0;
    for (qsizetype i = 0; i < user.size(); ++i) {
        const char16_t c = user.at(i).unicode();
        if (c >= 0x80)
            return std::nullopt;
        bracket = bracket || c == '[';
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '*' && digits == 0)
            ++starsBeforeFirst;
        else if (c == ':')
            colon = true;
        else if (c == ';' && semicolon < 0)
            semicolon = i;
    }
    if (bracket && digits > 0)
        return std::nullopt;
    if (colon)
        return u"[user]"_s;
    const QStringView number = user.left(semicolon);
    if (digits == 4 && starsBeforeFirst >= 3 && isNumberUser(number, true))
        return QString();
    if (digits > 6 && isNumberUser(number, false)) {
        QString masked = user.toString();
        int left = digits - 4;
        for (QChar *c = masked.data(); left > 0; ++c) {
            if (c->unicode() >= '0' && c->unicode() <= '9') {
                *c = u'*';
                --left;
            }
        }
        return masked;
    }
    return u"[user]"_s;
}

} // namespace

QString maskIdentity(QStringView user) {
    QString masked = maskedIdentityIfChanged(user);
    return masked.isNull() ? user.toString() : masked;
}

QString maskedIdentityIfChanged(QStringView user) {
    // What the masking leaves of a number: digits, "*", the visual separators, and escapes
    // whose digits were masked ("%*B*********6789" was "%2B4930123456789").
    static const LazyExpression maskedNumber =
        compile(uR"re(\A\+?(?:[*\p{Nd} \t().#-]|%[*\dA-Fa-f]{2})*\*(?:[*\p{Nd} \t().#-]|%[*\dA-Fa-f]{2})*\z)re"_s);
    // A phone number as a user: digits, the visual separators, "*" and "#", and escapes. A user
    // with letters ("agent0612345678", "+4nonce=930123457") is a name, replaced whole: its
    // digits masked one by one would leave a word a second pass reads as a key.
    static const LazyExpression numberUser =
        compile(uR"re(\A\+?(?:[\p{Nd} \t().#*-]|%[0-9A-Fa-f]{2})*\z)re"_s);
    if (std::optional<QString> plain = maskPlainAsciiIdentity(user))
        return *plain == user ? QString() : *std::move(plain);
    if (!user.isEmpty() && user.contains(QChar(u':')))
        return u"[user]"_s;
    // A masked number may carry URI parameters ("+*******5678;phone-context=..."); only the
    // number in front of them has to look masked, or the second run would replace it.
    const QStringView number = user.left(user.indexOf(QChar(u';')));
    // An ASCII number is read by hand, as the expressions would read it; other digits and
    // blanks are the expressions' to judge.
    const bool ascii = isAscii(number);
    if (isAlreadyMasked(user) && (ascii ? isNumberUser(number, true) : maskedNumber.get().match(number).hasMatch()))
        return QString();
    QString masked = digitCount(user) > 6 && (ascii ? isNumberUser(number, false) : numberUser.get().match(number).hasMatch())
        ? maskDigits(user.toString(), 4)
        : u"[user]"_s;
    return masked == user ? QString() : masked;
}

bool holdsPercentEscape(QStringView text) {
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1))
        if (PercentEscape::isEscapeAt(text, i))
            return true;
    return false;
}

// A digit-bearing display name or user name: fewer than 7 digits go whole, longer numbers
// keep their last four. One holding an escape goes whole too: masked, "%3D" would become
// "%*D", which the pass that reads escapes no longer reads, and what the escape joined to a key
// ("cfg.password%3Dx") would stay.
QString maskNameWithDigits(QStringView value) {
    return digitCount(value) < 7 || holdsPercentEscape(value) ? u"[redacted]"_s : maskDigits(value.toString(), 4);
}

} // namespace Redaction
