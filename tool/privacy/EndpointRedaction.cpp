#include "tool/privacy/EndpointRedaction.h"

#include "tool/privacy/AsciiMatch.h"
#include "tool/privacy/CharSearch.h"
#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/LineProbe.h"
#include "tool/privacy/PercentEscape.h"
#include "tool/privacy/RedactedValues.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace Redaction {

using PercentEscape::isEscapeAt;

namespace {

// What the host-name boundaries treat as part of a word: ASCII letters and digits, "_", "."
// and "-". A table: the host-name scan asks it of every character of a line.
constexpr std::array<bool, 128> HostRunChars = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c)
        table[c] = isAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
    return table;
}();
bool isHostRunChar(char16_t c) {
    return c < 128 && HostRunChars[c];
}

bool isAsciiDigit(char16_t c) {
    return c >= '0' && c <= '9';
}

// Digits from i on; i is left after them.
qsizetype skipDigits(QStringView text, qsizetype &i) {
    const qsizetype start = i;
    while (i < text.size() && isAsciiDigit(text.at(i).unicode()))
        ++i;
    return i - start;
}

// The pre-release tag glued to a version ("rc1" of "1.2.3.4rc1", "beta2", "dev"): in any letter
// case, then digits, and no more of a word after it.
qsizetype preReleaseTagEnd(QStringView text, qsizetype at) {
    static constexpr QStringView tags[] = {u"alpha", u"beta", u"dev", u"pre", u"rc"};
    // ASCII letters are folded by hand; a character beyond ASCII leaves the comparison to Qt's
    // case folding.
    const auto tagAt = [&text, at](QStringView tag) {
        for (qsizetype k = 0; k < tag.size(); ++k) {
            const char16_t c = text.at(at + k).unicode();
            if (c >= 0x80)
                return text.mid(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0;
            if (lowerAscii(c) != tag.at(k).unicode())
                return false;
        }
        return true;
    };
    for (const QStringView tag : tags) {
        if (at + tag.size() > text.size() || !tagAt(tag))
            continue;
        qsizetype i = at + tag.size();
        skipDigits(text, i);
        if (i < text.size() && (isAsciiLetter(text.at(i).unicode()) || text.at(i) == u'_'))
            return -1;
        return i;
    }
    return -1;
}

// A version: an optional "v", numbers joined by dots, at least two, and an optional tag after a
// dash ("6.4.2", "v1.2.3-rc.1"). Read once from the left: no shorter reading of a part could
// leave a text the rest accepts.
bool isVersion(QStringView run) {
    qsizetype i = 0;
    if (i < run.size() && (run.at(i) == u'v' || run.at(i) == u'V'))
        ++i;
    if (skipDigits(run, i) == 0)
        return false;
    int parts = 1;
    while (i + 1 < run.size() && run.at(i) == u'.' && isAsciiDigit(run.at(i + 1).unicode())) {
        ++i;
        skipDigits(run, i);
        ++parts;
    }
    if (parts < 2)
        return false;
    if (i == run.size() || preReleaseTagEnd(run, i) == run.size())
        return true;
    if (run.at(i) != u'-')
        return false;
    for (++i; i < run.size(); ++i) {
        const char16_t c = run.at(i).unicode();
        if (!isAsciiAlnum(c) && c != '.' && c != '-')
            return false;
    }
    return true;
}

// A recommendation's number: one letter, then numbers after dots, each with up to two letters
// ("G.711", "H.264", "G.729a", "T.38").
bool isRecommendation(QStringView run) {
    if (run.isEmpty() || !isAsciiLetter(run.front().unicode()))
        return false;
    qsizetype i = 1;
    int parts = 0;
    while (i < run.size()) {
        if (run.at(i) != u'.')
            return false;
        ++i;
        if (skipDigits(run, i) == 0)
            return false;
        for (int letters = 0; letters < 2 && i < run.size() && isAsciiLetter(run.at(i).unicode()); ++letters)
            ++i;
        ++parts;
    }
    return parts > 0;
}

// Whether a whole run of host-run characters is a name the resolver would look up:
// "localhost", or dot-separated labels of ASCII letters, digits and "-", at least two, with a
// letter somewhere. Labels may start or end with "-" ("a-.example.com", "-bad.1x") and the
// last may start with a digit ("media.1x"). What a log names that way and is no host stays:
// - a version, digits and dots with an optional "v" and tag ("6.4.2", "1.0-2", "v1.2.3-rc.1",
//   "1.2.3.4rc1");
// - a top-level label of digits only: a codec or standard ("G.711", "H.264", "T.38", "Q.850");
// - up to three labels of one letter each, an abbreviation ("i.e", "e.g", "U.S.A"), except in
//   a host's place (hostPlace: a URI's host, an SDP address, a Via's sent-by), where it is a host;
// - a recommendation's number with a letter after it ("G.729a");
// - a QML enum name ("Text.PlainText", "Qt.Horizontal"): no top-level label is camel-cased.
// One pass over the run, then a few checks of its first and last label.
constexpr int MaxAbbreviationLetters = 3;
constexpr QStringView Localhost = u"localhost";
bool isLocalhost(QStringView run) {
    return run.size() == Localhost.size() && run.compare(Localhost, Qt::CaseInsensitive) == 0;
}

bool isHostName(QStringView run, bool hostPlace) {
    if (isLocalhost(run))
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
    if (labels < 2 || !letter || (singleLetters && labels <= MaxAbbreviationLetters && !hostPlace))
        return false;
    const auto allDigits = [](QStringView label) {
        return std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (allDigits(top))
        return false;
    if (isVersion(run) || isRecommendation(run))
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

// Does the text before `start` put a host there: a URI's host after its user's "@" or its scheme
// ("sip:bob@a.b", "sip:a.b", "https://a.b"), an SDP address after its type ("IN IP4 a.b"), a
// Via's sent-by after its protocol ("SIP/2.0/TCP a.b")? Only a run of one-letter labels asks.
bool standsInHostPlace(QStringView text, qsizetype start) {
    if (start == 0)
        return false;
    // Most runs asked about follow none of these characters ("SIP/2.0", "v6.4.2"): they are told
    // by the one character before them. Letters are compared by hand, in ASCII.
    const char16_t last = text.at(start - 1).unicode();
    if (last == '@')
        return true;
    const auto endsWithLower = [&text, start](std::u16string_view word) {
        if (start < qsizetype(word.size()))
            return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lowerAscii(text.at(start - qsizetype(word.size()) + qsizetype(k)).unicode()) != word[k])
                return false;
        return true;
    };
    if (last == '/')
        return endsWithLower(u"://");
    if (last == ':')
        return endsWithLower(u"sip:") || endsWithLower(u"sips:");
    if (last != ' ' && last != '\t')
        return false;
    qsizetype end = start;
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    qsizetype word = end;
    while (word > 0 && !text.at(word - 1).isSpace())
        --word;
    const QStringView token = text.mid(word, end - word);
    if (token.compare(u"IP4", Qt::CaseInsensitive) == 0 || token.compare(u"IP6", Qt::CaseInsensitive) == 0)
        return true;
    return token.startsWith(u"SIP/2.0/", Qt::CaseInsensitive) && token.size() > 8;
}

// Does the run at `start` stand in a path: after one "/" (or three, "file:///"), not after the
// two of a URL's host ("https://pbx.example.com")?
bool standsInPath(QStringView text, qsizetype start) {
    qsizetype slashes = 0;
    while (start - slashes > 0 && text.at(start - slashes - 1) == u'/')
        ++slashes;
    return slashes == 1 || slashes >= 3;
}

// A name in reverse domain order, as a bus name or an application id is written
// ("org.freedesktop.Notifications", "com.example.App"): three labels at least, the first a
// top-level domain no host name starts with. A host run is ASCII: its letters are folded by hand.
bool isReverseDomainName(QStringView run) {
    static constexpr std::u16string_view tops[] = {u"org.", u"com.", u"net.", u"io."};
    if (std::count(run.begin(), run.end(), u'.') < 2)
        return false;
    return std::any_of(std::begin(tops), std::end(tops), [&run](std::u16string_view top) {
        if (run.size() < qsizetype(top.size()))
            return false;
        for (std::size_t k = 0; k < top.size(); ++k)
            if (lowerAscii(run.at(qsizetype(k)).unicode()) != top[k])
                return false;
        return true;
    });
}

// A host name standing as a folder of a path ("/api/v1/edges/edge-01.pbx.example.com/status"): three
// labels at least, in lower case, the last of two letters or more. A folder's dotted name is
// seldom so ("/tmp/app-demo.Xq3r", "qrc:/qt-project.org", "QtQuick.Controls.Basic").
bool isHostInPath(QStringView run) {
    if (std::count(run.begin(), run.end(), u'.') < 2)
        return false;
    for (const QChar c : run)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            return false;
    const QStringView last = run.mid(run.lastIndexOf(u'.') + 1);
    return last.size() >= 2 && std::all_of(last.begin(), last.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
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

// Four runs of ASCII digits joined by single dots, as every IPv4 address the expressions find
// has: a text without them is not searched.
bool hasDottedQuad(QStringView text) {
    int groups = 0;         // digit groups joined so far, the current one included
    bool inDigits = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isAsciiDigit(c)) {
            if (!inDigits)
                ++groups;
            inDigits = true;
            if (groups >= 4)
                return true;
        } else if (c == '.' && inDigits) {
            inDigits = false;
        } else {
            groups = 0;
            inDigits = false;
        }
    }
    return false;
}

// Host names become "[endpoint]". A name starts where no letter, digit, "_", "." or "-"
// stands before it and must reach the end of that run of characters, so each run is looked
// at once and the scan stays linear however long the run (a pattern with nested repetition
// needs quadratic time on "a.a.a.…" and gives up on long ones). With keepPercentEscapes a
// run that starts on the two hex digits of a "%XX" escape is no name.
// onlyDottedRuns: the text is known to hold no "localhost" in any letter case, so that a run
// without a "." (one label) is no name; the scan then goes from one "." to the next and reads
// only the runs around them.
// digitsTaken: the ASCII digits of the names replaced, added to.
QString redactHostNames(const QString &text, bool keepPercentEscapes, Loopback loopback, Paths paths,
                        bool onlyDottedRuns, int &digitsTaken) {
    static const QString marker = u"[endpoint]"_s;
    CopyOnChange out(text);
    qsizetype i = 0;
    while (i < text.size()) {
        if (onlyDottedRuns) {
            const qsizetype dot = indexOfChar(text, i, u'.');
            if (dot < 0)
                break;
            // Back to the start of the dot's run; the character at i ends the run before it.
            const qsizetype runFloor = i;
            i = dot;
            while (i > runFloor && isHostRunChar(text.at(i - 1).unicode()))
                --i;
        } else if (!isHostRunChar(text.at(i).unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        int dots = 0;
        while (i < text.size() && isHostRunChar(text.at(i).unicode())) {
            dots += text.at(i) == u'.' ? 1 : 0;
            ++i;
        }
        // A final "." before a blank or the end is a full stop or the root of a fully
        // qualified name: it ends the host and stays.
        const bool fullStop = text.at(i - 1) == u'.' && (i == text.size() || text.at(i).isSpace());
        const qsizetype end = fullStop ? i - 1 : i;
        // A name has two labels at least, or is "localhost": most words are neither.
        if (dots - (fullStop ? 1 : 0) == 0 && end - start != qsizetype(std::size("localhost") - 1))
            continue;
        const QStringView run = QStringView(text).mid(start, end - start);
        if (keepPercentEscapes && isEscapeAt(text, start - 1))
            continue;
        if (!isHostName(run, false) && !(standsInHostPlace(text, start) && isHostName(run, true)))
            continue;
        if (loopback == Loopback::Kept && isLocalhost(run))
            continue;
        if (paths == Paths::Kept && ((standsInPath(text, start) && !isHostInPath(run)) || isReverseDomainName(run)))
            continue;
        // A carriage return there is the file rules' reading of a written "\r", as in a path
        // "C:\app\readme.txt".
        if (start > 0 && (text.at(start - 1) == u'/' || text.at(start - 1) == u'\\' || text.at(start - 1) == u'\r')
            && isSourceFileName(run))
            continue;
        out.replace(start, end, marker, run);
        digitsTaken += int(std::count_if(run.begin(), run.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }));
    }
    return out.finish();
}

} // namespace

// keepPercentEscapes: a match may not start on the two hex digits of a "%XX" escape. The
// file rules need that, or "alice%40example.com" would lose its "%40" to the host-name pass
// and the user part would then escape the percent-run pass, which only sees valid escapes.
QString redactEndpoints(QString text, bool keepPercentEscapes, Loopback loopback, Paths paths) {
    LineProbe probe(text);
    return redactEndpoints(std::move(text), probe, keepPercentEscapes, loopback, paths);
}

bool endsWithLoopbackBeforePort(QStringView text) {
    if (!text.endsWith(u':'))
        return false;
    const QStringView host = text.chopped(1);
    const auto endsWord = [&host](qsizetype length) {
        return host.size() == length || !isHostRunChar(host.at(host.size() - length - 1).unicode());
    };
    if (host.endsWith(u"[::1]"))
        return true;
    if (host.size() >= 9 && host.right(9).compare(u"localhost", Qt::CaseInsensitive) == 0)
        return endsWord(9);
    // The address ends the text, so its longest form ("127.255.255.255") and the character
    // before it are all the expression reads: the rest of a long line is not looked at again
    // for each port in it.
    constexpr qsizetype LongestAddressAndOneBefore = 16;
    const QStringView tail = host.right(LongestAddressAndOneBefore);
    static const LazyExpression ipv4Loopback = compile(uR"re((?<![\w.])127(?:\.[0-9]{1,3}){3}\z)re"_s);
    return tail.contains(u"127.") && ipv4Loopback.get().match(tail.toString()).hasMatch();
}

QString redactEndpoints(QString text, LineProbe &probe, bool keepPercentEscapes, Loopback loopback, Paths paths) {
    static const QString escapeGuard = uR"re((?!(?<=%)[0-9A-Fa-f]{2}))re"_s;
    static const QString ipv6Body = uR"re((?:[0-9a-f]{0,4}:){2,}[0-9a-f:.]*(?:%[a-z0-9_.-]+)?)re"_s;
    // A letter after the address does not make it a word: "10.0.0.1token" still names a host;
    // nor does a full stop ending a sentence ("from 10.0.0.1. Retrying").
    static const QString ipv4Body = uR"re((?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9]|\.\S))re"_s;
    static const LazyExpression ipv6 = compile(uR"re((?<![\w:]))re"_s + ipv6Body, CI);
    static const LazyExpression ipv4 = compile(uR"re((?<![\w.]))re"_s + ipv4Body);
    static const LazyExpression ipv6Guarded = compile(uR"re((?<![\w:]))re"_s + escapeGuard + ipv6Body, CI);
    static const LazyExpression ipv4Guarded = compile(uR"re((?<![\w.]))re"_s + escapeGuard + ipv4Body);

    const auto addressPasses = [&] {
        if (probe.closeColons()) {
            runPass(text, probe, keepPercentEscapes ? ipv6Guarded : ipv6, [loopback](const QRegularExpressionMatch &m) {
                const QString found = m.captured();
                if (loopback == Loopback::Kept && found == u"::1"_s)
                    return found;
                if (found.contains(u"::"_s) || found.count(u':') >= 7)
                    return u"[endpoint]"_s;
                return found; // clock times such as 12:30:45
            }, 0, [&text](qsizetype from) { return indexOfChar(text, from, u':') >= 0; });
        }
        // An ASCII text is read once by hand, which finds no address where there is none; the
        // engine searches any other only where four dotted digit groups stand.
        if (probe.has('.') && probe.asciiDigits() >= 4 && (probe.onlyAscii() || hasDottedQuad(text))) {
            const QRegularExpression &re = keepPercentEscapes ? ipv4Guarded : ipv4;
            int digitsTaken = 0;
            const auto replace = [loopback, &digitsTaken, &text](const auto &m) {
                // The address is copied only when it may stay: the file rules mask every one.
                if (loopback == Loopback::Kept && m.capturedView().startsWith(u"127."))
                    return m.captured();
                // Four numbers with a pre-release tag glued to them are a version ("1.2.3.4rc1").
                if (preReleaseTagEnd(text, m.capturedEnd()) >= 0)
                    return keepMatch();
                const QStringView address = m.capturedView();
                digitsTaken += int(std::count_if(address.begin(), address.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }));
                return u"[endpoint]"_s;
            };
            const auto mayFollow = [&text, &probe](qsizetype from) {
                return probe.onlyAscii() || hasDottedQuad(QStringView(text).mid(from));
            };
            if (probe.onlyAscii()) {
                // As runAsciiPass, but the probe is handed on as after the host names: an address
                // is a run of digits and dots, with no colon.
                QString next = mapAsciiMatches(text, [keepPercentEscapes](QStringView t, qsizetype from, AsciiMatch &m) {
                    return findIpv4(t, from, keepPercentEscapes, m);
                }, replace, 0, mayFollow);
                if (next.constData() != text.constData()) {
                    text = std::move(next);
                    probe.tookSpans(digitsTaken, 0, "[endpoint]");
                    probe.recheck('.', text);
                }
            } else {
                runPass(text, probe, re, replace, 0, mayFollow);
            }
        }
    };
    addressPasses();
    if (probe.has('.') || probe.word(Word::Localhost)) {
        // An ASCII text whose probe found no "localhost" has no name but in its dotted runs.
        const bool onlyDottedRuns = probe.onlyAscii() && !probe.word(Word::Localhost);
        int digitsTaken = 0;
        QString named = redactHostNames(text, keepPercentEscapes, loopback, paths, onlyDottedRuns, digitsTaken);
        // An address glued to a host name ("pbx.example::1") stood after a word until the name
        // went; looked at again now, as a second pass would.
        if (named.constData() != text.constData()) {
            text = std::move(named);
            // A name has no colon, and one replaced between two colons leaves them at least
            // eleven apart.
            probe.tookSpans(digitsTaken, 0, "[endpoint]");
            probe.recheck('.', text);
            addressPasses();
        }
    }
    return text;
}

} // namespace Redaction
