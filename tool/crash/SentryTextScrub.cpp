// The report text scrubber: display names, credentials, SIP and tel user parts, addresses and
// phone numbers, with fixed patterns only.
#include "SentryScrub.h"
#include "SentryScrubDetail.h"

#include <functional>

using namespace Qt::StringLiterals;
using SentryScrubDetail::asciiPattern;
using SentryScrubDetail::isDecimalDigit;
using SentryScrubDetail::replaceAll;

namespace {

constexpr auto CI = QRegularExpression::CaseInsensitiveOption;

// Value shapes a credential may take besides a plain run: a bracketed array or object (nested
// once), closed or running to the end of the line.
const QString BracketedValue =
    uR"re(\[(?:[^\[\]]|\[[^\[\]]*\])*\]|\{(?:[^{}]|\{[^{}]*\})*\}|[\[{][^\r\n]*)re"_s;

const QRegularExpression &quoted() {
    static const QRegularExpression re =
        asciiPattern(uR"re((?:"(?:[^"\\\r\n]|\\.)*"[ \t]*)+(?=<[ \t]*(?:sips?|tel):))re"_s, CI);
    return re;
}
const QRegularExpression &unquoted() {
    static const QRegularExpression re = asciiPattern(
        uR"re(\b((?:From|To|Contact|Remote-Party-ID|P-Asserted-Identity|P-Preferred-Identity|Diversion|Referred-By)[ \t]*:[ \t]*)[^<>"\s,;:@][^<>"\r\n,;:@]*?[ \t]*(?=<[ \t]*(?:sips?|tel):))re"_s,
        CI);
    return re;
}

// A quoted value ends at its closing quote only where a delimiter follows: the quote of a
// value cut off before the next credential ("nonce=\"ab nonce=\"x\"") would otherwise close it,
// and the credential after that quote would stay. Without such a quote the value runs to the
// next blank or separator, so a cut-off value is masked too.
QString quotedValue(QChar quote) {
    const QString q(quote);
    return u"(?:"_s + q + uR"re((?:\\.|[^)re"_s + q + uR"re(\\])*)re"_s + q + uR"re((?=[\s,;&}\])>]|$)|)re"_s + q
        + uR"re([^\s"',;&}]+))re"_s;
}

// A plain value that ends in a separator ("nonce=") glued to a quoted value: the quoted value
// goes with it. A plain value stops at a quote, and left behind, that quoted credential would
// have lost the key that marks it.
const QString GluedQuotedValue = u"(?:(?<=[=:])(?:"_s + quotedValue(u'"') + u"|"_s + quotedValue(u'\'') + u"))?"_s;

const QString TokenKeys = uR"re((?:\w*(?:token|secret|passw(?:or)?d|pwd)|api[_-]?key|credential|ha1))re"_s;

const QString DigestParameters = u"(?:response|cnonce|nonce|opaque|username|realm)"_s;

// A value that is itself a credential key or digest parameter with its separator
// ("password=mytoken= x", "mypassword: mypassword: x", "password= nonce=\"x\""): what follows
// that key is a secret either way, so the keys and the value after them go together (taken
// as a plain value, the key alone would be masked and the quoted secret after it would stay).
// Atomic, so that a run of glued keys stays linear.
const QString GluedKeys =
    uR"re((?>['"]?(?:)re"_s + TokenKeys + u"|"_s + DigestParameters + uR"re()['"]?[ \t]*[:=][ \t]*)*)re"_s;

// A digest parameter or credential key whose value repeats a digest keyword with a value of
// its own ("response=(response = x", "password= response=(response = x") leaves it to that
// keyword's own match; a "[token]" after the repeated keyword counts as its value, so a second
// pass finds the shape the first one wrote.
const QString NotARepeatedDigestKey = uR"re((?![(\[{<'"]*)re"_s + DigestParameters + uR"re([ \t]*=[ \t]*(?=[^\s,;])))re"_s;

// What stands between the Basic or Bearer word and its credential: blanks, or a ":" or "=" with
// blanks around it ("Bearer: x", as the log redaction takes it too).
const QString SchemeSeparator = uR"re((?:[ \t]*[:=][ \t]*|[ \t]+))re"_s;

// The Basic or Bearer word with its credential, taken as one value: the word alone is no value,
// the credential after it would stay ("token: Bearer x"); so would the one after a repeated
// word ("password= basic basic x"). Credential keys, digest parameters and scheme words after
// the word go with it, as after a key ("password: Basic password=mytoken= x", "password: Basic
// token: Bearer x"); taken as the credential, the key alone would be masked and the value after
// its separator would stay. One that repeats a digest keyword with a value of its own is left to
// that keyword ("password: Basic response=(response = x"). The credential may be an array or an
// object, as a key's value may ("password: Basic secret=[\"x\"]"): a plain value stops at its
// bracket, and the array after it would stay. Each glued word atomic, as above.
const QString SchemeValue = u"(?:bearer|basic)"_s + SchemeSeparator + uR"re((?>['"]?(?:)re"_s + TokenKeys + u"|"_s
    + DigestParameters + uR"re()['"]?[ \t]*[:=][ \t]*|(?:bearer|basic))re"_s + SchemeSeparator + u")*"_s + NotARepeatedDigestKey + u"(?:"_s
    + quotedValue(u'"') + u"|"_s + quotedValue(u'\'') + uR"re(|(?:\[token\]|\[redacted\]|)re"_s + BracketedValue
    + uR"re(|[^\s,;"'{}\[\]]+))re"_s + GluedQuotedValue + u")"_s;

// The same for the Basic and Bearer words: "basic basic x" masks the credential after the second.
const QString NotARepeatedScheme =
    u"(?!(?:bearer|basic)"_s + SchemeSeparator + uR"re((?:\[token\]|\[redacted\]|[^\s,;"'{}\[\]:=])))re"_s;

// Group 1 the key, 2 the separator, 3 the value. Besides the keys the rules name, "pwd" and the
// value shapes the log redaction also takes: arrays and objects, credential keys glued into the
// value, the Basic and Bearer words with their credential, repeated keywords.
const QList<QRegularExpression> &tokenPatterns() {
    static const QList<QRegularExpression> list{
        asciiPattern(uR"re((?<![A-Za-z0-9])(?!(?:hasToken|maxToken)\b)()re"_s + TokenKeys + uR"re()(["']?[ \t]*[:=][ \t]*)()re"_s
                         + GluedKeys + NotARepeatedDigestKey + u"(?:"_s + quotedValue(u'"') + u"|"_s + quotedValue(u'\'')
                         + u"|"_s + BracketedValue + u"|"_s + SchemeValue + uR"re(|[^\s"'&,;}]+)re"_s + GluedQuotedValue + u"))"_s,
                     CI),
        // Digest parameters; the user name and realm name the account as well. A Basic or Bearer
        // word as the value goes with its credential, which would stay after the word alone.
        asciiPattern(u"\\b("_s + DigestParameters + uR"re()([ \t]*=[ \t]*))re"_s + NotARepeatedDigestKey
                         + u"("_s + quotedValue(u'"') + u"|"_s + SchemeValue + uR"re(|[^\s,;"&]+))re"_s,
                     CI),
        asciiPattern(uR"re(\b(uri)([ \t]*=[ \t]*)("(?:sips?|tel):(?:\\.|[^"\\])*"))re"_s, CI),
        asciiPattern(u"\\b(bearer|basic)("_s + SchemeSeparator + u")"_s + NotARepeatedScheme
                         + uR"re(([^\s,;"'{}\[\]:=][^\s,;"'{}\[\]]*))re"_s,
                     CI),
        asciiPattern(uR"re(\b(inline|ice-pwd)([ \t]*:[ \t]*)([^\s",;]+))re"_s, CI),
    };
    return list;
}

QString removeDisplayNames(const QString &text) {
    const QString t = replaceAll(text, quoted(), [](const QRegularExpressionMatch &) { return QString(); });
    return replaceAll(t, unquoted(), [](const QRegularExpressionMatch &m) { return m.captured(1); });
}

QString replaceMatches(const QString &text, const QRegularExpression &re) {
    return replaceAll(text, re, [](const QRegularExpressionMatch &m) {
        const QString value = m.captured(3);
        QString quote;
        QString inner = value;
        QString closing;
        if (value.startsWith(u'"') || value.startsWith(u'\'')) {
            quote = value.left(1);
            const bool closed = value.size() >= 2 && value.endsWith(quote);
            closing = closed ? quote : QString();
            inner = value.mid(1, value.size() - 1 - closing.size());
        }
        if (inner == u"[token]"_s || inner == u"[redacted]"_s)
            return m.captured();
        return m.captured(1) + m.captured(2) + quote + u"[token]"_s + closing;
    });
}

QString removeTokens(const QString &text) {
    QString t = text;
    for (const QRegularExpression &re : tokenPatterns())
        t = replaceMatches(t, re);
    return t;
}

bool holdsLetter(QStringView user) {
    for (QChar c : user)
        if (c.unicode() < 0x80 ? ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) : c.isLetter())
            return true;
    return false;
}

QString scrubUser(QStringView user) {
    if (user.isEmpty() || holdsLetter(user))
        return u"[user]"_s;
    int digits = 0;
    int starsBefore = 0;
    for (QChar c : user) {
        if (isDecimalDigit(c))
            ++digits;
        else if (c == u'*' && digits == 0)
            ++starsBefore;
    }
    if (digits == 4 && starsBefore >= 3)
        return user.toString();
    if (digits <= 6)
        return u"[user]"_s;
    return SentryScrub::phoneHash(user);
}

QString scrubSipUsers(const QString &text) {
    static const QRegularExpression sip = asciiPattern(uR"re(\b(sips?):([^\s<>"]+)@)re"_s, CI);
    static const QRegularExpression tel = asciiPattern(uR"re(\b(tel):([^\s<>";,@]+))re"_s, CI);
    const QString t = replaceAll(text, sip, [](const QRegularExpressionMatch &m) {
        QStringView user = m.capturedView(2);
        const qsizetype colon = user.indexOf(u':');
        if (colon >= 0)
            user = user.first(colon);
        return m.captured(1) + u':' + scrubUser(user) + u'@';
    });
    return replaceAll(t, tel, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + u':' + scrubUser(m.capturedView(2));
    });
}

const QString PhoneShape =
    uR"re((?:[*#]\d{1,3}[*#]?)?(?:(?:\+?1[ .-]?)?(?:\(\d{3}\)[ ]?|\d{3}[ .-])\d{3}[ .-]\d{4}|\+\d{1,3}[ ](?:\(0\))?\d(?:[ .-]\d{2}){4}|\+\d{1,3}[ .-]\(\d{2,4}\)[ .-](?:\d{3}[ .-]\d{2}[ .-]\d{2}|\d{3,4}[ .-]\d{4})|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3,4}[ .-]\d{3,4}|\+\d{1,3}[ ]\d{2,4}[ ]\d{4,8}|(?:0\d{1,4}|\(0\d{1,4}\))(?:[ .-]\d{3,4}[ .-]\d{3,4}|[ .-]\d{6,8}|(?:[ .-]\d{2}){3,4})|\+?\d{7,}))re"_s;

void fillWithFiller(QString &text, qsizetype start, qsizetype end) {
    for (qsizetype k = start; k < end; ++k)
        text[k] = u'g';
}

QString maskPhoneNumbers(const QString &text) {
    static const QRegularExpression number = asciiPattern(
        u"(?:"_s + PhoneShape + uR"re(|(?:\d{3}[ .-]|\(\d{3}\)[ ]?)\d{4}|\+?\d(?:[\d \t().-]*\d)?)(?!\d))re"_s);
    static const QRegularExpression maskedNumber = asciiPattern(
        uR"re(\*[* \t().+#-]*\*[* \t().+#-]*\*[* \t().+#-]*(?:\d[ \t().-]*){3}\d(?!\d))re"_s);
    QString shadow = text;
    auto masked = maskedNumber.globalMatch(text);
    while (masked.hasNext()) {
        const auto m = masked.next();
        fillWithFiller(shadow, m.capturedStart(), m.capturedEnd());
    }
    SentryScrubDetail::maskExcludedDiagnostics(shadow);
    QString result = text;
    auto it = number.globalMatch(shadow);
    while (it.hasNext()) {
        const auto m = it.next();
        const QStringView span = QStringView(text).sliced(m.capturedStart(), m.capturedLength());
        int digits = 0;
        for (QChar c : span)
            digits += isDecimalDigit(c) ? 1 : 0;
        if (digits >= 7)
            result.replace(m.capturedStart(), m.capturedLength(), SentryScrub::phoneHash(span));
    }
    return result;
}

const QList<QRegularExpression> &excludedDiagnostics() {
    constexpr auto ML = QRegularExpression::MultilineOption;
    static const QList<QRegularExpression> list{
        asciiPattern(uR"re(\b(?:cseq|ssrc|rtpmap|fmtp|epoch(?:_(?:s|sec|ms|us|ns))?|timestamp(?:_(?:s|sec|ms|us|ns))?|bytes|packets|rtp_packets)["']?[ \t]*[:=][ \t]*["']?(\d+(?:\.\d+)?(?:-\d+)?))re"_s, CI),
        asciiPattern(uR"re(\b(?:ts|time|time_t|mtime|ctime|atime|btime|iat|exp|nbf|auth_time|date|(?:created|updated|started|ended|expires|expired|issued|sent|received|logged)(?:[_-]?(?:at|utc))?|(?:start|end|call|connect|event|log|send|recv|now)[_-]?(?:time|timestamp|epoch|utc))(?:_(?:s|sec|ms|us|ns))?["']?[ \t]*[:=][ \t]*["']?([12]\d{9}(?:\.\d+)?|[12]\d{12})(?![\w*+]|\.\d))re"_s, CI),
        asciiPattern(uR"re(\b(?:epoch|timestamp|ts|time|utc|since|until|(?:logged|created|updated|started|ended|expired|expires|sent|received|captured|recorded|failed|crashed|connected|registered|disconnected)[ \t]+at)[ \t]+([12]\d{9}(?:\.\d+)?)(?![\w*+]|\.\d))re"_s, CI),
        asciiPattern(uR"re((?<!\bcall[ \t])(?<!\bdial[ \t])\bat[ \t]+(1\d{9}(?:\.\d+)?)(?![\w*+-]|\.\d))re"_s, CI),
        asciiPattern(uR"re((?<![\w.+*-])([12]\d{9}(?:\.\d+)?)(?:[ \t]+(?:utc|gmt|epoch)\b|Z\b))re"_s, CI),
        asciiPattern(uR"re(\[([12]\d{9}(?:\.\d{1,9})?)\])re"_s),
        asciiPattern(uR"re((?<![\w.+*-])([12]\d{9}\.\d{1,9})(?![\w.]))re"_s),
        asciiPattern(uR"re(^[ \t]*([12]\d{9})(?=[ \t]*[|:](?:[ \t]|$)|[ \t]+(?:TRACE|DEBUG|INFO|NOTICE|MESSAGE|WARN(?:ING)?|ERR(?:OR)?|CRIT(?:ICAL)?|FATAL)\b))re"_s, CI | ML),
        asciiPattern(uR"re((?<![\w])o=[^\s]+[ \t]+(\d+[ \t]+\d+))re"_s),
        asciiPattern(uR"re((?<![\w])t=(\d+[ \t]+\d+))re"_s),
        asciiPattern(uR"re((?<![\w])m=[a-z]+[ \t]+(\d+(?:/\d+)?))re"_s, CI),
        asciiPattern(uR"re((?<![\w])a=candidate:[^\s]+[ \t]+\d{1,5}[ \t]+[A-Za-z][A-Za-z0-9._-]*[ \t]+(\d{1,10})(?![\w.*+-]))re"_s, CI),
        // A calendar date with its time, as every log line starts ("2027-01-02 21:36:26.123",
        // "2027-01-02T21:36:26:123"): no one's number, and the diagnostics keep when each line
        // was written.
        asciiPattern(uR"re((?<![\w.+*-])((?:19|20)\d{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,:]\d{1,9})?)?)?)(?![\w-]))re"_s),
    };
    return list;
}

} // namespace

void SentryScrubDetail::maskExcludedDiagnostics(QString &text) {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (const QRegularExpression &re : excludedDiagnostics()) {
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedStart(1) >= 0)
                ranges.append({m.capturedStart(1), m.capturedEnd(1)});
            else
                ranges.append({m.capturedStart(), m.capturedEnd()});
        }
    }
    for (const auto &[start, end] : ranges)
        fillWithFiller(text, start, end);
}

QString SentryScrub::phoneHash(QStringView text) {
    QString out = text.toString();
    int counted = 0;
    for (qsizetype k = out.size() - 1; k >= 0; --k) {
        if (!isDecimalDigit(out.at(k)))
            continue;
        if (++counted > 4)
            out[k] = u'*';
    }
    return out;
}

namespace {

// The patterns match nothing in a text with an unpaired surrogate: such a code unit becomes
// U+FFFD first (one unit for one, so the text keeps its length).
QString withPairedSurrogates(const QString &text) {
    QString out = text;
    for (qsizetype k = 0; k < out.size(); ++k) {
        const QChar c = out.at(k);
        if (c.isHighSurrogate() && k + 1 < out.size() && out.at(k + 1).isLowSurrogate())
            ++k;
        else if (c.isSurrogate())
            out[k] = QChar::ReplacementCharacter;
    }
    return out;
}

QString scrubOnce(const QString &text) {
    QString t = removeDisplayNames(text);
    t = removeTokens(t);
    t = scrubSipUsers(t);
    t = SentryScrubDetail::replaceIps(t);
    t = maskPhoneNumbers(t);
    return SentryScrubDetail::replaceIps(t);
}

// A pass can leave what the next one would mask further (masked digits that then read as an
// address inside a user part): passes repeat until nothing changes, so a scrubbed text is
// never scrubbed differently again. Each pass only masks more; a few always settle it.
constexpr int kMaxPasses = 4;

} // namespace

QString SentryScrub::scrub(const QString &text) {
    QString t = scrubOnce(withPairedSurrogates(text));
    for (int pass = 1; pass < kMaxPasses; ++pass) {
        QString again = scrubOnce(t);
        if (again == t)
            break;
        t = std::move(again);
    }
    return t;
}

QString SentryScrubDetail::replaceAll(const QString &text, const QRegularExpression &re,
                                      const std::function<QString(const QRegularExpressionMatch &)> &replace) {
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    qsizetype mark = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).sliced(mark, m.capturedStart() - mark);
        out += replace(m);
        mark = m.capturedEnd();
    }
    out += QStringView(text).sliced(mark);
    return out;
}
