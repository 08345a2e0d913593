#include "tool/privacy/PrivacyPolicy.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QUrl>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Span = QPair<qint64, qint64>;
using SpanList = QList<Span>;

constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
constexpr auto ML = QRegularExpression::MultilineOption;

// Every expression is built once (function-local statics, thread-safe initialisation) and
// JIT-compiled up front, so no log line pays for compilation.
QRegularExpression compile(const QString &pattern, QRegularExpression::PatternOptions options = {}) {
    QRegularExpression re(pattern, options);
    Q_ASSERT_X(re.isValid(), "PrivacyPolicy", qPrintable(re.errorString()));
    re.optimize();
    return re;
}

// Replaces every global match, left to right, by f(match); the text between matches is
// copied as it is. When nothing matches the input is handed back sharing its buffer, which
// the rule passes use to notice that a pass changed nothing.
template <typename F>
QString mapMatches(const QString &text, const QRegularExpression &re, F &&f) {
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(last, m.capturedStart() - last));
        out.append(f(m));
        last = m.capturedEnd();
    }
    out.append(QStringView(text).mid(last));
    return out;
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

// Decodes only well-formed "%XX" escapes; any other "%" stays as it is.
QString strictPercentDecoded(const QString &text) {
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(utf8[i + 1]);
            const int low = hexValue(utf8[i + 2]);
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(utf8[i]);
    }
    return QString::fromUtf8(out);
}

QString callIdToken(const QString &id) {
    static const QRegularExpression hashed = compile(uR"re(\A\[callid-[0-9a-f]{8}\]\z)re"_s);
    if (hashed.match(id).hasMatch())
        return id; // already a token: tokenising is idempotent
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"[callid-%1]"_s.arg(QString::fromLatin1(digest.left(8)));
}

int digitCount(const QString &text) {
    if (isAscii(text)) {
        int n = 0;
        for (const QChar c : text)
            n += (c.unicode() >= '0' && c.unicode() <= '9') ? 1 : 0;
        return n;
    }
    static const QRegularExpression digit = compile(uR"re(\p{Nd})re"_s);
    int n = 0;
    for (QRegularExpressionMatchIterator it = digit.globalMatch(text); it.hasNext(); it.next())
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
bool isAlreadyMasked(const QString &text) {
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
        static const QRegularExpression digit = compile(uR"re(\p{Nd})re"_s);
        for (QRegularExpressionMatchIterator it = digit.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            digits.append({m.capturedStart(), m.capturedLength()});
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
    static const QRegularExpression maskedNumber = compile(uR"re(\A\+?[*\d \t().#-]*\*[*\d \t().#-]*\z)re"_s);
    if (!user.isEmpty() && user.contains(u':'))
        return u"[user]"_s;
    // A masked number may carry URI parameters ("+*******5678;phone-context=..."); only the
    // number in front of them has to look masked, or the second run would replace it.
    if (isAlreadyMasked(user) && maskedNumber.match(QStringView(user).left(user.indexOf(u';'))).hasMatch())
        return user;
    if (digitCount(user) > 6)
        return maskDigits(user, 4);
    return u"[user]"_s;
}

// A digit-bearing display name or user name: fewer than 7 digits go whole, longer numbers
// keep their last four.
QString maskNameWithDigits(const QString &value) {
    return digitCount(value) < 7 ? u"[redacted]"_s : maskDigits(value, 4);
}

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape. The
// file rules need that, or "alice%40example.com" would lose its "%40" to the host-name pass
// and the user part would then escape the percent-run pass, which only sees valid escapes.
QString redactEndpoints(QString text, bool keepPercentEscapes) {
    static const QString escapeGuard = uR"re((?!(?<=%)[0-9A-Fa-f]{2}))re"_s;
    static const QString ipv6Body = uR"re((?:[0-9a-f]{0,4}:){2,}[0-9a-f:.]*(?:%[a-z0-9_.-]+)?)re"_s;
    static const QString ipv4Body = uR"re((?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![\w.]))re"_s;
    static const QString hostBody =
        uR"re((?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z][a-z0-9-]*(?:\.[a-z0-9-]+)*(?![\w.-]))re"_s;
    static const QRegularExpression ipv6 = compile(uR"re((?<![\w:]))re"_s + ipv6Body, CI);
    static const QRegularExpression ipv4 = compile(uR"re((?<![\w.]))re"_s + ipv4Body);
    static const QRegularExpression hostname = compile(uR"re((?<![\w.-]))re"_s + hostBody, CI);
    static const QRegularExpression ipv6Guarded = compile(uR"re((?<![\w:]))re"_s + escapeGuard + ipv6Body, CI);
    static const QRegularExpression ipv4Guarded = compile(uR"re((?<![\w.]))re"_s + escapeGuard + ipv4Body);
    static const QRegularExpression hostnameGuarded =
        compile(uR"re((?<![\w.-]))re"_s + escapeGuard + hostBody, CI);
    static const QRegularExpression sourceFile =
        compile(uR"re(\.(?:qml|cpp|hpp|js|conf|cfg|ini|json|log|txt|xml|ya?ml|pem|crt|db)$)re"_s, CI);

    Probe probe(text);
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
    if (probe.has('.')) {
        const QString &current = text;
        runPass(text, probe, keepPercentEscapes ? hostnameGuarded : hostname,
                [&current](const QRegularExpressionMatch &m) {
                    const qsizetype start = m.capturedStart();
                    if (start > 0) {
                        const QChar before = current.at(start - 1);
                        // A file name at the end of a path is not a host.
                        if ((before == u'/' || before == u'\\') && sourceFile.match(m.captured()).hasMatch())
                            return m.captured();
                    }
                    return u"[endpoint]"_s;
                });
    }
    return text;
}

const QString &phoneShape() {
    static const QString shape = uR"re((?:[*#]\d{1,3}[*#]?)?(?:(?:\+?1[ .-]?)?(?:\(\d{3}\)[ ]?|\d{3}[ .-])\d{3}[ .-]\d{4}|\+\d{1,3}[ ](?:\(0\))?\d(?:[ .-]\d{2}){4}|\+\d{1,3}[ .-]\(\d{2,4}\)[ .-](?:\d{3}[ .-]\d{2}[ .-]\d{2}|\d{3,4}[ .-]\d{4})|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3,4}[ .-]\d{3,4}|\+\d{1,3}[ ]\d{2,4}[ ]\d{4,8}|(?:0\d{1,4}|\(0\d{1,4}\))(?:[ .-]\d{3,4}[ .-]\d{3,4}|[ .-]\d{6,8}|(?:[ .-]\d{2}){3,4})|\+?\d{7,}))re"_s;
    return shape;
}

// Ranges of numbers that are timestamps, protocol counters or SDP fields and must not be
// masked as phone numbers. In pattern order, then match order; not sorted or merged.
SpanList diagnosticSpans(const QString &text) {
    static const QRegularExpression patterns[] = {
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
    for (const QRegularExpression &re : patterns) {
        for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int group = m.capturedStart(1) >= 0 ? 1 : 0;
            spans.append({m.capturedStart(group), m.capturedEnd(group)});
        }
    }
    return spans;
}

QString redactFileRules(const QString &input) {
    static const QRegularExpression callIdHeader =
        compile(uR"re(\b(call-?id|call_id)([ \t]*[:=][ \t]*|[ \t]+)(<[^\s>]*>|[^\s,;}"<>]+))re"_s, CI);
    static const QRegularExpression replacesId =
        compile(uR"re(\b(replaces)([ \t]*[:=][ \t]*)((?:(?!%3b)[^\s;,&"<>])+))re"_s, CI);
    static const QRegularExpression callIdCompact =
        compile(uR"re((?:^|(?<=\s))i:([ \t]*)(<[^\s>]+>|[^\s,;}"<>]{4,}))re"_s, ML);
    // In the three value rules below a "[redacted]" marker left by an earlier run is taken as
    // the whole value, so that redacting redacted text again cannot swallow what follows it.
    static const QRegularExpression authHeader =
        compile(uR"re(\b((?:proxy-)?authorization)\"?[ \t]*:[ \t]*(?:\[redacted\]|\"(?:\\.|[^\"\\])*\"|[^\n\r}]*\}|[^\n\r]*(?:\r?\n[ \t]+[^\n\r]*)*))re"_s, CI | ML);
    static const QRegularExpression digestParam =
        compile(uR"re(\b(response|cnonce|nonce|opaque)[ \t]*=[ \t]*(?:\[redacted\]|"(?:\\.|[^"\\])*"|[^\s,;"]+))re"_s, CI);
    static const QRegularExpression digestUri = compile(uR"re(\b(uri)[ \t]*=[ \t]*"(?:sips?|tel):[^"]*")re"_s, CI);
    static const QRegularExpression digestUsername =
        compile(uR"re(\b(username)([ \t]*=[ \t]*)("(?:\\.|[^"\\])*"|[^\s,;}"]+))re"_s, CI);
    // The key may end a longer word ("mypassword", "access_token"): whatever stands in front
    // of it, its value is a credential.
    static const QRegularExpression credentialValue =
        compile(uR"re((password|passwd|secret|token|api[_-]?key|credential|ha1)(\"?[ \t]*[:=][ \t]*)(\[redacted\]|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'|[^\s,;}\"]+))re"_s, CI);
    static const QRegularExpression bearerBasic = compile(uR"re(\b(bearer|basic)[ \t]+[^\s,;\"'{}\[\]]+)re"_s, CI);
    static const QRegularExpression mediaKey = compile(uR"re(\b(inline|ice-pwd)[ \t]*:[ \t]*[^\s\",;]+)re"_s, CI);
    static const QRegularExpression displayName =
        compile(uR"re(\b(from|to|contact|remote-party-id|p-asserted-identity|p-preferred-identity|diversion|referred-by)([ \t]*:[ \t]*)("(?:\\.|[^"\\])*\p{Nd}(?:\\.|[^"\\])*"|[^"<>\r\n,;:]*\p{Nd}[^"<>\r\n,;:]*?(?=[ \t]*<)))re"_s, CI);
    static const QRegularExpression quotedAddrDisplayName =
        compile(uR"re("((?:\\.|[^"\\])*\p{Nd}(?:\\.|[^"\\])*)"(?=[ \t]*<[ \t]*(?:sips?|tel):))re"_s, CI);
    static const QRegularExpression userinfo = compile(uR"re(\b((?:sips?|tel):)([^\s<>@\"]+)@)re"_s, CI);
    static const QRegularExpression telNumber = compile(uR"re(\btel:([^\s<>\"]+))re"_s, CI);
    static const QRegularExpression origin = compile(uR"re((?<![\w])(o=)([^\s]+)(?=[ \t]+\d+[ \t]+\d+))re"_s);
    static const QRegularExpression phoneField = compile(
        uR"re(\b(?:phone(?:[_-]?number)?|number|caller|callee|dial|dialed)("?[ \t]*[:=][ \t]*["']?)()re"_s
            + phoneShape() + uR"re()(?![\w*]|\.\d))re"_s,
        CI);
    static const QRegularExpression freeNumber =
        compile(uR"re((?<![\w.:])()re"_s + phoneShape() + uR"re()(?![\w*]|\.\d))re"_s);

    QString text = input;
    Probe probe(text);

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
        runPass(text, probe, authHeader,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u": [redacted]"_s; });
    if (probe.anyWord("nonce", "response", "opaque") && probe.has('='))
        runPass(text, probe, digestParam,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u"=[redacted]"_s; });
    if (probe.word("uri") && probe.has('"'))
        runPass(text, probe, digestUri,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u"=\"[redacted]\""_s; });
    if (probe.word("username"))
        runPass(text, probe, digestUsername, [](const QRegularExpressionMatch &m) {
            const QString value = m.captured(3);
            if (digitCount(value) == 0 || isAlreadyMasked(value))
                return m.captured();
            return m.captured(1) + m.captured(2) + maskNameWithDigits(value);
        });
    if (probe.anyWord("passw", "secret", "token", "api", "credential", "ha1"))
        runPass(text, probe, credentialValue, [](const QRegularExpressionMatch &m) {
            return m.captured(1) + m.captured(2) + u"[redacted]"_s;
        });
    if (probe.anyWord("bearer", "basic"))
        runPass(text, probe, bearerBasic,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u" [redacted]"_s; });
    if (probe.anyWord("inline", "ice-pwd"))
        runPass(text, probe, mediaKey,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u":[redacted]"_s; });
    if (probe.maybeDigit() && probe.colons() > 0)
        runPass(text, probe, displayName, [](const QRegularExpressionMatch &m) {
            const QString name = m.captured(3);
            if (isAlreadyMasked(name))
                return m.captured();
            return m.captured(1) + m.captured(2) + maskNameWithDigits(name);
        });
    if (probe.maybeDigit() && probe.has('"') && probe.has('<'))
        runPass(text, probe, quotedAddrDisplayName, [](const QRegularExpressionMatch &m) {
            const QString name = m.captured(1);
            if (isAlreadyMasked(name))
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
            const QString user = m.captured(2);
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
            const bool localShaped = (g.startsWith(u'0') || g.startsWith(u"(0"_s))
                && (g.contains(u' ') || g.contains(u'-') || g.contains(u'.'));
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

} // namespace

QString PrivacyPolicy::redactLog(const QString &text) {
    // Besides the credential words, any mention of a token, an API key, a digest HA1, an SRTP
    // inline key or an ICE password drops the line: the console shows no secret value.
    static const QRegularExpression credentials = compile(
        uR"re(authorization|password|passwd|secret|credential|bearer|access[_-]?token|refresh[_-]?token|token|api[_-]?key|ha1|(?:inline|ice-pwd)[ \t]*:)re"_s,
        CI);
    static const QRegularExpression identity = compile(uR"re((?:sips?|tel):[^\s<>\"]+)re"_s, CI);
    static const QRegularExpression number = compile(uR"re(\+?\p{Nd}[\p{Nd} \t().-]*\p{Nd}|\p{Nd})re"_s);

    // Escapes are decoded before any rule looks at the text, so an encoded "@" hides nothing.
    // Only well-formed escapes: a lone "%" ("50% off") must not eat the characters after it.
    QString e = redactEndpoints(
        (text.contains(u'%') || !text.isValidUtf16()) ? strictPercentDecoded(text) : text);
    if (credentials.match(e).hasMatch())
        return u"[sensitive log omitted]"_s;
    Probe probe(e);
    if (probe.colons() > 0)
        runPass(e, probe, identity, [](const QRegularExpressionMatch &) { return u"[identity]"_s; });
    if (probe.maybeDigit())
        runPass(e, probe, number, [](const QRegularExpressionMatch &) { return u"[number]"_s; });
    return redactEndpoints(std::move(e));
}

QString PrivacyPolicy::redactLogForFile(const QString &text) {
    static const QRegularExpression percentRun = compile(uR"re([^\s]*%[0-9A-Fa-f]{2}[^\s]*)re"_s);

    QString r = redactEndpoints(redactFileRules(text), true);
    if (r.contains(u'%')) {
        r = mapMatches(r, percentRun, [](const QRegularExpressionMatch &m) {
            const QString run = m.captured();
            const QString decoded = QUrl::fromPercentEncoding(run.toUtf8());
            if (decoded == run)
                return run;
            // A run whose decoded form the rules would change goes whole: its parts cannot be
            // redacted in encoded form.
            if (redactEndpoints(redactFileRules(decoded)) == decoded)
                return run;
            return u"[redacted]"_s;
        });
    }
    if (r.contains(u'\r')) {
        r.replace(u"\r\n"_s, u"\n"_s);
        r.replace(u'\r', u"\\r"_s);
    }
    return r;
}

QString PrivacyPolicy::maskDisplay(const QString &text, bool enabled) {
    static const QRegularExpression digit = compile(uR"re(\p{Nd})re"_s);
    // A "/" inside a number ("0151/23456789") keeps it one number.
    static const QRegularExpression number = compile(uR"re(\+?\p{Nd}[\p{Nd} \t()./-]*\p{Nd}|\p{Nd})re"_s);
    static const QRegularExpression extension = compile(uR"re((?:ext(?:ension)?\.?|x|#)\s*[:=]?\s*$)re"_s, CI);

    if (!enabled)
        return text;
    // A text is left as it is only when neither it nor its decoded form holds a digit
    // ("a%20b"). The masked result is always built on the text as given: decoding would turn
    // free text such as "50% off" into garbage and "%3Cb%3E" into markup. The digits of an
    // escape are then masked with the others, which keeps encoded numbers hidden too.
    if (!digit.match(text).hasMatch())
        return text;
    if (text.contains(u'%') && !digit.match(strictPercentDecoded(text)).hasMatch())
        return text;
    return mapMatches(text, number, [&text](const QRegularExpressionMatch &m) {
        const QStringView before = QStringView(text).left(m.capturedStart());
        const qsizetype lastClose = before.lastIndexOf(u'>');
        int keep = 3;
        if (before.lastIndexOf(u';') > lastClose) // in the parameters of a URI
            keep = 0;
        else if (before.lastIndexOf(u'?') > lastClose) // in the headers of a URI
            keep = 0;
        else if (extension.match(before).hasMatch())
            keep = 0;
        return maskDigits(m.captured(), keep);
    });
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
