#include "tool/privacy/FileRedaction.h"

#include "tool/privacy/AsciiMatch.h"
#include "tool/privacy/CharSearch.h"
#include "tool/privacy/EndpointRedaction.h"
#include "tool/privacy/FileRuleReaders.h"
#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/LineProbe.h"
#include "tool/privacy/ProtectedNumbers.h"
#include "tool/privacy/RedactedValues.h"
#include "tool/privacy/SecretShapes.h"

#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace Redaction {

namespace {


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

// Digit groups glued by dashes to a number's shape ("09005-88460799-25588578"): the same
// number, masked with it. Never given back, so a match ends where a reader by hand ends it.
const QString GluedDigitGroups = uR"re((?:\p{Pd}\d+)*+)re"_s;

// Blanks of any width between a key, its separator and its value ("password\u00a0=\u00a0x").
const QString Blank = uR"re([\t\p{Zs}])re"_s;
// What follows a key's separator: blanks, and the value may start on the next line
// ("password:\nhunter2").
const QString AfterSeparator = Blank + uR"re(*(?:\r?\n)re"_s + Blank + uR"re(*)?)re"_s;
// In any letter case also inside an expression that is not case-insensitive as a whole. A key
// ends in a credential word, which may take an "s" or a "_key", "_hash" or "_value" after it
// ("credentials", "secret_key", "secretKey", "password_hash"), or names a key of its own
// ("privateKey", "srtp_key", an ICE password's "icePwd"). The short words ("pwd", "pass",
// "pin", "otp") only start a word: "bypass", "spin" and "compass" name no secret.
const QString CredentialKeyWords = uR"re((?i:(?:password|passwd|passphrase|secret|token|api[_-]?key|credential|ha1)re"
    uR"re(|(?:private|encryption|srtp|master|session)[_-]?key|ice_?pwd|(?<![a-z])(?:pass|pin|otp)|(?<![a-z-])pwd))re"
    uR"re((?:s|[_-]?(?:key|hash|value))?))re"_s;
// The rules' expressions name the keys many times over, in look-aheads inside look-aheads: each
// names them by a call of the one definition (compileRule), which keeps the expressions within
// the engine's size.
const QString CredentialKeys = u"(?&credentialkey)"_s;

// An expression of the rules, with the definition of the keys it calls appended: a group that
// never matches by itself, numbered after every group the rule reads.
LazyExpression compileRule(const QString &pattern, QRegularExpression::PatternOptions options = {}) {
    if (!pattern.contains(CredentialKeys))
        return compile(pattern, options);
    return compile(pattern + u"(?(DEFINE)(?<credentialkey>"_s + CredentialKeyWords + u"))"_s, options);
}
// The digest parameters, the server's "rspauth" and "nextnonce" among them.
const QString DigestKeys = uR"re((?i:response|cnonce|nonce|opaque|rspauth|nextnonce))re"_s;
// A digest parameter's separator: its "=", or a ":" as JSON writes it, after a quoted key or before
// a quoted value ('"response": "x"', 'nonce:"x"'). A plain "Response: 200" names no parameter.
const QString DigestSeparator = u"(?:"_s + Blank + u"*=|['\"]"_s + Blank + u"*:|"_s + Blank + u"*:(?="_s + Blank + u"*['\"]))"_s;
// The SDP's keys, an SRTP inline key and an ICE password, each with its ":".
const QString MediaKeyWithColon = uR"re((?i:inline|ice-pwd))re"_s + Blank + u"*:"_s;
// A credential key and its separator, as the credential rule finds them.
const QString CredentialKeyWithSeparator = CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]"_s;
// A simple value after a key: quoted in either quote, a marker a pass wrote, or a word. What is
// glued to a closing quote goes with the value: left behind, a second pass would read it as
// part of the "[redacted]" the first one wrote and take it then. A bracketed value takes the
// rest of the entry (its brackets are matched only where a key's value is read directly).
// What is glued to a closing quote, up to a credential key with its separator: that key's own
// value is read on its own ("x\" password\":\"y\"").
// Nor does it run over a media key glued to it ('ha1=""inline: x'): that key's rule takes its value.
// Nor over a digest parameter written as JSON writes it ('"a"response": "x"'): its value stands
// after a blank, where this one's tail ends, and the key gone, its value would stay.
const QString DigestKeyWithColon = uR"re((?<![\w]))re"_s + DigestKeys + u"(?:['\"]"_s + Blank + u"*:|"_s + Blank + u"*:(?="_s + Blank
    + u"*['\"]))"_s;
const QString QuoteTail = u"(?:(?!"_s + CredentialKeyWithSeparator + u"|"_s + MediaKeyWithColon + u"|"_s + DigestKeyWithColon
    + uR"re()[^\s,;}\"])*)re"_s;
// A quoted value holds no credential key with its separator, as the rules' own quoted values do:
// a quote glued after a key ('nonce="+nonce=" secret=[{"a": ["x"]}]') would otherwise close on a
// quote inside the next key's value and leave the rest of that value outside.
const QString SimpleValue = uR"re((?:\"(?:\\.|(?!)re"_s + CredentialKeyWithSeparator + u"|"_s + DigestKeyWithColon
    + uR"re()[^\"\\])*\")re"_s + QuoteTail
    + uR"re(|'(?:\\.|(?!)re"_s + CredentialKeyWithSeparator + u"|"_s + DigestKeyWithColon + uR"re()[^'\\])*')re"_s + QuoteTail
    + uR"re(|\[redacted\]|[\[{][\s\S]*|[^\s,;}\"]+))re"_s;

// Put in front of a value: the value is not itself a credential key with its ":" or "=", nor a
// media key with its ":" ("Call-ID: ice-pwd: x", "password=inline: x"), and a value after it ("nonce= password: x", or a quoted JSON key: secret: "password":"x"). Such a
// word is the start of the next key, which its own rule then redacts; taken as this rule's
// value, it would leave the secret after it readable. Only a key standing alone (or after a
// ".", "_" or "-") counts: a value that merely ends in a key word ("Xsecret=", key material
// ending in "token=") is redacted as a value, and so is a key with nothing after it, since no
// rule would redact what follows. A key glued to a quoted or bracketed value ("password=[...")
// is a key too: the value's quote or bracket would end this rule's value and leave the rest.
const QString &notACredentialKey() {
    static const QString ahead = u"(?!(?:[^\\s,;}\\\"=:]*[._-])?"_s + CredentialKeys + Blank + uR"re(*[:=](?![^\s\p{Zs},;}\"'\[{]))re"_s
        + AfterSeparator + uR"re((?=[^\s,;}]))(?![\"'](?:[^\s\"']*[._-])?)re"_s + CredentialKeys + uR"re([\"'])re"_s + Blank
        + u"*[:=]"_s + AfterSeparator + uR"re((?=[^\s,;}])))re"_s + u"(?!(?:[^\\s,;}\\\"=:]*[._-])?"_s + MediaKeyWithColon
        + uR"re((?![^\s\p{Zs},;}\"'\[{]))re"_s + AfterSeparator + uR"re((?=[^\s,;}])))re"_s;
    return ahead;
}

// One key glued to what stands before it, with its separator: a credential key, a digest
// parameter or a media key ("x-opaque = ", "replaces=inline: "). Taken at its first end and never
// given back (an atomic group), as for glued keys below.
const QString &gluedDigestKey() {
    static const QString key = uR"re((?>['\"]?[^\s,;\"]*?['\"]?(?:)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank
        + u"*[:=]|"_s + DigestKeys + DigestSeparator + u"|"_s + MediaKeyWithColon + u")"_s + AfterSeparator + u")"_s;
    return key;
}

// A run of keys glued together with a value after them ("response=(response = x") is no
// credential of a Basic or Bearer scheme inside a value: taken as a plain run, the credential
// ended at the last key and its value stayed. The scheme's word is then the value, and the keys
// are left to their own rules.
const QString &notGluedKeysWithValue() {
    static const QString ahead = u"(?!(?>"_s + gluedDigestKey() + uR"re(+)(?=[^\s,;])))re"_s;
    return ahead;
}

// A Basic or Bearer scheme's word with what separates it from its credential.
const QString SchemeWord = u"(?i:bearer|basic)(?:"_s + Blank + u"*[:=]"_s + Blank + u"*|"_s + Blank + u"+)"_s;

// The credential after a scheme inside a value. Neither a credential key with a value of its own
// ("token: basic api-key: x"; its own rule takes that value, which taken as the credential would
// stay) nor glued keys with a value (above). It may be a run glued to further schemes, each with
// a credential of its own ("Basic username=bob1&Bearer x"), which go with it: read as a plain
// run, the credential ended at the last scheme's word and that scheme's credential stayed.
// Atomic groups as for glued keys.
const QString &schemeCredential() {
    const QString plain = uR"re((?:\[redacted\]|[^\s,;\"'{}\[\]]+))re"_s;
    static const QString value = notACredentialKey() + notGluedKeysWithValue() + uR"re((?:(?>[^\s,;\"'{}\[\]]+?\b)re"_s
        + SchemeWord + uR"re((?>[^\s,;\"'{}\[\]]*?)re"_s + SchemeWord + u")*)"_s + notACredentialKey()
        + notGluedKeysWithValue() + plain + u"|"_s + plain + u")"_s;
    return value;
}

// The Basic or Bearer scheme with its credential, as a value: the word alone is no value, the
// credential after it would stay ("token: Bearer x"). A scheme word repeated with a value of its
// own is no credential of the first ("nonce= basic basic x"): taken as one, the value after it
// would stay.
const QString &notARepeatedScheme() {
    static const QString ahead = u"(?!"_s + SchemeWord + uR"re((?:\[redacted\]|[^\s,;\"'{}\[\]])))re"_s;
    return ahead;
}
const QString SchemeWithValue = u"(?i:bearer|basic)"_s + Blank + u"+"_s + notARepeatedScheme() + schemeCredential();

// The value after glued keys, which may itself be a run glued to a Basic or Bearer scheme with a
// value of its own ("nonce= username=bob1&Bearer x"): the scheme goes with that value, and with
// any scheme repeated after it, as in gluedSchemesWithValue below; taken as a plain run, the
// scheme's word went with the value and its credential stayed. Only a scheme starting a word
// after something glued counts: a scheme standing first ("nonce= basic basic x") is left to the
// scheme's own rule, which takes the last. The scheme's value may end in a key glued into it
// with a value of its own ("e&Bearer replaces=inline: x", "a&Basic response=(response = x"),
// which goes with it; the value after such keys may be a scheme with its credential in turn,
// standing first or glued to a run ("&Bearer opaque= token: Bearer x", "a&Basic response=
// username=bob1&Bearer x"), which goes with it too. Atomic groups as for glued keys.
// A quoted value after glued keys ('Basic  nonce:"x"') goes with them: read as a plain run, the
// value ended at the last key's separator and the quoted secret stayed. A bracketed one takes
// the rest of the entry, as a bracketed simple value does ('Basic response=:Basic Xpassword=["x"').
const QString &valueAfterGluedKeys() {
    // A scheme with a ":" or "=" and a value of its own ("x password: Bearer: y") goes with it too.
    const QString keyedScheme = u"(?i:bearer|basic)"_s + Blank + u"*[:=]"_s + Blank + u"*"_s + schemeCredential();
    const QString gluedScheme = uR"re((?>[^\s,;\"'{}\[\]]+?\b)re"_s + SchemeWord + u")"_s + schemeCredential();
    static const QString value = u"(?:"_s + SchemeWithValue + u"|"_s + keyedScheme + uR"re(|(?>[^\s,;\"'{}\[\]]+?\b)re"_s
        + SchemeWord + uR"re((?>[^\s,;\"'{}\[\]]*?)re"_s + SchemeWord + u")*)"_s + notACredentialKey() + u"(?:(?>"_s + gluedDigestKey()
        + uR"re(+)(?:(?:\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'))re"_s + QuoteTail + uR"re(|[\[{][\s\S]*)|)re"_s + gluedDigestKey()
        + u"*(?:"_s + SchemeWithValue + u"|"_s + keyedScheme + u"|"_s + gluedScheme
        + uR"re(|\[redacted\]|[^\s,;\"'{}\[\]]+))|)re"_s + SimpleValue + u")"_s;
    return value;
}

// A value that ends in a credential key with its separator and a value of its own
// ("mypassword: mypassword: x", "password=mytoken= x"): the key word may be key material's
// tail or the next key, and either way what follows it is a secret. Taken as one value, the
// two go together; a key may be quoted ("x'password': \"password\":\"y\""). Each key is taken at its first end and never given back (atomic groups), so
// a run of many glued keys cannot make the match try every way of splitting it.
const QString &gluedKeysWithValue() {
    static const QString value = uR"re((?>(?>['\"]?[^\s,;}\"]*?['\"]?(?:)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank
        + u"*[:=]|"_s + MediaKeyWithColon + u")"_s + AfterSeparator + u")+)"_s + valueAfterGluedKeys();
    return value;
}

// The same for a value of a digest parameter, which may also end in another digest keyword
// ("cnonce=x-opaque = y", "nonce=mypassword=\"y\"").
const QString &gluedDigestKeysWithValue() {
    static const QString value = u"(?>"_s + gluedDigestKey() + u"+)"_s + valueAfterGluedKeys();
    return value;
}

// A call id that ends in a credential key or a media key with a value after it is no call id:
// the key's own rule redacts that value ("Call-ID: mypassword: x", "Call-ID: x=inline: y").
const QString &notAGluedCredentialKey() {
    static const QString ahead = uR"re((?![^\s,;}\"<>]*?(?:)re"_s + CredentialKeys + u"['\\\"]?"_s + Blank + u"*[:=]|"_s
        + MediaKeyWithColon + u")"_s + AfterSeparator + uR"re((?=[^\s,;}])))re"_s;
    return ahead;
}

// The same for a digest parameter and for the Basic and Bearer schemes: a value that repeats
// the keyword with a value of its own ("response=(response = x", "basic basic x") leaves it to
// the keyword's next match, and so does another digest parameter glued to its value ("nonce=
// response=(response = x"). A "[redacted]" after the repeated keyword counts as its value, so
// a second pass finds the shape the first one wrote.
const QString &notARepeatedDigestKey() {
    static const QString ahead = uR"re((?![(\[{<'\"]*)re"_s + DigestKeys + DigestSeparator + Blank + uR"re(*(?=[^\s,;])))re"_s;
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

// A value in brackets, a JSON array or object: up to the matching bracket (quoted strings may
// hold brackets), with whatever is glued to it; one that does not close takes the rest of the
// entry, since where its secret ends is unknown. Atomic groups keep a failed match linear.
const QString &bracketedValue() {
    static const QString value =
        uR"re((?<bracketed>\[(?>\"(?:\\.|[^\"\\])*\"|[^\[\]{}\"]++|(?&bracketed))*+\])re"
        uR"re(|\{(?>\"(?:\\.|[^\"\\])*\"|[^\[\]{}\"]++|(?&bracketed))*+\})[^\s,;}\"]*|[\[{][\s\S]*)re"_s;
    return value;
}


// The value of a credential key, however written: a scheme with its credential, quoted in either
// quote, bracketed, glued keys with a value after them, or a word; never a key with a value of
// its own, which that key's rule takes. Nor does a quoted value or a word run over a digest key
// written as JSON ('Nonce:"nonce=[redacted]response": "x"', where a parameter's rule left its
// marker glued to the key): that key's value would stay.
const QString &credentialValueForms() {
    static const QString value = notACredentialKey() + u"(?:"_s + SchemeWithValue
        + uR"re(|\"(?:\\.|(?!)re"_s + CredentialKeyWithSeparator + u"|"_s + DigestKeyWithColon + uR"re()[^\"\\])*\")re"_s
        + QuoteTail + uR"re(|'(?:\\.|(?!)re"_s + CredentialKeyWithSeparator + u"|"_s + DigestKeyWithColon
        + uR"re()[^'\\])*')re"_s + QuoteTail + u"|"_s + bracketedValue() + u"|"_s + gluedKeysWithValue()
        + uR"re(|\"?(?:(?!)re"_s + DigestKeyWithColon + uR"re()[^\s,;}\"])++))re"_s;
    return value;
}

// Where the user of each SDP origin line ("o=<user> <sess-id> <sess-version> ...") stands.
SpanList originUserSpans(const QString &text) {
    static const LazyExpression origin = compileRule(uR"re((?<![\w])o=([^\s]+)[ \t]+\d+[ \t]+\d+)re"_s);
    SpanList spans;
    for (QRegularExpressionMatchIterator it = origin.get().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        spans.append({m.capturedStart(1), m.capturedEnd(1)});
    }
    return spans;
}

// A digest parameter's name with its "=": a call id ends before one, whose own rule then
// redacts its value ("Call-ID cnonce=(cnonce = x").
const QString DigestParameterKey = uR"re((?<![\w]))re"_s + DigestKeys + DigestSeparator;

// The parts of a replacement joined in one allocation: a chain of "+" allocates a text at each
// step. The text is made at its size and the parts copied into it: an append per part costs
// its checks of the text's room. Every replacement has a part that is never empty, so none is
// the null "keep".
QString joined(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    for (const QStringView part : parts)
        to = std::copy(part.begin(), part.end(), to);
    return out;
}

// A call-id token already written is the whole value: what is glued to it (an escaped "\r"
// and the next header, on a second pass) is no part of the identifier. So is a "[redacted]"
// standing alone, what a percent run holding the identifier became: hashed on a second pass,
// it would turn into a token. Put first among a call id's value alternatives.
const QString CallIdTokenValue = uR"re(\[callid-[0-9a-f]{8}\]|\[redacted\](?![^\s,;}"<>])|)re"_s;

// Whether a pass's next match may begin at or after a place: one of the parts (one or two
// characters as written) or of the words (in any letter case) stands there. Each one's next
// place is kept, so a pass with many matches reads the rest of the text for it once, not after
// every match (a long list of keyed numbers without a ":" read the list to its end each time).
template <typename... Parts>
auto followingParts(const QString &text, Parts... parts) {
    return [places = std::make_tuple(NextPlace([&text, part = QStringView(parts)](qsizetype from) {
                return placeOf(text, part, from);
            })...)](qsizetype from) mutable {
        return std::apply([from](auto &...place) { return (place.standsFrom(from) || ...); }, places);
    };
}
template <typename... Words>
auto followingWords(const QString &text, const LineProbe &probe, Words... words) {
    return [places = std::make_tuple(NextPlace([&text, &probe, word = QStringView(words)](qsizetype from) {
                return probe.placeOfWord(text, from, word);
            })...)](qsizetype from) mutable {
        return std::apply([from](auto &...place) { return (place.standsFrom(from) || ...); }, places);
    };
}

// The credential after a Basic or Bearer scheme.
void redactSchemeCredentials(QString &text, LineProbe &probe) {
    // The scheme may be followed by blanks or by a ":" or "=" ("Bearer: x"); a value never starts
    // with a separator, or a second pass would read "Bearer :[redacted]" as the scheme, a blank
    // and the value ":". Running first, it takes a digest parameter or key glued into its value
    // together with that one's value ("Bearer response=(response = x"). A credential this pass
    // wrote is not taken again, nor a key glued to it ("Basic [redacted]secret:x", where a quoted
    // value ended before a key), also after the separator it wrote ("Bearer =[redacted]token:x",
    // which read as the scheme, a blank and a key glued to "=[redacted]" changed on every pass):
    // that key's own rule reads it, and the pass run twice writes what it writes once.
    static const LazyExpression bearerBasic =
        compileRule(u"\\b(bearer|basic)("_s + Blank + u"*+[:=]"_s + Blank + u"*+|"_s + Blank + u"++)"_s + notACredentialKey()
                    + notARepeatedScheme() + uR"re((?!\[redacted\]|[:=]\[redacted\]))re"_s + u"(?:"_s
                    + gluedDigestKeysWithValue() + u"|"_s + gluedSchemesWithValue() + uR"re(|(?![:=])[^\s,;\"'{}\[\]]+))re"_s, CI);
    if (!probe.anyWord(Word::Bearer, Word::Basic))
        return;
    runPass(text, probe, bearerBasic, [](const QRegularExpressionMatch &m) {
        const QString separator = m.captured(2);
        const bool keyed = separator.contains(u':') || separator.contains(u'=');
        return m.captured(1) + (keyed ? separator : u" "_s) + u"[redacted]"_s;
    }, 0, followingWords(text, probe, u"bearer", u"basic"));
}

// Secrets the key rules below do not read, each gone whole before they run: a password in a
// URL's user info, a key or value whose quotes are escaped (a JSON body or a SIP message logged
// as a string), cookies and SDP key lines. Each writes "[redacted]" in place of the secret,
// which it then keeps.
void redactSecretsBeyondKeys(QString &text, LineProbe &probe) {
    // "https://bob:x@", "ldap://cn=admin:x@", and the ICE and SIP schemes written without "//"
    // ("turn:alice:x@turn.example.com"). The user stays; the endpoint pass takes the host.
    static const LazyExpression urlPassword = compileRule(urlPasswordShape());
    // A key whose quotes are escaped ('{\"password\":\"x\"}'), or a key before a value whose
    // quotes are ('response=\"x\"'): the value runs to its closing escaped quote, or to the end
    // of the line without one, and goes with its quotes.
    static const QString escapedQuote = uR"re(\\+[\"'])re"_s;
    static const QString anyKey = u"(?:"_s + CredentialKeys + u"|"_s + DigestKeys
        + uR"re(|(?i:(?:proxy-)?authorization|(?:set-)?cookie)))re"_s;
    static const LazyExpression escapedValue = compileRule(
        u"("_s + anyKey + u")((?:"_s + escapedQuote + u")?"_s + Blank + u"*[:=]"_s + Blank + u"*(?="_s + escapedQuote + u")|"_s
            + escapedQuote + Blank + u"*[:=]"_s + Blank + u"*)((?:"_s + escapedQuote + u"(?:(?!"_s + escapedQuote
            + uR"re()[^\r\n])*+(?:)re"_s + escapedQuote + uR"re()?|[^\s,;}\\"]+)))re"_s);
    // A cookie header's whole value, or a quoted one.
    static const LazyExpression cookie = compileRule(uR"re(\b((?i:(?:set-)?cookie)['"]?)re"_s + Blank + u"*[:=]"_s + Blank
                                                 + uR"re(*)(\[redacted\](?![^\s,;}])|"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'|[^\r\n]*))re"_s);
    // SDP's key lines: an encryption key ("k=clear:", "k=base64:", "k=uri:") and a key-management
    // protocol's data ("a=key-mgmt:mikey AQAF..."), each to the end of its line.
    static const LazyExpression sdpKey = compileRule(
        uR"re((?<![\w-])((?i:k=(?:clear|base64|uri):|a=key-mgmt:[\t ]*[^\s]+[\t ]+))([^\r\n]+))re"_s);
    const auto keepRedacted = [](int group) {
        return [group](const QRegularExpressionMatch &m) {
            if (m.capturedView(group) == u"[redacted]")
                return keepMatch();
            const QStringView all = m.capturedView();
            return joined({all.left(m.capturedStart(group) - m.capturedStart()), u"[redacted]",
                           all.mid(m.capturedEnd(group) - m.capturedStart())});
        };
    };
    if (probe.has('@') && probe.colons() > 1 && (probe.unprobed() || mayHoldUrlPassword(text)))
        runPass(text, probe, urlPassword, keepRedacted(2), 0, followingParts(text, u"@"));
    if (probe.has('\\'))
        runPass(text, probe, escapedValue, keepRedacted(3), 0, followingParts(text, u"\\"));
    if (probe.word(Word::Cookie))
        runPass(text, probe, cookie, keepRedacted(2));
    if (probe.anyWord(Word::SdpKey, Word::Key))
        runPass(text, probe, sdpKey, keepRedacted(2));
}

// The rules on a text whose probe is given; the probe is kept up to date.
QString redactFileRules(QString text, LineProbe &probe) {
    // What every match of a pass holds, asked of the rest of the text after each match: a
    // character or text as written, or a word in any letter case.
    const auto holds = [&text](auto... parts) { return followingParts(text, parts...); };
    const auto holdsWord = [&text, &probe](auto... words) { return followingWords(text, probe, words...); };
    static const LazyExpression callIdHeader =
        compileRule(uR"re(\b(call-?id|call_id)([ \t]*[:=][ \t]*|[ \t]+)(<[^\s>]*>|)re"_s + CallIdTokenValue + notACredentialKey()
                    + notAGluedCredentialKey() + notARepeatedScheme() + uR"re((?:(?!)re"_s + DigestParameterKey + uR"re()[^\s,;}"<>])+))re"_s,
                CI);
    static const LazyExpression replacesId =
        compileRule(uR"re(\b(replaces)([ \t]*[:=][ \t]*)()re"_s + CallIdTokenValue + notACredentialKey() + notAGluedCredentialKey() + notARepeatedScheme() + uR"re((?:(?!%3b|)re"_s + DigestParameterKey + uR"re()[^\s;,&"<>])+))re"_s, CI);
    static const LazyExpression callIdCompact =
        compileRule(uR"re((?:^|(?<=\s))i:([ \t]*)(<[^\s>]+>|)re"_s + CallIdTokenValue + notACredentialKey() + notAGluedCredentialKey() + notARepeatedScheme()
                    + uR"re((?:(?!)re"_s + DigestParameterKey + uR"re()[^\s,;}"<>]){4,}))re"_s, ML);
    // A "[redacted]" already in the text is no value of its own: what follows it is redacted
    // as any other value. Redacting the output again still changes nothing, because a quoted
    // value keeps its quotes and a value ended by "}" keeps the "}" (group 2), so the second
    // run finds the same shape it replaced the first time. A quoted value holds no digest
    // parameter or credential key: a quote closing on that key's own quote
    // ('Authorization:"7 cnonce = "x"') would take the key and leave its value outside; the
    // value then runs to the "}" or the end of the line instead. Nor is the backslash before
    // such a key an escape that hides it ('Authorization:"x\response="y"').
    // The rest of the line, and of each continuation line, stops before a credential key with
    // its separator at the end of the line: that key's value stands on the next line
    // ("Authorization: x password:\ny", "Authorization:\n x password:\ny"), where its own rule
    // finds it.
    static const QString beforeKeyAtLineEnd =
        u"(?:(?!"_s + CredentialKeyWithSeparator + uR"re([ \t]*\r?\n)[^\n\r])*)re"_s;
    static const LazyExpression authHeader =
        compileRule(uR"re(\b((?:proxy-)?authorization)['\"]?)re"_s + Blank + u"*[:=]"_s + Blank + u"*(?:"_s + notACredentialKey()
                    + uR"re((\")(?:\\(?!)re"_s + DigestParameterKey + u"|"_s + CredentialKeyWithSeparator + uR"re().|(?!)re"_s
                    + DigestParameterKey + u"|"_s + CredentialKeyWithSeparator
                    + uR"re()[^\"\\])*\"|[^\n\r}]*(\})|)re"_s + beforeKeyAtLineEnd + uR"re((?:\r?\n[ \t]+)re"_s
                    + beforeKeyAtLineEnd + u")*)"_s,
                CI | ML);
    // A quoted value holds no other digest parameter or credential key: a quote left open before one
    // ('response="66 cnonce = "x"') would otherwise close on that parameter's own quote and leave
    // its value outside. Such an open quote takes its word only. What is glued to a closing
    // quote goes with the value, as for the credential values below.
    static const LazyExpression digestParam =
        compileRule(u"\\b("_s + DigestKeys + u")"_s + Blank + u"*="_s + Blank + u"*"_s + notACredentialKey() + notARepeatedDigestKey()
                    + u"(?:"_s + gluedDigestKeysWithValue() + uR"re(|"(?:\\.|(?!)re"_s + DigestParameterKey + u"|"_s
                    + CredentialKeyWithSeparator + uR"re()[^"\\])*"(?:(?!)re"_s + DigestParameterKey + u"|"_s
                    + CredentialKeyWithSeparator + uR"re()[^\s,;"])*|"?[^\s,;"]+))re"_s,
                CI);
    // Nor does a digest uri hold a credential key: that key's own rule redacts its value.
    static const LazyExpression digestUri = compileRule(
        uR"re(\b(uri)[ \t]*=[ \t]*"(?:sips?|tel):(?:(?!)re"_s + CredentialKeyWithSeparator + uR"re()[^"])*")re"_s, CI);
    // What is glued to a quoted user name's closing quote goes with it, as for the values below;
    // like a display name, a user name ends with its line.
    static const LazyExpression digestUsername =
        compileRule(uR"re(\b(username)([ \t]*=[ \t]*)()re"_s + notACredentialKey() + uR"re((?:"(?:\\[^\r\n]|[^"\\\r\n])*")re"_s + QuoteTail + u"|(?:(?!"_s
                    + MediaKeyWithColon + uR"re()[^\s,;}"])+)))re"_s, CI);
    // A quoted value holds no other key with its separator: a quote left open before one
    // ('password":"p@ss token="x"') would otherwise close on that key's own quote and leave its
    // value outside. Such an open quote takes its word only.
    // The key may end a longer word ("mypassword", "access_token"): whatever stands in front
    // of it, its value is a credential. A bare word that is itself such a key with its ":" or
    // "=" ("password: password: x") is no value: the rule then starts again at that key.
    static const LazyExpression credentialValue = compileRule(
        u"("_s + CredentialKeys + u")(['\\\"]?"_s + Blank + u"*[:=]"_s + AfterSeparator + u")("_s + credentialValueForms() + u")"_s, CI);
    // A value that ends in a key glued to it with a value of its own ("inline: password=inline: x")
    // takes that value too, as a credential key's does.
    // The key may be glued to what stands before it ("Call-ID: abcinline:x", "username=bob1inline: x"):
    // the run it ends is no value of its own, and the key's value is a secret all the same.
    static const LazyExpression mediaKey =
        compileRule(u"(inline|ice-pwd)"_s + Blank + u"*:"_s + Blank + u"*"_s + notACredentialKey() + u"(?:"_s
                    + gluedKeysWithValue() + uR"re(|[^\s\",;]+))re"_s, CI);
    // A display name ends with its line: a quote left open would otherwise run into the next
    // header and mask the digits of what stands there (a call-id token among them). The compact
    // forms of the headers count too ("f:", "t:", "m:", "b:", "r:"), and the called party's.
    static const LazyExpression displayName =
        compileRule(uR"re(\b(from|to|contact|remote-party-id|p-asserted-identity|p-preferred-identity|diversion|referred-by|p-called-party-id|f|t|m|b|r)([ \t]*:[ \t]*)("(?:\\[^\r\n]|[^"\\\r\n])*\p{Nd}(?:\\[^\r\n]|[^"\\\r\n])*"|[^"<>\r\n,;:]*\p{Nd}[^"<>\r\n,;:]*?(?=[ \t]*<)))re"_s, CI);
    // Every quoted name before an address is taken whole, also one without a digit, which stays:
    // its closing quote is never read as the opening quote of another name (a "[redacted]"
    // written by the first pass would otherwise lend its quote to what follows it). A name
    // closed before an address is one however many lines it spans ("\"+4930\n1234567\" <sip:"),
    // a line break in it is no end of it.
    static const LazyExpression quotedAddrDisplayName =
        compileRule(uR"re("((?:\\[\s\S]|[^"\\])*)"(?=[ \t]*<[ \t]*(?:sips?|tel):))re"_s, CI);
    static const LazyExpression userinfo = compileRule(uR"re(\b((?:sips?|tel):)([^\s<>@\"]+)@)re"_s, CI);
    static const LazyExpression telNumber = compileRule(uR"re(\btel:([^\s<>\"]+))re"_s, CI);
    static const LazyExpression origin = compileRule(uR"re((?<![\w])(o=)([^\s]+)(?=[ \t]+\d+[ \t]+\d+))re"_s);
    static const LazyExpression phoneField = compileRule(
        uR"re(\b(?:phone(?:[_-]?number)?|number|caller(?:[_-]?id)?|callee|dial|dialed|ani)(['"]?)re"_s + Blank + u"*[:=]"_s + Blank
            + uR"re(*["']?)()re"_s
            + phoneShape() + GluedDigitGroups + uR"re()(?![\w*]|\.\d))re"_s,
        CI);
    // A number an earlier pass masked ("*********0000") is no start of another: read from one of
    // its stars as a service code ("*000") it would join the number after it, and each pass
    // would mask one more.
    static const LazyExpression freeNumber =
        compileRule(uR"re((?<![\w.:])(?!(?<=\*)\**\d{4}(?!\d))()re"_s + phoneShape() + u")("_s + GluedDigitGroups
                + uR"re()(?![\w*]|\.\d))re"_s);

    // The Basic and Bearer credentials go first: a rule that takes the scheme's word as its own
    // value ("token: Bearer x", "Call-ID: Bearer x", "username=bob1&Bearer x") would leave the
    // credential after it.
    redactSecretsBeyondKeys(text, probe);
    redactSchemeCredentials(text, probe);
    if (probe.anyWord(Word::CallDashId, Word::CallId, Word::CallUnderscoreId) && mayHoldCallIdName(text, probe))
        runPassKnowingMatches(text, probe, callIdHeader, [](const auto &m) {
            // The groups make up the match: a value that is its own token keeps it.
            const QString id = m.captured(3);
            const QString token = callIdToken(id);
            if (token == id)
                return keepMatch();
            return joined({m.capturedView(1), m.capturedView(2), token});
        }, holdsWord(u"call"), nextCallIdName, [](QStringView line, qsizetype start, qsizetype nameEnd, AsciiMatch &m) {
            return knownCallIdToken(line, start, nameEnd, m) || knownPlainCallId(line, start, nameEnd, m);
        });
    if (probe.word(Word::Replaces))
        runPass(text, probe, replacesId, [](const QRegularExpressionMatch &m) {
            return m.captured(1) + m.captured(2) + callIdToken(QUrl::fromPercentEncoding(m.captured(3).toUtf8()));
        }, 0, holdsWord(u"replaces"));
    if (probe.word(Word::CompactCallId))
        runPass(text, probe, callIdCompact, [](const QRegularExpressionMatch &m) {
            const QString id = m.captured(2);
            const QString token = callIdToken(id);
            if (token == id)
                return keepMatch();
            return u"i:"_s + m.captured(1) + token;
        }, 0, holds(u"i:"));
    if (probe.word(Word::Authorization))
        runPassKnowingMatches(text, probe, authHeader, [](const auto &m) {
            if (m.capturedLength(2) > 0)
                return m.captured(1) + u": \"[redacted]\""_s;
            return joined({m.capturedView(1), u": [redacted]", m.capturedView(3)});
        }, holdsWord(u"authorization"), nextAuthorizationName, knownAuthorizationValue);
    if (probe.anyWord(Word::Nonce, Word::Response, Word::Opaque, Word::Rspauth) && probe.has('='))
        runPassKnowingMatches(text, probe, digestParam,
                [](const auto &m) {
                    // The match starts with its key: one that is the key and "=[redacted]" stays.
                    constexpr QStringView redacted = u"=[redacted]";
                    if (m.capturedLength() == m.capturedLength(1) + redacted.size() && m.capturedView().endsWith(redacted))
                        return keepMatch();
                    return joined({m.capturedView(1), u"=[redacted]"});
                },
                // Every match starts with its key and holds an "=".
                [equals = followingParts(text, u"="),
                 keys = followingWords(text, probe, u"nonce", u"response", u"opaque", u"rspauth")](qsizetype from) mutable {
                    return equals(from) && keys(from);
                }, nextDigestKey, [](QStringView line, qsizetype start, qsizetype keyEnd, AsciiMatch &m) {
                    return knownRedactedDigestValue(line, start, keyEnd, m) || knownQuotedDigestValue(line, start, keyEnd, m);
                },
                // A match is its key and value, and becomes the key and "=[redacted]": no word ends
                // the keys with an "=" ("o=" needs an "o"), and a colon the value held leaves the
                // others at least sixteen apart.
                "=[redacted]");
    // A digest parameter written with a ":", as JSON writes it: a quoted key or a quoted value
    // ('{"response": "x"}', 'nonce:"x"'). A plain "Response: 200 OK" names no parameter.
    static const LazyExpression digestColonParam = compileRule(u"\\b("_s + DigestKeys + u")((?:['\"]"_s + Blank + u"*:|"_s + Blank
                                                            + u"*:(?="_s + Blank + u"*['\"]))"_s + Blank + u"*)("_s
                                                            + credentialValueForms() + u")"_s);
    if (probe.anyWord(Word::Nonce, Word::Response, Word::Opaque, Word::Rspauth) && probe.colons() > 0
        && (probe.has('"') || probe.has('\'')) && (probe.unprobed() || !probe.onlyAscii() || mayHoldDigestKeyWithColon(text)))
        runPass(text, probe, digestColonParam, [](const QRegularExpressionMatch &m) {
            if (m.capturedView(3) == u"[redacted]")
                return keepMatch();
            return joined({m.capturedView(1), m.capturedView(2), u"[redacted]"});
        }, 0, holds(u":"));
    if (probe.word(Word::Uri) && probe.has('"'))
        runPass(text, probe, digestUri,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u"=\"[redacted]\""_s; }, 0, holdsWord(u"uri"));
    // Credentials go before the user names: masking the digits of a quoted name that holds a
    // key ("username=\"85 ha1=...\"") would turn "ha1" into "ha*", which no rule then knows.
    // A key that ends the user of an SDP origin line ("o=10.0.0.1token= 0 1 IN ...") has no
    // value: what follows is the session id, and the origin rule below still has to see the line.
    if (probe.anyWord(Word::Passw, Word::Secret, Word::Token, Word::Api, Word::Credential, Word::Ha1, Word::Pass, Word::Pwd,
                      Word::Pin, Word::Otp, Word::Key)) {
        std::optional<SpanList> originUsers;
        const QString &before = text;
        runPass(text, probe, credentialValue, [&](const QRegularExpressionMatch &m) {
            if (!originUsers)
                originUsers = originUserSpans(before);
            for (const Span &user : *originUsers)
                if (m.capturedStart() >= user.first && m.capturedStart() < user.second && m.capturedStart(3) >= user.second)
                    return keepMatch();
            if (m.capturedView(3) == u"[redacted]")
                return keepMatch();
            return joined({m.capturedView(1), m.capturedView(2), u"[redacted]"});
        }, 0, holds(u":", u"="));
    }
    if (probe.word(Word::Username))
        runPass(text, probe, digestUsername, [](const QRegularExpressionMatch &m) {
            const QStringView value = m.capturedView(3);
            if (digitCount(value) == 0 || isAlreadyMasked(value))
                return keepMatch();
            return joined({m.capturedView(1), m.capturedView(2), maskNameWithDigits(value)});
        }, 0, holdsWord(u"username"));
    if (probe.anyWord(Word::Inline, Word::IcePwd))
        runPass(text, probe, mediaKey,
                [](const QRegularExpressionMatch &m) { return m.captured(1) + u":[redacted]"_s; }, 0, holds(u":"));
    // A compact header's one letter is no word of the probe: every colon is looked at instead.
    if (probe.maybeDigit() && probe.colons() > 0 && mayHoldDisplayName(text, probe))
        // A name becomes "[redacted]", quoted or not, or has its digits turned into "*"; a
        // quoted one's colons go with it, and the marker leaves those around it ten apart.
        runAsciiPassHandingOn(text, probe, displayName, findDisplayName, [](const auto &m) {
            // Read in place: a copy is made only of what is masked.
            const QStringView name = m.capturedView(3);
            // What this rule wrote for a short quoted name, found again by the pass after a
            // changed line: the replacement below would be the match itself.
            if (name == QStringView(u"\"[redacted]\""))
                return keepMatch();
            if (isAlreadyMasked(name))
                return keepMatch();
            // A quoted name keeps its quotes, as before an address: without them a second pass
            // would read "[redacted]" and what follows up to a "<" as an unquoted name.
            if (name.startsWith(u'"') && (digitCount(name) < 7 || holdsPercentEscape(name)))
                return joined({m.capturedView(1), m.capturedView(2), u"\"[redacted]\""});
            return joined({m.capturedView(1), m.capturedView(2), maskNameWithDigits(name)});
        }, "\"[redacted]*", 0, holds(u":"));
    if (probe.maybeDigit() && probe.has('"') && probe.has('<'))
        // As the display names.
        runAsciiPassHandingOn(text, probe, quotedAddrDisplayName, findQuotedNameBeforeAddress, [](const auto &m) {
            const QStringView name = m.capturedView(1);
            if (digitCount(name) == 0 || isAlreadyMasked(name))
                return keepMatch();
            return joined({u"\"", maskNameWithDigits(name), u"\""});
        }, "\"[redacted]*", 0, holds(u"<"));
    if (probe.has('@') && probe.colons() > 0) {
        // What the users replaced took with them, for the probe handed on below.
        TakenCounts taken;
        bool tookDotOrPercent = false;
        const auto maskUser = [&](const auto &m) {
            // A user masked already ("******5678", "[user]") masks to itself and stays. Read in
            // place: a copy is made only of what is masked.
            const QStringView user = m.capturedView(2);
            const QString masked = maskedIdentityIfChanged(user);
            if (masked.isNull())
                return keepMatch();
            taken.replaced(user, masked);
            tookDotOrPercent = tookDotOrPercent || user.contains(u'.') || user.contains(u'%');
            return joined({m.capturedView(1), masked, u"@"});
        };
        if (probe.onlyAscii()) {
            // As runAsciiPass, with the probe handed on: a user becomes "[user]" or has digits
            // turned into "*". Masking moves no colon; "[user]" takes the user's colons and
            // leaves the scheme's at least eight from the next.
            QString next = mapAsciiMatches(text, findAddressUser, maskUser, 0, holds(u"@"));
            if (next.constData() != text.constData()) {
                text = std::move(next);
                probe.tookSpans(taken.digits, taken.colons, "[user]*");
                if (tookDotOrPercent) {
                    probe.recheck('.', text);
                    probe.recheck('%', text);
                }
            }
        } else {
            runPass(text, probe, userinfo, maskUser, 0, holds(u"@"));
        }
    }
    if (probe.word(Word::Tel))
        // "tel:" stays where it stood, in lower case; the number becomes "[user]", which leaves
        // the colons around it seven apart, or has its digits turned into "*".
        runAsciiPassHandingOn(text, probe, telNumber, findTelNumber, [](const auto &m) {
            // With an "@" the user part was masked above and the rest is a host for the
            // endpoint pass; masking its digits here would leave part of an address behind.
            const QStringView number = m.capturedView(1);
            if (number.contains(QChar(u'@')))
                return keepMatch();
            const QString masked = maskedIdentityIfChanged(number);
            if (masked.isNull())
                return m.capturedView().startsWith(u"tel:") ? keepMatch() : joined({u"tel:", number});
            return joined({u"tel:", masked});
        }, "tel:[user]*", 0, holdsWord(u"tel:"));
    if (probe.word(Word::Origin) && probe.asciiDigits() >= 2)
        runAsciiPass(text, probe, origin, findOriginUser, [](const auto &m) {
            static const LazyExpression leadingIpv4 = compileRule(uR"re(\A(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9.]))re"_s);
            QString user = m.captured(2);
            // An address at the start of the user is left whole for the endpoint pass.
            // An address starts with a digit: no other user is searched.
            const bool digitFirst = !user.isEmpty() && user.front() >= u'0' && user.front() <= u'9';
            const QRegularExpressionMatch address = digitFirst ? leadingIpv4.get().match(user) : QRegularExpressionMatch();
            if (address.hasMatch() && isIpv4(address.captured()))
                return m.captured(1) + address.captured() + maskKeepLastFour(user.mid(address.capturedEnd()));
            if (user.contains(u':'))
                return m.captured(1) + u"[user]"_s;
            const QString masked = maskKeepLastFour(user);
            if (masked == user)
                return keepMatch();
            return joined({m.capturedView(1), masked});
        }, 0, holds(u"o="));
    // Every phone shape holds at least seven digits.
    if (probe.asciiDigits() >= 7 && (probe.has(':') || probe.has('='))
        && probe.anyWord(Word::Phone, Word::Number, Word::Callee, Word::Dial, Word::Ani))
        runPass(text, probe, phoneField, [](const QRegularExpressionMatch &m) {
            const QString all = m.captured();
            const qsizetype numberAt = m.capturedStart(2) - m.capturedStart();
            return all.left(numberAt) + maskKeepLastFour(m.captured(2)) + all.mid(numberAt + m.capturedLength(2));
        }, 0, holds(u":", u"="));
    const qsizetype phoneRun = probe.asciiDigits() >= MinPhoneDigits ? firstPhoneRun(text, probe.onlyAscii()) : -1;
    if (phoneRun >= 0) {
        // The protected spans are found only when a number would really be masked; they are
        // always taken from the text as it stands before this pass.
        std::optional<SpanList> sdpSpans;
        std::optional<SpanList> spans;
        const QString &before = text;
        runAsciiPass(text, probe, freeNumber, findFreeNumber, [&](const auto &m) {
            // Read in place: a copy is made only of a number that is masked.
            const QStringView g = m.capturedView(1);
            const int digits = digitCount(g);
            const bool localShaped = (g.startsWith(u'0') || g.startsWith(u"(0")) && std::any_of(g.cbegin(), g.cend(), [](QChar c) {
                return c == u'.' || c.category() == QChar::Separator_Space || c.category() == QChar::Punctuation_Dash;
            });
            int threshold = 10;
            if (g.startsWith(u'+') || g.startsWith(u'*') || g.startsWith(u'#'))
                threshold = 7;
            else if (localShaped)
                threshold = 8;
            if (digits < threshold || isIpv4(g) || (localShaped && digits > 15))
                return keepMatch();
            const qint64 start = m.capturedStart();
            const qint64 end = m.capturedEnd();
            const auto within = [start, end](const SpanList &list) {
                return std::any_of(list.begin(), list.end(),
                                   [start, end](const Span &span) { return start >= span.first && end <= span.second; });
            };
            // The SDP fields first, read without the scan of every shape's words.
            if (!sdpSpans)
                sdpSpans = sdpProtectedNumberSpans(before, probe);
            if (within(*sdpSpans))
                return keepMatch();
            if (!spans)
                spans = protectedNumberSpans(before, probe);
            if (within(*spans))
                return keepMatch();
            // The groups glued to the shape go with it.
            return maskDigits(m.capturedLength(2) > 0 ? m.captured(1) + m.captured(2) : g.toString(), 4);
        }, phoneRun, [&text, &probe](qsizetype from) {
            return firstPhoneRun(text, probe.onlyAscii(), from) >= 0;
        });
    }
    return text;
}

} // namespace

QString redactFileOnce(const QString &text) {
    LineProbe probe(text);
    return redactFileOnce(text, probe);
}

QString redactFileOnce(const QString &text, LineProbe &probe) {
    static const LazyExpression percentRun = compileRule(uR"re([^\s]*%[0-9A-Fa-f]{2}[^\s]*)re"_s);
    static const LazyExpression separatorEscape = compileRule(uR"re(%(?:2e|2d|5f))re"_s, CI);
    // A key the rules find only where it starts a word, glued to an escape ("x%3bresponse =
    // x", the escape a ";"): the escape's last hex digit makes it no word's start to them, and
    // the percent runs end before the blank that stands before its value. Its value goes here,
    // unless it is a key or a Basic or Bearer scheme with a value of its own, whose rule takes
    // that ("%2EAuthorization Bearer: x"). A value that ends in a
    // key glued to it with a value of its own ("%2EAuthorization replaces=inline: x") takes that
    // value too, as a digest parameter's does: taken alone, the value after the glued key stayed.
    // Nor does its value hold a digest parameter or a credential key with its separator, as a
    // digest parameter's does not ('%1Bnonce="a nonce="+password: x'): a quote left open before
    // one closed on that parameter's quote, and the key's value after it stayed. Such an open
    // quote takes its word only.
    static const LazyExpression keyAfterEscape = compileRule(
        uR"re((?<=%[0-9A-Fa-f]{2})((?i:response|cnonce|nonce|opaque|authorization|inline|ice-pwd)))re"
        uR"re(((?:[\t\p{Zs}]*[:=][\t\p{Zs}]*|[\t\p{Zs}]+)))re"_s + notACredentialKey() + notARepeatedDigestKey()
        + notARepeatedScheme() + u"((?:"_s + gluedDigestKeysWithValue() + uR"re(|(?:"(?:\\.|(?!)re"_s + DigestParameterKey + u"|"_s
        + CredentialKeyWithSeparator + uR"re()[^"\\])*"|(?!)re"_s + CredentialKeyWithSeparator
        + uR"re()[^\s,;}"])+|"?[^\s,;}"]+)))re"_s);
    // A Basic or Bearer scheme glued so takes its credential as the scheme's own rule does, a
    // scheme or digest parameter glued into it with its value.
    static const LazyExpression schemeAfterEscape = compileRule(
        u"(?<=%[0-9A-Fa-f]{2})((?i:bearer|basic))("_s + Blank + u"*+[:=]"_s + Blank + u"*+|"_s + Blank + u"++)"_s
        + notACredentialKey() + notARepeatedScheme() + u"((?:"_s + gluedDigestKeysWithValue() + u"|"_s
        + gluedSchemesWithValue() + uR"re(|(?![:=])[^\s,;\"'{}\[\]]+))re"_s + u")"_s);

    // One scan of the line tells which of the rules below can apply; a line none of whose
    // trigger characters or words occur goes through with that scan and a few bit tests.
    QString r = text;
    const auto update = [&r, &probe](QString next) {
        if (next.constData() != r.constData()) {
            r = std::move(next);
            probe.reset(r);
        }
    };
    if (probe.maySplitSurrogate())
        update(withoutLoneSurrogates(r));
    if (probe.has('\\'))
        update(withWrittenCarriageReturns(r));
    // The schemes' credentials first here too: a key glued to an escape would take a run
    // glued to a scheme as its value and leave the scheme's credential ("x%3bresponse
    // username=bob1&Bearer x").
    if (probe.has('%')) {
        redactSecretsBeyondKeys(r, probe);
        redactSchemeCredentials(r, probe);
        for (const LazyExpression *glued : {&keyAfterEscape, &schemeAfterEscape})
            runPass(r, probe, *glued, [](const QRegularExpressionMatch &m) {
                if (m.capturedView(3) == u"[redacted]")
                    return keepMatch();
                return joined({m.capturedView(1), m.capturedView(2), u"[redacted]"});
            }, 0, followingParts(r, u"%"));
    }
    r = redactFileRules(std::move(r), probe);
    // Each percent run is decoded and read by the rules: a run whose decoded form they would
    // change goes whole, as its parts cannot be redacted in encoded form. Runs are read twice.
    // First before the endpoint pass, by the rules alone: a host name in front of an escape
    // ("cfg.password%3Dhunter2") would otherwise take the key with it, and the decoded run would
    // hold nothing the rules know. Then after it, with its markers in place, by the rules and
    // the endpoint pass: a run whose only host the endpoint pass has taken already
    // ("sip:[user]@pbx.example.com?Replaces=abc%3Bto-tag%3D1", its host now "[endpoint]")
    // stays, escapes and all, instead of going whole for a host no longer there.
    const auto percentRuns = [&r, &probe](bool withEndpoints) {
        runPass(r, probe, percentRun, [&probe, withEndpoints](const QRegularExpressionMatch &m) {
            const QString run = m.captured();
            const QString decoded = QUrl::fromPercentEncoding(run.toUtf8());
            if (decoded == run)
                return keepMatch();
            const auto harmless = [&probe, withEndpoints](const QString &plain) {
                LineProbe plainProbe = probe.of(plain);
                const QString redacted = redactFileRules(plain, plainProbe);
                return (withEndpoints ? redactEndpoints(redacted, plainProbe, false) : redacted) == plain;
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
            return keepMatch();
        }, 0, followingParts(r, u"%"));
    };
    if (probe.has('%'))
        percentRuns(false);
    r = redactEndpoints(std::move(r), probe, true);
    if (probe.has('%'))
        percentRuns(true);
    if (probe.has('\r')) {
        r.replace(u"\r\n"_s, u"\n"_s);
        r.replace(u'\r', u"\\r"_s);
        probe.reset(r);
    }
    return r;
}

} // namespace Redaction
