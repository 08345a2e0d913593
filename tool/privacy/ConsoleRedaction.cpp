#include "tool/privacy/ConsoleRedaction.h"

#include "tool/privacy/AsciiMatch.h"
#include "tool/privacy/CharSearch.h"
#include "tool/privacy/ConsoleShapes.h"
#include "tool/privacy/EndpointRedaction.h"
#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/LineProbe.h"
#include "tool/privacy/NumberSeparators.h"
#include "tool/privacy/RedactedValues.h"
#include "tool/privacy/SecretShapes.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace Redaction {

namespace {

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
// ("2026-12-18 10:00:00Z", and the log's own "2027-01-02 21:36:26:123"); a version or a decimal count with an optional pre-release and build
// tag ("6.4.2", "v2.14.1", "0.35", "6.3.0-ci.6215+z9i8v84ez", "1.2.3.4rc1"). A version's first number has no
// leading zero ("06.12.34" is a number written with dots). Digits inside a word
// ("Zq7KxWvMpQrT", "agent4915112345678") are no such shape: a token's or a secret's part.
const QString ConsoleReadableShape = uR"re((?:(?<![\p{L}\p{M}\p{N}_.+])|(?<=(?<![\p{L}\p{M}\p{N}_])[vV]))(?:)re"
    uR"re([0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?(?:[.,][0-9]{1,9})?(?![0-9:\p{L}\p{M}_])|)re"
    uR"re((?:19|20)[0-9]{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12][0-9]|3[01]))re"
    uR"re((?:[T ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]{1,9}|:[0-9]{3})?)?(?:Z|[+-][0-9]{2}:?[0-9]{2})?)?(?![0-9:\p{L}\p{M}_-])|)re"
    uR"re((?:0|[1-9][0-9]{0,3})(?:\.[0-9]{1,4}){1,3}(?:(?i:alpha|beta|dev|pre|rc)[0-9]*)?)re"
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

// A memory address as Qt prints an object ("QThread(0x55d0c0a1b2c0)"): "0x" and hex digits
// standing alone. Only one with a hex letter is taken as an address; "0x" before decimal
// digits alone may be a number written so, and is masked.
const QString ConsolePointer = uR"re((?<![\p{L}\p{M}\p{N}_.+])0x[0-9a-fA-F]{4,16}(?![0-9A-Za-z_]))re"_s;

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

bool isReadableVersion(QStringView version) {
    const qsizetype tagAt = [&version] {
        for (qsizetype i = 0; i < version.size(); ++i)
            if (version.at(i) == u'-' || version.at(i) == u'+' || version.at(i) == u'~')
                return i;
        return version.size();
    }();
    if (digitCount(version.left(tagAt)) > MaxVersionDigits)
        return false;
    qsizetype run = 0;
    for (qsizetype i = tagAt; i < version.size(); ++i) {
        run = (version.at(i) >= u'0' && version.at(i) <= u'9') ? run + 1 : 0;
        if (run > MaxVersionDigits)
            return false;
    }
    return true;
}

// Whether the character is part of a word a digit run could belong to. ASCII holds no mark and
// no letter but its own: told without QChar's tables (a call each, at every run's both ends).
bool isWordCharacter(QChar c) {
    if (c.unicode() < 0x80)
        return isAsciiLetter(c.unicode()) || c == u'_';
    return c.isLetter() || c.isMark();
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

bool holdsHexLetter(QStringView hex) {
    for (QChar c : hex)
        if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
            return true;
    return false;
}

// An acronym with a digit or a few at its end ("UTF8", "MP3", "IPV6"): at least two ASCII
// capitals and up to three digits, standing alone. As few digits stand alone readable anyway.
bool endsAcronym(const QString &text, qsizetype start, qsizetype end) {
    if (end - start > MaxReadableRunDigits || (end < text.size() && (isWordCharacter(text.at(end)) || text.at(end).isDigit())))
        return false;
    for (qsizetype i = start; i < end; ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    qsizetype letters = start;
    while (letters > 0 && text.at(letters - 1) >= u'A' && text.at(letters - 1) <= u'Z')
        --letters;
    return start - letters >= 2 && (letters == 0 || !(isWordCharacter(text.at(letters - 1)) || text.at(letters - 1).isDigit()));
}

// A run of up to six digits in a file path ("/home/ux12345/p/build", "/tmp/app-demo.Xq3r/state",
// "qrc:/qt/qml/App/Main2.qml"): a folder's or a file's name, no one's number; a longer run is
// masked as anywhere else. A path is a word (what no blank or quote ends) starting with "/",
// "~/", "./", "../" or ":/", or with a scheme and a path, not a host ("qrc:/", "file:///"). Each
// run asks where its word starts; the words are read once, left to right, as the runs come.
constexpr int MaxPathRunDigits = 6;
class PathWords {
public:
    explicit PathWords(const QString &text) : m_text(text) {}
    // Whether the word the position stands in is a path, for positions asked in increasing order.
    bool inPath(qsizetype at) {
        for (; m_scanned < at; ++m_scanned) {
            if (m_text.at(m_scanned).isSpace() || m_text.at(m_scanned) == u'"' || m_text.at(m_scanned) == u'\'')
                m_wordStart = m_scanned + 1;
            else if (m_text.at(m_scanned) == u'?' && m_queryAt < m_wordStart)
                m_queryAt = m_scanned;
        }
        // A path ends at its query: the values after the "?" are no folder's name
        // ("/verify?code=738291").
        if (m_queryAt >= m_wordStart)
            return false;
        // Read by hand: the word's first characters, then its letters up to the first ":/" (a
        // scheme is letters only, so a word whose first ":/" comes after anything else has none).
        // The letters a word starts with are counted once for all the runs in it: counted again
        // at each run, a long word of runs costs the square of its length.
        const auto ch = [this, at](qsizetype i) { return m_wordStart + i < at ? m_text.at(m_wordStart + i).unicode() : u'\0'; };
        if (ch(0) == '/' || (ch(1) == '/' && (ch(0) == '~' || ch(0) == '.' || ch(0) == ':'))
            || (ch(0) == '.' && ch(1) == '.' && ch(2) == '/'))
            return true;
        if (m_lettersOf != m_wordStart) {
            m_lettersOf = m_wordStart;
            m_lettersEnd = m_wordStart;
            while (m_lettersEnd < m_text.size() && isAsciiLetter(m_text.at(m_lettersEnd).unicode()))
                ++m_lettersEnd;
        }
        const qsizetype scheme = std::min(m_lettersEnd, at) - m_wordStart;
        if (scheme == 0 || ch(scheme) != ':' || ch(scheme + 1) != '/')
            return false;
        return !(ch(scheme + 2) == '/' && ch(scheme + 3) != '/');
    }

private:
    const QString &m_text;
    qsizetype m_scanned = 0;
    qsizetype m_wordStart = 0;
    qsizetype m_lettersOf = -1; // the word start m_lettersEnd was counted from
    qsizetype m_lettersEnd = 0; // the first character after the letters the word starts with
    qsizetype m_queryAt = -1;   // the first "?" of the word, where the word has one before
};

// The port after one of this machine's own addresses ("127.0.0.1:38421", "localhost:5060"):
// a run of up to five digits, the highest port at most.
constexpr int MaxPortDigits = 5;
constexpr int MaxPort = 65535;
bool isLoopbackPort(const QString &text, qsizetype start, QStringView run) {
    // A port stands after a ":", which most runs do not.
    if (start == 0 || text.at(start - 1) != u':' || run.size() > MaxPortDigits || run.startsWith(u'0'))
        return false;
    for (QChar c : run)
        if (c < u'0' || c > u'9')
            return false;
    return run.toInt() <= MaxPort && endsWithLoopbackBeforePort(QStringView(text).left(start));
}

// Console number masking: every digit run becomes "[number]" unless it is one of the readable
// shapes above, a plain run of at most three digits standing alone ("12 items", "(3)") or
// ending a user name or an acronym, a memory address, the port of a loopback address, or a
// run of a path's names; the
// digits of a word are masked however few they are. What an expression could not look at is
// masked.
// mayNameSuite: the text may hold a suite name, whose digits stay (only then is the longer
// expression used). onlyAscii: every character of the text is ASCII.
// byHand: an ASCII text may be read by hand; without, the expression reads every run, the reading
// the hand reader is held to.
// handedOn: set, for a text read by hand, to the digits and colons the replacements took.
QString redactConsoleNumbers(const QString &text, bool mayNameSuite, bool onlyAscii, bool byHand,
                             std::optional<TakenCounts> &handedOn) {
    static const QString escapes = u"(?<escape>"_s + ConsoleControlEscape + u")|(?<encoded>"_s + ConsoleEncodedEscape
                                   + u")|(?<position>"_s + ConsoleSourcePosition + u")|(?<pointer>"_s + ConsolePointer
                                   + u")|"_s;
    static const LazyExpression readableOrNumberPlain =
        compile(escapes + u"(?<readable>"_s + ConsoleReadableShape + u")|"_s + consoleNumberRun());
    static const LazyExpression readableOrNumberWithSuites = compile(
        escapes + u"(?i:(?<suite>"_s + SuiteName + u"))|(?<readable>"_s + ConsoleReadableShape + u")|"_s + consoleNumberRun());
    const LazyExpression &readableOrNumber = mayNameSuite ? readableOrNumberWithSuites : readableOrNumberPlain;
    static const LazyExpression numberRun = compile(consoleNumberRun());
    const auto maskRuns = [](const QString &part) {
        return mapMatches(part, numberRun, [](const QRegularExpressionMatch &) { return u"[number]"_s; });
    };
    PathWords paths(text);
    const auto standsAlone = [&text](qsizetype start, qsizetype end) {
        return (start == 0 || !isWordCharacter(text.at(start - 1))) &&
               (end == text.size() || !isWordCharacter(text.at(end)));
    };
    // The groups by number, looked up once for each expression: by name, each look-up asks the
    // engine for its name table.
    struct Groups {
        int escape, encoded, position, pointer, suite, readable;
        explicit Groups(const QRegularExpression &re) {
            const QStringList names = re.namedCaptureGroups();
            escape = int(names.indexOf(u"escape"_s));
            encoded = int(names.indexOf(u"encoded"_s));
            position = int(names.indexOf(u"position"_s));
            pointer = int(names.indexOf(u"pointer"_s));
            suite = int(names.indexOf(u"suite"_s));
            readable = int(names.indexOf(u"readable"_s));
        }
    };
    static const Groups plainGroups(readableOrNumberPlain.get());
    static const Groups suiteGroups(readableOrNumberWithSuites.get());
    const Groups &group = mayNameSuite ? suiteGroups : plainGroups;
    const auto took = [](const QRegularExpressionMatch &match, int g) {
        return g >= 0 && match.capturedStart(g) >= 0;
    };
    // A plain run of digits from start to end: "[number]", or kept where it names nobody.
    const auto numberRunReplacement = [&](qsizetype start, qsizetype end) {
        const QStringView run = QStringView(text).mid(start, end - start);
        const bool withSign = run.startsWith(u'+');
        const int digits = withSign ? 0 : digitCount(run);
        const bool readable = (!withSign && digits <= MaxReadableRunDigits &&
                               (standsAlone(start, end) || endsUserName(text, start, end) || endsAcronym(text, start, end))) ||
                              isLoopbackPort(text, start, run) ||
                              (!withSign && digits <= MaxPathRunDigits && paths.inPath(start));
        return readable ? keepMatch() : u"[number]"_s;
    };
    // What each shape becomes, from start to end: its text kept (keepMatch()) or masked.
    const auto replaceShape = [&](ConsoleShape shape, qsizetype start, qsizetype end) {
        const QStringView run = QStringView(text).mid(start, end - start);
        switch (shape) {
        case ConsoleShape::ControlEscape:
        case ConsoleShape::SourcePosition:
        case ConsoleShape::Suite:
            return keepMatch();
        case ConsoleShape::Pointer:
            return holdsHexLetter(run.mid(2)) ? keepMatch() : maskRuns(run.toString());
        case ConsoleShape::EncodedEscape:
            return u"%[number]"_s;
        case ConsoleShape::Readable: {
            const bool version = std::find(run.begin(), run.end(), u'.') != run.end()
                && std::find(run.begin(), run.end(), u':') == run.end();
            return !version || isReadableVersion(run) ? keepMatch() : maskRuns(run.toString());
        }
        case ConsoleShape::NumberRun:
            break;
        }
        return numberRunReplacement(start, end);
    };
    const auto replace = [&](const QRegularExpressionMatch &m) {
        const ConsoleShape shape = took(m, group.escape)     ? ConsoleShape::ControlEscape
                                   : took(m, group.encoded)  ? ConsoleShape::EncodedEscape
                                   : took(m, group.position) ? ConsoleShape::SourcePosition
                                   : took(m, group.pointer)  ? ConsoleShape::Pointer
                                   : took(m, group.suite)    ? ConsoleShape::Suite
                                   : took(m, group.readable) ? ConsoleShape::Readable
                                                             : ConsoleShape::NumberRun;
        return replaceShape(shape, m.capturedStart(), m.capturedEnd());
    };
    // Every match starts on a digit, a "+" or a "%", or a letter that starts a suite name: an
    // ASCII text is read by hand there, as the expression reads it anchored at that place
    // (ConsoleShapes.h).
    if (byHand && onlyAscii) {
        CopyOnChange out(text);
        TakenCounts taken;
        const char16_t *const chars = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        for (qsizetype p = 0; p < size;) {
            // Without suite names only a digit, a "+" or a "%" starts a match: the others are
            // passed eight at a time.
            if (!mayNameSuite && (p = indexOfDigitOr(text, p, u'+', u'%')) < 0)
                break;
            const char16_t c = chars[p];
            // A suite name starts no word's second letter.
            const bool suiteStart = mayNameSuite && isAsciiLetter(c)
                && !(p > 0 && (isAsciiAlnum(chars[p - 1]) || chars[p - 1] == '_' || chars[p - 1] == '-'));
            if (!(c >= '0' && c <= '9') && c != '+' && c != '%' && !suiteStart) {
                ++p;
                continue;
            }
            const std::optional<ConsoleShapeMatch> m = readConsoleShape(text, p, mayNameSuite);
            if (!m) {
                ++p;
                continue;
            }
            const QString replacement = replaceShape(m->shape, p, m->end);
            const QStringView matched = QStringView(text).mid(p, m->end - p);
            if (!replacement.isNull())
                taken.replaced(matched, replacement);
            out.replace(p, m->end, replacement, matched);
            p = m->end;
        }
        handedOn = taken;
        return out.finish();
    }
    return mapMatches(text, readableOrNumber, replace);
}

} // namespace

QString redactConsoleOnce(const QString &text) {
    return redactConsoleOnce(text, Shortcuts::Taken);
}

QString redactConsoleOnce(const QString &text, Shortcuts shortcuts) {
    LineProbe probe = shortcuts == Shortcuts::Taken ? LineProbe(text) : LineProbe(text, LineProbe::Unprobed{});
    return redactConsoleOnce(text, probe);
}

QString redactConsoleOnce(const QString &text, LineProbe &probe) {
    // Besides the credential words, any mention of a token, an API key, a digest HA1, an SRTP
    // inline key or an ICE password drops the line: the console shows no secret value.
    static const LazyExpression credentials = compile(
        uR"re(authorization|password|passwd|secret|credential|bearer|access[_-]?token|refresh[_-]?token|token|api[_-]?key|ha1|(?:inline|ice-pwd)[ \t]*:)re"_s,
        CI);
    // Basic credentials and digest values carry no credential word: "Basic" with a base64 value
    // (a digit, "+" or "/" in it, "=" ending it, or eight letters at least with a change of letter
    // case, so "basic mode" and "basic autH ENAbled" stay), also after a repeated "basic" (the
    // last "basic" before it is enough: "basic" is no credential, and a run of words each
    // reading the rest of the run made a long line's check quadratic), and the
    // client's digest response or cnonce with its value (the server's nonce is no secret of the
    // user's: its line is kept, its digits masked).
    static const LazyExpression basicCredentials = compile(
        uR"re(\b[Bb][Aa][Ss][Ii][Cc][ \t]+)re"
        uR"re((?:[A-Za-z0-9+/]*[0-9+/][A-Za-z0-9+/]*=*|[A-Za-z]+=+|(?=[A-Za-z]{8})[A-Za-z]*(?:[a-z][A-Z]|[A-Z]{2})[A-Za-z]*)(?![\w+/=]))re"_s);
    static const LazyExpression digestValue =
        compile(uR"re(\b(?:response|cnonce)[ \t]*=[ \t]*\"?[^\s\",;]{4,})re"_s, CI);
    // Secrets behind keys no credential word names, each only as a key with its separator (the
    // short words starting a word: "bypass", "spinning" and "compass" stay): a PIN, a one-time
    // code, a passphrase, private, master and SRTP keys, an ICE password written as JSON,
    // cookies and the server's digest response; a quoted digest response or cnonce written with
    // a ":"; SDP's key lines; a password in a URL's user info.
    static const LazyExpression keyedSecrets = compile(
        uR"re((?<![a-z])(?:pwd|pass|pin|otp|passphrase|ice_?pwd|(?:private|encryption|srtp|master|session)[_-]?key)re"
        uR"re(|rspauth|(?:set-)?cookie)(?:s|[_-]?(?:key|hash|value))?\\*['"]?[ \t]*[:=])re"
        uR"re(|\b(?:response|cnonce)(?:\\*['"][ \t]*:|[ \t]*:[ \t]*\\*['"]))re"
        uR"re(|(?<![\w-])(?:k=(?:clear|base64|uri):|a=key-mgmt:))re"_s,
        CI);
    static const LazyExpression urlPassword = compile(urlPasswordShape());
    static const LazyExpression identity = compile(uR"re((?:sips?|tel):[^\s<>\"]+)re"_s, CI);

    // Escapes are decoded before any rule looks at the text, so an encoded "@" hides nothing.
    // Only well-formed escapes: a lone "%" ("50% off") must not eat the characters after it.
    // The probe tells where neither can be: a text without surrogates is valid UTF-16. Only then:
    // decoding also drops a leading byte order mark.
    const bool decode = (probe.has('%') && text.contains(u'%')) || (probe.maySplitSurrogate() && !text.isValidUtf16());
    const QString decoded = decode ? strictPercentDecoded(text) : text;
    // Credentials are looked for before the endpoint pass: "cfg.password=x" would otherwise
    // lose its key to "[endpoint]" and keep its value.
    // A suite name ends in "ha1" but is no digest HA1: such names are set aside before the
    // credential words are looked for again.
    static const LazyExpression suiteName = compile(SuiteName, CI);
    // No suite name holds one of the words below, nor stands beside one (a name stands alone),
    // so one of them anywhere in the line names a credential however many names are set aside:
    // in an ASCII line it is found by hand, with neither search. "ha1" is what a suite name
    // holds; the words with a separator or a colon are left to the expression.
    static constexpr std::pair<Word, QStringView> plainWords[] = {
        {Word::Authorization, u"authorization"}, {Word::Token, u"token"},   {Word::Secret, u"secret"},
        {Word::Credential, u"credential"},       {Word::Bearer, u"bearer"}, {Word::Passw, u"password"},
        {Word::Passw, u"passwd"}};
    const auto holdsPlainWord = [](const QString &line, const LineProbe &lineProbe) {
        if (lineProbe.unprobed() || !lineProbe.onlyAscii())
            return false;
        return std::any_of(std::begin(plainWords), std::end(plainWords), [&](const auto &plain) {
            return lineProbe.word(plain.first) && lineProbe.mayHoldWordFrom(line, 0, plain.second);
        });
    };
    // Every suite name holds "sha": a line the probe finds none in has no name to set aside.
    const auto namesCredential = [&](const QString &line, const LineProbe &lineProbe) {
        if (holdsPlainWord(line, lineProbe))
            return true;
        if (!mentions(credentials, line))
            return false;
        if (!lineProbe.word(Word::Sha))
            return true;
        QString withoutSuites = line;
        withoutSuites.replace(suiteName.get(), u" "_s);
        return mentions(credentials, withoutSuites);
    };
    // One probe of the line serves every rule below and is kept up to date as they change it:
    // a rule whose words or characters the line lacks is not searched for. The probe answers
    // "maybe" for every word of a line with a character beyond ASCII, where the expressions'
    // letter cases reach further.
    const auto sensitive = [&](const QString &line, const LineProbe &lineProbe) {
        const bool mayNameCredential = lineProbe.anyWord(Word::Authorization, Word::Passw, Word::Secret,
                                                         Word::Credential, Word::Bearer, Word::Token, Word::Api,
                                                         Word::Ha1, Word::Inline, Word::IcePwd);
        return (mayNameCredential && namesCredential(line, lineProbe)) || (lineProbe.word(Word::Basic) && mentions(basicCredentials, line))
            || (lineProbe.anyWord(Word::Response, Word::Cnonce) && lineProbe.has('=') && mentions(digestValue, line))
            || ((lineProbe.has(':') || lineProbe.has('='))
                && lineProbe.anyWord(Word::Pwd, Word::Pass, Word::Pin, Word::Otp, Word::Key, Word::Cookie, Word::Rspauth,
                                     Word::SdpKey, Word::Response, Word::Cnonce)
                && mentions(keyedSecrets, line))
            || (lineProbe.has('@') && lineProbe.colons() > 1 && (lineProbe.unprobed() || mayHoldUrlPassword(line))
                && mentions(urlPassword, line));
    };
    const bool taken = !probe.unprobed();
    if (decoded.constData() != text.constData())
        probe.reset(decoded);
    const auto omitted = [&probe] {
        QString line = u"[sensitive log omitted]"_s;
        probe.reset(line);
        return line;
    };
    if (sensitive(decoded, probe))
        return omitted();
    QString e = redactEndpoints(decoded, probe, false, Loopback::Kept, Paths::Kept);
    const QString afterEndpoints = e;
    if (probe.colons() > 0) {
        // "[identity]" holds the word "identity" and no colon.
        runAsciiPassHandingOn(e, probe, identity, findSchemeAddress, [](const auto &) { return u"[identity]"_s; },
                              "[identity]");
        probe.wroteWord(Word::Identity);
    }
    if (probe.maybeDigit() || probe.has('%')) {
        std::optional<TakenCounts> handedOn;
        QString numbers = redactConsoleNumbers(e, probe.word(Word::Sha), probe.onlyAscii(), taken, handedOn);
        if (numbers.constData() != e.constData()) {
            e = std::move(numbers);
            if (handedOn) {
                // The markers write "[number]" (the word "number" with it) in place of digits and
                // what joins them, and hold no colon; an escape's "%" stays where it stood.
                probe.tookSpans(handedOn->digits, handedOn->colons, "[number]");
                probe.wroteWord(Word::Number);
            } else {
                probe.reset(e);
            }
        }
    }
    // A marker the identities or numbers wrote can set a host name apart: the endpoints are
    // looked for again then (on the text they left, they would find what they found).
    if (e.constData() != afterEndpoints.constData())
        e = redactEndpoints(std::move(e), probe, false, Loopback::Kept, Paths::Kept);
    // A marker written in place of a word's digits or of a host can set a credential word
    // apart ("word0cnonce=x" becomes "word[number]cnonce=x"): the line is looked at again as a
    // second pass would.
    if (e.constData() != decoded.constData() && sensitive(e, probe))
        return omitted();
    return e;
}

} // namespace Redaction
