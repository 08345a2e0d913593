// Address literals in report texts: the two literal tests, their replacement by "[ip]" and the
// edge tag built on them.
#include "SentryScrub.h"
#include "SentryScrubDetail.h"

using namespace Qt::StringLiterals;

namespace SentryScrubDetail {

// Rewrites \d, \w, \s and \b into explicit ASCII classes, so that they match the same characters
// whatever the options say about Unicode. Outside a class \w+ becomes [A-Za-z0-9_]+, inside one
// [\w-] becomes [A-Za-z0-9_-]; other escapes pass through as they are.
QRegularExpression asciiPattern(const QString &pattern, QRegularExpression::PatternOptions options) {
    static const QString word = u"A-Za-z0-9_"_s;
    static const QString space = u"\\t\\n\\x0B\\f\\r "_s;
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The escaped character is consumed with its backslash, so \[ or \] never opens or closes
        // a class.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar n = pattern.at(++i);
            if (n == u'd')
                out += inClass ? u"0-9"_s : u"[0-9]"_s;
            else if (n == u'w')
                out += inClass ? word : u'[' + word + u']';
            else if (n == u's')
                out += inClass ? space : u'[' + space + u']';
            else if (n == u'b' && !inClass)
                out += u"(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))"_s;
            else
                out += c, out += n;
            continue;
        }
        if (c == u'[' && !inClass) {
            inClass = true;
            out += c;
            // A "]" or "^]" right after the opening bracket is a member, not the end.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'^')
                out += pattern.at(++i);
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u']')
                out += pattern.at(++i);
            continue;
        }
        if (c == u']' && inClass)
            inClass = false;
        out += c;
    }
    QRegularExpression re(out, options);
    Q_ASSERT_X(re.isValid(), "SentryScrub", qPrintable(re.errorString() + u": "_s + pattern));
    re.optimize();
    return re;
}

} // namespace SentryScrubDetail

namespace {

bool isCandidate(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'.' || c == u':';
}

// Non-ASCII letters and numbers count too: a run glued to a word in another script is not taken
// for an address.
bool isIpWordCharacter(QChar c) {
    if (c.unicode() < 0x80)
        return c.isLetterOrNumber() || c == u'_';
    return c.isLetter() || c.isNumber();
}

bool isHexDigitChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An empty side of "::" must add nothing; splitting it would give one empty group, and ::1 would
// be refused.
void appendGroups(QList<QStringView> &groups, QStringView part) {
    if (part.isEmpty())
        return;
    for (QStringView g : part.split(u':'))
        groups.append(g);
}

// Takes each longest run of hex digits, dots and colons and tries a few starts and ends, the whole
// run first, until one is a literal that touches no word character. At most one replacement is
// made per run.
QString replaceIpv6(const QString &text) {
    QString out;
    qsizetype mark = 0;
    bool any = false;
    const qsizetype n = text.size();
    qsizetype cursor = 0;
    while (cursor < n) {
        if (!isCandidate(text.at(cursor))) {
            ++cursor;
            continue;
        }
        const qsizetype i = cursor;
        qsizetype j = i;
        while (j < n && isCandidate(text.at(j)))
            ++j;
        QList<qsizetype> starts{i};
        // A label's colon may lead the run: in "addr:2001:db8::1" the run is ":2001:db8::1", and
        // the second start skips the colon. A leading "::" belongs to the address and is kept.
        const qsizetype k = text.indexOf(u':', i);
        if (k >= 0 && k < j && k + 1 < j && text.at(k + 1) != u':')
            starts.append(k + 1);
        QList<qsizetype> ends{j};
        // Cuts off sentence dots and one lone colon after the address; a closing "::" stays.
        qsizetype t = j;
        while (t > i && text.at(t - 1) == u'.')
            --t;
        if (t > i + 1 && text.at(t - 1) == u':' && text.at(t - 2) != u':')
            --t;
        if (t != j)
            ends.append(t);
        // Leaves out a port: 2001:db8::1:50600 fails as a whole because a group has at most four
        // digits, but passes up to the last colon and gives [ip]:50600.
        const qsizetype c = text.lastIndexOf(u':', j - 1);
        if (c > i && text.at(c - 1) != u':')
            ends.append(c);
        bool accepted = false;
        for (qsizetype s : starts) {
            for (qsizetype e : ends) {
                if (e - s < 3)
                    continue;
                if (s > 0 && isIpWordCharacter(text.at(s - 1)))
                    continue;
                if (e < n && isIpWordCharacter(text.at(e)))
                    continue;
                if (!SentryScrub::isIpv6Literal(QStringView(text).sliced(s, e - s)))
                    continue;
                qsizetype from = s, to = e;
                // The brackets go with the address, so [2001:db8::1]:443 becomes [ip]:443.
                if (from > 0 && to < n && text.at(from - 1) == u'[' && text.at(to) == u']')
                    --from, ++to;
                out += QStringView(text).sliced(mark, from - mark);
                out += u"[ip]"_s;
                mark = to;
                any = accepted = true;
                break;
            }
            if (accepted)
                break;
        }
        cursor = j;
    }
    if (!any)
        return text;
    out += QStringView(text).sliced(mark);
    return out;
}

QString replaceIpv4(const QString &text) {
    // The look-arounds keep out longer dotted numbers such as 1.2.3.4.5, yet allow the full stop
    // after an address; the range of each part is checked afterwards.
    static const QRegularExpression ipv4 =
        SentryScrubDetail::asciiPattern(u"(?<![0-9.])[0-9]{1,3}(?:\\.[0-9]{1,3}){3}(?![0-9]|\\.[0-9])"_s);
    return SentryScrubDetail::replaceAll(text, ipv4, [](const QRegularExpressionMatch &m) {
        return SentryScrub::isIpv4Literal(m.capturedView()) ? u"[ip]"_s : m.captured();
    });
}

} // namespace

// Each part has one to three digits and is at most 255; leading zeros pass.
bool SentryScrub::isIpv4Literal(QStringView text) {
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

bool SentryScrub::isIpv6Literal(QStringView text) {
    if (text.size() < 2 || text.contains(u":::"))
        return false;
    const qsizetype first = text.indexOf(u"::");
    if (first >= 0 && text.indexOf(u"::", first + 1) >= 0)
        return false;
    QList<QStringView> groups;
    // A dotted quad ends the address: before a "::" it has groups after it in the address.
    qsizetype beforeGap = 0;
    if (first < 0) {
        for (QStringView g : text.split(u':'))
            groups.append(g);
    } else {
        appendGroups(groups, text.first(first));
        beforeGap = groups.size();
        appendGroups(groups, text.sliced(first + 2));
    }
    if (groups.isEmpty())
        return false;
    int pieces = 0;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QStringView group = groups.at(g);
        if (group.contains(u'.')) {
            if (g != groups.size() - 1 || g < beforeGap || !isIpv4Literal(group))
                return false;
            pieces += 2;
            continue;
        }
        if (group.isEmpty() || group.size() > 4)
            return false;
        for (QChar c : group)
            if (!isHexDigitChar(c))
                return false;
        pieces += 1;
    }
    // Without a gap all eight groups must be written, so the time 12:30:45 is no address; a "::"
    // stands for at least one group, which leaves seven at most.
    return first < 0 ? pieces == 8 : pieces <= 7;
}

QString SentryScrubDetail::replaceIps(const QString &text) {
    return replaceIpv4(replaceIpv6(text));
}

// A host name is returned trimmed; a host in which an address is found gives an empty tag, not a
// masked one.
QString SentryScrub::edgeHostTag(const QString &host) {
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return SentryScrubDetail::replaceIps(trimmed) == trimmed ? trimmed : QString();
}
