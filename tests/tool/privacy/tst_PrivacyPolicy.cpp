#include "tool/privacy/ConsoleRedaction.h"
#include "tool/privacy/FileRedaction.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct RedactCase {
    const char *name;
    QString input;
    QString expected;
};

struct MaskCase {
    const char *name;
    QString input;
    bool enabled;
    QString expected;
};

// Tokens are the first 8 hex digits of SHA-256 of the identifier, worked out independently.
const QString tokenA84 = u"[callid-86e65ae0]"_s; // a84b4c76e66710@pc33.example.com
const QString tokenAbc = u"[callid-604365fa]"_s; // abc123xyz
const QString tokenAngle = u"[callid-4d26110c]"_s; // <abc@host>
const QString tokenReplaces = u"[callid-1d9a377e]"_s; // 12345@host.example
const QString tokenCompact = u"[callid-c398d515]"_s; // 843817637684230@998sdasdh09

QList<RedactCase> fileCases() {
    return {
        // Call identifiers
        {"call-id header", u"Call-ID: a84b4c76e66710@pc33.example.com"_s, u"Call-ID: "_s + tokenA84},
        {"call_id key, same id same token", u"call_id=abc123xyz;"_s, u"call_id="_s + tokenAbc + u";"_s},
        {"json key without separator stays", u"{\"callid\":\"x\"} callid abc123xyz"_s,
         u"{\"callid\":\"x\"} callid "_s + tokenAbc},
        {"call-id in angle brackets", u"callid <abc@host>"_s, u"callid "_s + tokenAngle},
        {"call-id token is kept", u"Call-ID: [callid-0123abcd]"_s, u"Call-ID: [callid-0123abcd]"_s},
        {"call id inside a redacted percent run", u"Call-ID: abc\"x=%2Eexample.com"_s, u"Call-ID: [redacted]"_s},
        {"replaces decoded, stops at %3B", u"Replaces: 12345%40host.example%3Bto-tag%3D7743"_s,
         u"Replaces: "_s + tokenReplaces + u"%3Bto-tag%3D7743"_s},
        {"compact call-id at line start", u"i: 843817637684230@998sdasdh09"_s, u"i: "_s + tokenCompact},
        {"compact call-id after newline", u"x\ni:843817637684230@998sdasdh09"_s, u"x\ni:"_s + tokenCompact},
        {"compact call-id needs four chars", u"i: abc"_s, u"i: abc"_s},
        {"compact call-id not inside a word", u"hi:abcdef"_s, u"hi:abcdef"_s},
        {"compact call-id is case-sensitive", u"I: abcdef"_s, u"I: abcdef"_s},

        // Authentication
        {"authorization header",
         u"Authorization: Digest username=\"alice\", realm=\"atlanta\", nonce=\"abc\", response=\"def\""_s,
         u"Authorization: [redacted]"_s},
        {"proxy-authorization", u"Proxy-Authorization: Bearer eyJhbGci"_s, u"Proxy-Authorization: [redacted]"_s},
        // A quoted value keeps its quotes and a value ended by "}" keeps the "}", so the output
        // redacted again stays the same without any "[redacted]" in the input being trusted.
        {"authorization json quoted value", u"{\"authorization\":\"Bearer abc\",\"x\":1}"_s,
         u"{\"authorization: \"[redacted]\",\"x\":1}"_s},
        {"authorization up to brace", u"{authorization: Bearer abc} tail"_s, u"{authorization: [redacted]} tail"_s},
        {"authorization continuation lines", u"Authorization: Digest a=b\n  c=d\nNext: yes"_s,
         u"Authorization: [redacted]\nNext: yes"_s},
        {"digest parameters", u"WWW-Authenticate: Digest realm=\"atlanta\", nonce=\"84f1c1ae6cbe5ua9\", opaque=\"x1\", qop=\"auth\""_s,
         u"WWW-Authenticate: Digest realm=\"atlanta\", nonce=[redacted], opaque=[redacted], qop=\"auth\""_s},
        {"digest cnonce and response", u"cnonce=\"0a4f113b\", response=6629fae49393a05397450978507c4ef1"_s,
         u"cnonce=[redacted], response=[redacted]"_s},
        {"digest uri", u"uri=\"sip:bob@biloxi\", algorithm=MD5"_s, u"uri=\"[redacted]\", algorithm=MD5"_s},
        {"username without digits stays", u"username=\"alice\""_s, u"username=\"alice\""_s},
        {"username short number", u"username=\"4711\", realm=x"_s, u"username=[redacted], realm=x"_s},
        {"username long number keeps quotes", u"username=\"004915112345678\""_s, u"username=\"***********5678\""_s},
        {"username already masked", u"username=*******5678"_s, u"username=*******5678"_s},

        // Credentials
        {"password value", u"password=hunter2"_s, u"password=[redacted]"_s},
        {"json password", u"{\"password\": \"s3 cr3t\", \"user\": \"bob\"}"_s,
         u"{\"password\": [redacted], \"user\": \"bob\"}"_s},
        {"single-quoted secret", u"secret='a b c'"_s, u"secret=[redacted]"_s},
        {"access_token through token", u"access_token=abc.def.ghi&x=1"_s, u"access_token=[redacted]"_s},
        {"api-key", u"api-key: XYZ123"_s, u"api-key: [redacted]"_s},
        {"apikey", u"APIKEY=XYZ123"_s, u"APIKEY=[redacted]"_s},
        {"ha1", u"ha1=0123456789abcdef"_s, u"ha1=[redacted]"_s},
        {"credential", u"credential: abc"_s, u"credential: [redacted]"_s},
        {"key ending a longer word", u"mypassword=hunter2"_s, u"mypassword=[redacted]"_s},
        {"key ending a longer word, quoted", u"dbpassword: \"x y\""_s, u"dbpassword: [redacted]"_s},
        {"key followed by more letters stays", u"passwordless=true"_s, u"passwordless=true"_s},
        {"key word without value stays", u"token count is low"_s, u"token count is low"_s},
        {"bearer", u"Bearer eyJhbGciOiJIUzI1NiJ9"_s, u"Bearer [redacted]"_s},
        {"basic", u"basic dXNlcjpwYXNz"_s, u"basic [redacted]"_s},
        {"srtp inline key", u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz|2^20|1:32"_s,
         u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[redacted]"_s},
        {"ice password", u"a=ice-pwd:asd88fgpdd777uzjYhagZg"_s, u"a=ice-pwd:[redacted]"_s},
        // A marker already in the text is no value: the secret after it goes too.
        {"marker before an authorization value", u"Authorization: [redacted] NTLM TlRMTVNTUAABAAAA"_s,
         u"Authorization: [redacted]"_s},
        {"marker glued to a password", u"password=[redacted]hunter2"_s, u"password=[redacted]"_s},
        {"marker glued to a nonce", u"nonce=[redacted]84f1c1ae"_s, u"nonce=[redacted]"_s},
        // A key with its separator is no value of the key before it.
        {"key repeated", u"password: password: hunter2"_s, u"password: password: [redacted]"_s},
        {"other key as value", u"secret=token: abc123"_s, u"secret=token: [redacted]"_s},
        {"key glued to its value is a value", u"password: token:abc"_s, u"password: [redacted]"_s},
        {"key word as a quoted value", u"{\"password\":\"token\",\"x\":1}"_s, u"{\"password\":[redacted],\"x\":1}"_s},
        {"quoted key as a value", u"secret: \"password\":\"Zq7KxW\""_s, u"secret: \"password\":[redacted]"_s},
        {"quoted key as a nonce", u"nonce=\"token\": Zq7KxW"_s, u"nonce=\"token\": [redacted]"_s},
        {"quoted key after authorization", u"Authorization: \"password\":\"Zq7KxW\""_s, u"Authorization: [redacted]"_s},
        {"authorization quote open before a digest key", u"Authorization:\"705 cnonce=(cnonce = \"Zq7KxW\" x"_s,
         u"Authorization: [redacted]"_s},
        {"authorization quote open before a credential key", u"{\"authorization\":\"a token=\"Zq7KxW\"}"_s,
         u"{\"authorization: [redacted]}"_s},
        {"key as a compact call id", u"i: api-key: Zq7KxW"_s, u"i: api-key: [redacted]"_s},
        {"key as a replaces id", u"Replaces: token= Zq7KxW"_s, u"Replaces: token= [redacted]"_s},
        {"digest parameter as a compact call id", u"i: response = ZqSECRET"_s, u"i: response=[redacted]"_s},
        {"digest parameter glued into a compact call id", u"i: x-response = ZqSECRET"_s, u"i: x-response=[redacted]"_s},
        {"repeated digest parameter as a replaces id", u"Replaces: response=(response = ZqSECRET"_s,
         u"Replaces: response=(response=[redacted]"_s},
        {"key with digits as a username", u"username= ha1: Zq7KxW"_s, u"username= ha1: [redacted]"_s},
        {"key inside a quoted username with digits", u"username=\"85 ha1=Zq7KxW 407ecf{\""_s, u"username=[redacted]"_s},
        {"key as a nonce value", u"nonce= api-key: Zq7KxW"_s, u"nonce= api-key: [redacted]"_s},
        {"key as a call id", u"Call-ID: password: Zq7KxW"_s, u"Call-ID: password: [redacted]"_s},
        {"key after bearer", u"Bearer token: Zq7KxW"_s, u"Bearer token: [redacted]"_s},
        {"key as a media key", u"inline: token: Zq7KxW"_s, u"inline: token: [redacted]"_s},
        // A value in brackets goes up to its matching bracket, or to the end when it never closes.
        {"json array value", u"{\"password\": [\"hunter2\"]}"_s, u"{\"password\": [redacted]}"_s},
        {"json object value", u"{\"token\": {\"value\": \"s3cr3tZq\"}, \"x\": 1}"_s,
         u"{\"token\": [redacted], \"x\": 1}"_s},
        {"nested brackets", u"secret=[{\"a\": [1, \"]\"]}] tail"_s, u"secret=[redacted] tail"_s},
        {"bracket never closes", u"password=[\"hunter2\", \"x\"\nnext"_s, u"password=[redacted]"_s},
        {"open quote before a key", u"password\":\"p@ss password=[\"Zq7KxW\", x"_s,
         u"password\":[redacted] password=[redacted]"_s},
        {"key with a bracketed value as a call id", u"Call-ID: password=[\"Zq7KxW\", x"_s, u"Call-ID: password=[redacted]"_s},
        {"open quote of a digest uri before a key", u"uri=\"sip:pbx secret=[{\"a\": \"Zq7KxW\"}] x"_s,
         u"uri=\"sip:pbx secret=[redacted] x"_s},
        {"digest parameter as a call id", u"Call-ID cnonce=(cnonce = \"Zq7KxW\""_s, u"Call-ID cnonce=(cnonce=[redacted]"_s},
        // Only a key standing alone, with a value after it, is no value of the key before it.
        {"key ending a value", u"password=Xsecret="_s, u"password=[redacted]"_s},
        {"key ending a value before a word", u"password=mytoken= next"_s, u"password=[redacted]"_s},
        {"key ending a media key", u"inline:WVNfX19zZW1jdGwgKCkgtoken="_s, u"inline:[redacted]"_s},
        {"key without a value after it", u"password: token:"_s, u"password: [redacted]"_s},
        {"repeated basic", u"basic basic ZqahzVVV"_s, u"basic basic [redacted]"_s},
        {"repeated basic as a digest parameter's value", u"Basic nonce= basic basic ZqahzVVV e"_s,
         u"Basic [redacted] basic [redacted] e"_s},
        {"repeated bearer", u"Bearer bearer ZqahzVVV"_s, u"Bearer bearer [redacted]"_s},
        {"repeated scheme with a colon", u"Basic  Bearer: ZqahzVVV"_s, u"Basic  Bearer: [redacted]"_s},
        {"scheme glued into a scheme's value", u"BASIc  i:BASIc ZqahzVVV e"_s, u"BASIc [redacted] e"_s},
        {"digest parameter after a glued scheme", u"Basic x-Basic  response=(response = ZqSECRET e"_s, u"Basic [redacted] e"_s},
        {"repeated response", u"response=(response = ZqSECRET"_s, u"response=(response=[redacted]"_s},
        {"open quote before a digest parameter", u"response=\"6629f cnonce = \"ZqSECRET\""_s,
         u"response=[redacted] cnonce=[redacted]"_s},
        {"open quote before a credential key", u"response=\" password=[\"Zq7KxW\"] x"_s,
         u"response=\" password=[redacted] x"_s},
        {"repeated nonce", u"nonce=nonce= ZqSECRET"_s, u"nonce=nonce=[redacted]"_s},
        {"repeated opaque", u"opaque=(opaque = ZqSECRET, x"_s, u"opaque=(opaque=[redacted], x"_s},
        {"digest parameter glued to its value after another", u"nonce=  response=(response = ZqSECRET"_s,
         u"nonce=  response=(response=[redacted]"_s},
        // A value ending in a key with a value of its own takes that value along.
        {"longer-word key repeated", u"mypassword: mypassword: hunter2"_s, u"mypassword: [redacted]"_s},
        {"camel-case key repeated", u"accessToken: accessToken: Zq7KxW"_s, u"accessToken: [redacted]"_s},
        {"credential key glued inside a nonce", u"nonce=mypassword=\"ZqXabc\""_s, u"nonce=[redacted]"_s},
        {"digest keyword glued inside a cnonce", u"cnonce=x-opaque = ZqSECRET"_s, u"cnonce=[redacted]"_s},
        {"digest keyword glued inside a nonce", u"nonce=a-response = ZqSECRET"_s, u"nonce=[redacted]"_s},
        {"glued key as a call id", u"Call-ID: mypassword: ZqXabc"_s, u"Call-ID: mypassword: [redacted]"_s},
        {"glued key before a json value", u"mypassword: {\"password\": [\"ZqXabc\"]} x"_s, u"mypassword: [redacted] x"_s},
        // However the key is quoted or separated, its value goes.
        {"single-quoted key", u"'password': 'hunter2'"_s, u"'password': [redacted]"_s},
        {"single-quoted key in a body", u"body: {'api_key': 'Zq7KxW'}"_s, u"body: {'api_key': [redacted]}"_s},
        {"authorization with an equals sign", u"authorization=Zq7KxW&x=1"_s, u"authorization: [redacted]"_s},
        {"no-break spaces around the separator", u"password\u00A0=\u00A0hunter2"_s, u"password\u00A0=\u00A0[redacted]"_s},
        {"value on the next line", u"password:\nhunter2"_s, u"password:\n[redacted]"_s},
        {"value on the next line after authorization", u"Authorization: \"85 password:\nhunter2 x"_s,
         u"Authorization: [redacted]password:\n[redacted] x"_s},
        {"escaped separator after a dotted key", u"cfg.password%3Dhunter2"_s, u"[redacted]"_s},
        // The Basic and Bearer schemes take their credential with them, wherever they stand.
        {"bearer with a colon", u"Bearer: Zq7KxW"_s, u"Bearer: [redacted]"_s},
        {"bearer as a token value", u"token: Bearer ZqXabc"_s, u"token: [redacted]"_s},
        {"bearer as a header value", u"X-Auth-Token: Bearer ZqXabc"_s, u"X-Auth-Token: [redacted]"_s},
        {"basic as a password value", u"password=Basic ZqXabc"_s, u"password=[redacted]"_s},
        {"mixed-case basic as an ha1 value", u"ha1=baSic ZqaamJaa"_s, u"ha1=[redacted]"_s},
        {"bearer as a call id", u"Call-ID: Bearer ZqXabc"_s, u"Call-ID: Bearer [redacted]"_s},
        {"mixed-case basic as a compact call id", u"i:BASIc ZqWTiajb"_s, u"i:BASIc [redacted]"_s},
        {"bearer glued to a user name", u"username=bob1&Bearer ZqXabc"_s, u"username=[redacted] [redacted]"_s},
        {"bearer glued to a user name after a glued digest key", u"Sx Basic nonce= username=bob1&Bearer Zq7KxWvMpQrT"_s,
         u"Sx Basic [redacted]"_s},
        {"scheme repeated after a glued scheme", u"nonce= a&Bearer Bearer ZqSECRET e"_s,
         u"nonce=[redacted] Bearer [redacted] e"_s},
        {"glued scheme with a colon after a glued key", u"password: mytoken= x&basic: ZqSECRET e"_s,
         u"password: [redacted] e"_s},
        {"repeated response after bearer", u"&Bearer  response=(response = ZqSECRET"_s, u"&Bearer [redacted]"_s},
        {"scheme after a digest parameter in a scheme's value", u"Bearer opaque = Bearer ZqSECRET e"_s, u"Bearer [redacted] e"_s},
        {"scheme as a glued digest parameter's value", u"nonce=x-opaque = Bearer ZqSECRET"_s, u"nonce=[redacted]"_s},
        {"scheme as a glued key's value", u"password: mypassword: Basic ZqSECRET"_s, u"password: [redacted]"_s},
        {"key as a scheme's credential", u"token: basic api-key: Zq7KxWvMpQrT"_s, u"token: [redacted] api-key: [redacted]"_s},
        {"no-break spaces around a scheme's separator", u"Bearer \u00A0=\u00A0\u00A0ZqSECRET"_s,
         u"Bearer \u00A0=\u00A0\u00A0[redacted]"_s},
        // A rule that runs first never takes a media key, with its own value, as its value.
        {"media key as a call id", u"Call-ID: ice-pwd: ZqSECRET"_s, u"Call-ID: ice-pwd:[redacted]"_s},
        {"media key as a compact call id", u"i: inline : ZqSECRET"_s, u"i: inline:[redacted]"_s},
        {"media key glued into a call id", u"Call-ID: replaces=inline: ZqSECRET"_s, u"Call-ID: replaces=inline:[redacted]"_s},
        {"media key as a replaces id", u"replaces=inline: ZqSECRET"_s, u"replaces=inline:[redacted]"_s},
        {"media key as a digest parameter", u"nonce=ice-pwd: ZqSECRET"_s, u"nonce=ice-pwd:[redacted]"_s},
        {"media key as a password", u"password=inline: ZqSECRET"_s, u"password=inline:[redacted]"_s},
        {"media key as a scheme's credential", u"Bearer inline: ZqSECRET"_s, u"Bearer inline:[redacted]"_s},
        {"media key as a media key", u"a=ice-pwd:ice-pwd: ZqSECRET"_s, u"a=ice-pwd:ice-pwd:[redacted]"_s},
        {"key glued to a media key as a media key's value", u"inline: password=inline: ZqSECRET"_s, u"inline:[redacted]"_s},
        // A quote left open before a key glued into the value takes that key's value too.
        {"unclosed quote before a glued key", u"nonce=\"+++password: ZqSECRET"_s, u"nonce=[redacted]"_s},
        {"unclosed quote and a control character before a glued key", u"response=\"\u0000ha1: ZqSECRET"_s,
         u"response=[redacted]"_s},
        // A written "\r" whose "r" starts a key is the key's, not a line break.
        {"written cr starting a digest key", u"nc=1,\\response=\"ZqSECRET\""_s, u"nc=1,\\response=[redacted]"_s},
        {"path before a digest key", u"C:\\temp\\response=ZqSECRET"_s, u"C:\\temp\\response=[redacted]"_s},
        {"escape in a user name with digits", u"username=20cfg.password%3DZq7KxWvMpQrT770"_s, u"username=[redacted]"_s},
        {"escape in a quoted display name with digits", u"From: \"20 cfg.password%3DZq7KxWvMpQrT770\" <sip:a@pbx>"_s,
         u"From: \"[redacted]\" <sip:[user]@pbx>"_s},
        {"escaped separator before a digest key", u"x%3bresponse = secret"_s, u"x%3bresponse = [redacted]"_s},
        {"escaped separator before a scheme", u"x%2cBearer ZqSECRET"_s, u"x%2cBearer [redacted]"_s},
        {"scheme glued into a scheme glued to an escape", u"x%3aBasic i:BASIc ZqSECRET e"_s, u"x%3aBasic [redacted] e"_s},
        {"digest key as the value of a key glued to an escape", u"x%25response= response=(response = ZqSECRET"_s,
         u"x%25response= response=(response=[redacted]"_s},
        {"media key glued into the value of a key glued to an escape", u"%2EAuthorization replaces=inline: ZqSECRET e"_s,
         u"%2EAuthorization [redacted] e"_s},
        {"credential key glued into the value of a key glued to an escape", u"%2Eopaque y=password: ZqSECRET e"_s,
         u"%2Eopaque [redacted] e"_s},
        {"scheme as the value of a key glued to an escape", u"%2EAuthorization Bearer: ZqSECRET e"_s,
         u"%2EAuthorization Bearer: [redacted] e"_s},
        {"scheme with a colon after a key glued into a scheme's value", u"Bearer xpassword: Bearer: ZqSECRET e"_s,
         u"Bearer [redacted] e"_s},
        {"scheme glued into the value of a key glued to an escape", u"x%3bresponse  username=bob1&Bearer ZqSECRET e"_s,
         u"x%3bresponse  [redacted] [redacted] e"_s},
        {"media key glued into the credential of a glued scheme", u"Bearer opaque = e&Bearer replaces=inline: ZqSECRET e"_s,
         u"Bearer [redacted] e"_s},
        {"repeated digest key as the credential of a glued scheme", u"Bearer calxpassword: i:a\uFFFDBasic  response=(response = ZqSECRET e"_s,
         u"Bearer [redacted] e"_s},
        {"written cr starting a key in a quoted authorization", u"Authorization:\" x\\response=\"ZqSECRET\" e"_s,
         u"Authorization: [redacted]"_s},

        // Identities
        {"from with numeric display name",
         u"From: \"Bob 0612345678\" <sip:0612345678@example.com>;tag=1928301774"_s,
         u"From: \"Bob ******5678\" <sip:******5678@[endpoint]>;tag=******1774"_s},
        {"to with short unquoted display name", u"To: 4711 <sip:4711@pbx.local>"_s,
         u"To: [redacted] <sip:[user]@[endpoint]>"_s},
        {"display name without digits stays", u"To: Alice <sip:alice@pbx>"_s, u"To: Alice <sip:[user]@pbx>"_s},
        {"quoted short display name keeps its quotes", u"From: \"Agent 2\" x8 y<sip:a@pbx>"_s,
         u"From: \"[redacted]\" x8 y<sip:[user]@pbx>"_s},
        {"call-id token inside a quoted name", u"X: \" Call-ID: abc123xyz 0612345678\" <sip:a@pbx>"_s,
         u"X: \" Call-ID: "_s + tokenAbc + u" ******5678\" <sip:[user]@pbx>"_s},
        {"open quote of a display name ends with its line", u"From: \"Agent <sip:a@pbx>;tag=1774\nCall-ID: abc123xyz\nX: \"5\""_s,
         u"From: \"Agent <sip:[user]@pbx>;tag=1774\nCall-ID: "_s + tokenAbc + u"\nX: \"5\""_s},
        {"already masked display name", u"From: \"***5678\" <sip:[user]@pbx>"_s, u"From: \"***5678\" <sip:[user]@pbx>"_s},
        {"quoted name before address", u"X-Caller: \"Front desk 12\" <sips:desk@pbx>"_s,
         u"X-Caller: \"[redacted]\" <sips:[user]@pbx>"_s},
        {"contact with address and port", u"Contact: <sip:alice@192.168.1.20:5060;transport=tcp>"_s,
         u"Contact: <sip:[user]@[endpoint]:5060;transport=tcp>"_s},
        {"user part with password", u"sip:alice:pw@pbx"_s, u"sip:[user]@pbx"_s},
        {"tel uri", u"P-Asserted-Identity: <tel:+4930123456789>"_s, u"P-Asserted-Identity: <tel:+*********6789>"_s},
        // A quoted name before an address is one name across line breaks.
        {"quoted name with a line feed", u"From: \"+4930\n1234567\" <sip:a@pbx>"_s, u"From: \"+****\n***4567\" <sip:[user]@pbx>"_s},
        {"quoted name after a carriage return", u"\"\rAgent 4412\" <sip:a@pbx>"_s, u"\"[redacted]\" <sip:[user]@pbx>"_s},
        {"tel uri short number", u"TEL:4711"_s, u"tel:[user]"_s},
        {"tel uri with parameters", u"<tel:+33612345678;phone-context=example.com>"_s,
         u"<tel:+*******5678;phone-context=[endpoint]>"_s},
        {"tel uri with a host", u"Referred-By: <tel:1234567@192.168.1.20;user=phone>"_s,
         u"Referred-By: <tel:***4567@[endpoint];user=phone>"_s},
        {"user part with parameters", u"sip:+33612345678;npdi=yes@pbx"_s, u"sip:+*******5678;npdi=yes@pbx"_s},
        // A user's number is what stands before its first ";", but every digit counts, and a ":"
        // anywhere makes it a name.
        {"masked user with parameters stays", u"sip:+*******5678;user=phone@pbx"_s, u"sip:+*******5678;user=phone@pbx"_s},
        {"digits in a user's parameters count", u"sip:0612345678;x=1@pbx"_s, u"sip:*******678;x=1@pbx"_s},
        {"colon in a user's parameters", u"sip:0612345678;a:b@pbx"_s, u"sip:[user]@pbx"_s},
        {"star between a user's digits", u"sip:12*345678@pbx"_s, u"sip:*****5678@pbx"_s},
        {"stars and four digits with a letter", u"sip:***x1234@pbx"_s, u"sip:[user]@pbx"_s},
        {"stars after four digits", u"sip:1234***@pbx"_s, u"sip:[user]@pbx"_s},
        {"user of six digits", u"sip:123456@pbx"_s, u"sip:[user]@pbx"_s},
        {"user with a bracket", u"sip:[x]0612345678@pbx"_s, u"sip:[user]@pbx"_s},
        {"user with a bracket and no digit", u"sip:[a]b@pbx sip:[user]@pbx"_s, u"sip:[user]@pbx sip:[user]@pbx"_s},
        {"user with a call-id token", u"sip:[callid-0123abcd]4567@pbx"_s, u"sip:[user]@pbx"_s},
        {"sdp origin keeps ids", u"o=alice 2890844526 2890842807 IN IP4 10.47.16.5"_s,
         u"o=alice 2890844526 2890842807 IN IP4 [endpoint]"_s},
        {"sdp origin numeric user", u"o=0612345678 123 456 IN IP4 host"_s, u"o=******5678 123 456 IN IP4 host"_s},
        {"sdp origin user with colon", u"o=sip:x 1 2"_s, u"o=[user] 1 2"_s},
        {"sdp origin with a key in its user", u"o=192.168.72.247token= 0 1 IN IP4 10.0.0.1"_s,
         u"o=[endpoint]token= 0 1 IN IP4 [endpoint]"_s},
        {"sdp origin with a secret in its user", u"o=password=hunter2 0 1 IN IP4 host"_s,
         u"o=password=[redacted] 0 1 IN IP4 host"_s},
        {"address glued to letters", u"from 10.1.2.3abc up"_s, u"from [endpoint]abc up"_s},

        // Numbers
        {"phone field", u"dialed: 0612345678"_s, u"dialed: ******5678"_s},
        {"phone field seven digits", u"phone: 1234567"_s, u"phone: ***4567"_s},
        // Digit groups glued to a number by dashes are the number's.
        {"phone field with glued groups", u"callee: 09005-88460799-25588578"_s, u"callee: *****-********-****8578"_s},
        {"free number with glued groups", u"to 09005-88460799-25588578 now"_s, u"to *****-********-****8578 now"_s},
        {"caller field spaced", u"caller=\"+49 30 1234567\""_s, u"caller=\"+** ** ***4567\""_s},
        {"north american", u"+1 (555) 010-4477"_s, u"+* (***) ***-4477"_s},
        {"seven bare digits stay", u"id 1234567"_s, u"id 1234567"_s},
        {"nine bare digits stay", u"id 123456789"_s, u"id 123456789"_s},
        {"ten bare digits", u"id 1234567890"_s, u"id ******7890"_s},
        {"plus and seven digits", u"+1234567"_s, u"+***4567"_s},
        {"dial bare number", u"dial 0612345678"_s, u"dial ******5678"_s},
        {"local number with space", u"030 1234567"_s, u"*** ***4567"_s},
        {"local number in pairs", u"06 12 34 56 78"_s, u"** ** ** 56 78"_s},
        {"service prefix", u"call *31#0612345678"_s, u"call ***#******5678"_s},
        {"groups split by no-break spaces", u"call +33\u00A06\u00A012\u00A034\u00A056\u00A078"_s,
         u"call +**\u00A0*\u00A0**\u00A0**\u00A056\u00A078"_s},
        {"local groups split by no-break spaces", u"call 030\u00A01234567"_s, u"call ***\u00A0***4567"_s},
        {"number glued to a word stays", u"x0612345678"_s, u"x0612345678"_s},
        {"masked number before another", u"x 0612345678901 123456\u00A0123456 y"_s,
         u"x *********8901 123456\u00A0123456 y"_s},
        {"number before decimal stays", u"v 1234567890.5"_s, u"v 1234567890.5"_s},
        {"timestamp field protected", u"ts=1700000000"_s, u"ts=1700000000"_s},
        {"cseq protected", u"CSeq: 1234567890 INVITE"_s, u"CSeq: 1234567890 INVITE"_s},
        {"unprotected counter masked", u"Seq: 1234567890"_s, u"Seq: ******7890"_s},
        {"epoch after at", u"done at 1700000000"_s, u"done at 1700000000"_s},
        {"call at is not an epoch", u"call at 1700000000"_s, u"call at ******0000"_s},
        {"epoch with zone", u"1700000000 UTC"_s, u"1700000000 UTC"_s},
        {"bracketed epoch", u"[1700000000] start"_s, u"[1700000000] start"_s},
        {"epoch at line start before level", u"x\n1700000000 INFO go"_s, u"x\n1700000000 INFO go"_s},
        {"sdp timing", u"t=2873397496 2873397496"_s, u"t=2873397496 2873397496"_s},
        {"ice candidate priority", u"a=candidate:1 1 UDP 2130706431 10.0.1.1 8998 typ host"_s,
         u"a=candidate:1 1 UDP 2130706431 [endpoint] 8998 typ host"_s},

        // Endpoints
        {"ipv4", u"connect 192.168.1.20 ok"_s, u"connect [endpoint] ok"_s},
        {"ipv6 compressed", u"bind fe80::1 ok"_s, u"bind [endpoint] ok"_s},
        {"ipv6 full", u"2001:db8:85a3:0:0:8a2e:370:7334"_s, u"[endpoint]"_s},
        {"clock time survives", u"at 12:30:45 ok"_s, u"at 12:30:45 ok"_s},
        {"file name after a path", u"loading /usr/share/app/Main.qml"_s, u"loading /usr/share/app/Main.qml"_s},
        {"file name after a backslash", u"C:\\app\\config.ini read"_s, u"C:\\app\\config.ini read"_s},
        {"file name after a backslash and an r", u"C:\\app\\readme.txt read"_s, u"C:\\app\\readme.txt read"_s},
        {"bare file name at start", u"Main.qml:12: warning"_s, u"[endpoint]:12: warning"_s},
        {"host name", u"host myhost.lan up"_s, u"host [endpoint] up"_s},
        {"host after a path slash", u"GET https://api.example.com/v1"_s, u"GET https://[endpoint]/v1"_s},
        {"version number stays", u"version 6.4.2"_s, u"version 6.4.2"_s},
        {"four numbers with a pre-release tag are a version", u"version 1.2.3.4rc1, lib 2.0.1.7beta"_s,
         u"version 1.2.3.4rc1, lib 2.0.1.7beta"_s},
        {"label ending in a hyphen before the top label", u"a-.example.com"_s, u"[endpoint]"_s},
        {"label starting with a hyphen", u"via -bad.corp.local ok"_s, u"via [endpoint] ok"_s},
        {"numeric top label", u"rtp media.1x up"_s, u"rtp [endpoint] up"_s},
        {"localhost", u"bind localhost:5060"_s, u"bind [endpoint]:5060"_s},
        {"odd host in a sip uri", u"sip:alice@a-.example.com;transport=tls"_s, u"sip:[user]@[endpoint];transport=tls"_s},
        {"odd host after a tel number", u"tel:+4930123456789@media.1x"_s, u"tel:+*********6789@[endpoint]"_s},
        {"host without a label starting with a letter", u"tel:+15551234567@-bad.1x"_s, u"tel:+*******4567@[endpoint]"_s},
        {"host before a full stop", u"connect to pbx.example.com."_s, u"connect to [endpoint]."_s},
        {"host before a full stop and more", u"Registered at pbx.example.com. Next"_s, u"Registered at [endpoint]. Next"_s},
        {"address before a full stop", u"from 192.168.1.20. Retrying"_s, u"from [endpoint]. Retrying"_s},
        {"uri host before a full stop", u"sip:alice@pbx.example.com."_s, u"sip:[user]@[endpoint]."_s},
        {"fully qualified name", u"resolved pbx.example.com. via dns"_s, u"resolved [endpoint]. via dns"_s},
        {"top label may end in a hyphen", u"a.b-"_s, u"[endpoint]"_s},
        // One-letter labels are an abbreviation anywhere but in a host's place.
        {"one-letter labels as a uri host", u"sip:bob@a.b:5080"_s, u"sip:[user]@[endpoint]:5080"_s},
        {"one-letter labels as an sdp address", u"c=IN IP6 a.b"_s, u"c=IN IP6 [endpoint]"_s},
        {"one-letter labels as a via's host", u"Via: SIP/2.0/TCP a.b;branch=z9hG4bK1"_s,
         u"Via: SIP/2.0/TCP [endpoint];branch=z9hG4bK1"_s},
        {"top label after a digit label", u"10.0.0.example"_s, u"[endpoint]"_s},
        {"digits only", u"1.2.3"_s, u"1.2.3"_s},
        {"dotted run with an empty label", u"a..example.com"_s, u"a..example.com"_s},
        {"non-ascii letter ends a host", u"m\u00FCnchen.de"_s, u"m\u00FC[endpoint]"_s},
        // Codecs, standards, abbreviations, versions and enum names are no hosts.
        {"codecs and standards", u"codec G.711 then H.264, fax T.38, G.729a"_s, u"codec G.711 then H.264, fax T.38, G.729a"_s},
        {"cause of a release", u"Reason: Q.850;cause=16"_s, u"Reason: Q.850;cause=16"_s},
        {"abbreviations", u"a codec, i.e. G.722, e.g. in UTF-8"_s, u"a codec, i.e. G.722, e.g. in UTF-8"_s},
        {"version with pre-release and build", u"lib v1.2.3-rc.1+build.5 loaded"_s, u"lib v1.2.3-rc.1+build.5 loaded"_s},
        {"qml enum names", u"Unable to assign Text.PlainText or Qt.Horizontal"_s,
         u"Unable to assign Text.PlainText or Qt.Horizontal"_s},

        // Percent-encoded runs
        {"encoded identity", u"REGISTER sip:alice%40example.com SIP/2.0"_s, u"REGISTER [redacted] SIP/2.0"_s},
        {"encoded identity, numeric host", u"sip:alice%40192.168.1.2"_s, u"[redacted]"_s},
        {"encoded number", u"q=%2B4930123456789"_s, u"[redacted]"_s},
        {"harmless encoded run stays", u"path=/tmp/a%20b"_s, u"path=/tmp/a%20b"_s},
        {"harmless run after a masked number", u"to=0612345678%20x"_s, u"to=******5678%20x"_s},
        {"encoded file name stays", u"open dir%2FMain.qml"_s, u"open dir%2FMain.qml"_s},
        {"double-encoded identity", u"sip:alice%2540example.com"_s, u"[redacted]"_s},
        // Escaped URI headers keep their address once its parts are redacted.
        {"escaped replaces header", u"Refer-To: <sip:bob@pbx.example.com?Replaces=abc%3Bto-tag%3D1>"_s,
         u"Refer-To: <sip:[user]@[endpoint]?Replaces=[callid-ba7816bf]%3Bto-tag%3D1>"_s},
        {"escaped reason header", u"History-Info: <sip:bob@pbx.example.com?Reason=SIP%3Bcause%3D302>;index=1"_s,
         u"History-Info: <sip:[user]@[endpoint]?Reason=SIP%3Bcause%3D302>;index=1"_s},
        {"percent sign without escape", u"progress 50% off"_s, u"progress 50% off"_s},
        // An escaped ".", "-" or "_" must not hide the host name behind it.
        {"escaped dot before a host", u"x=%2Eexample.com"_s, u"[redacted]"_s},
        {"escaped hyphen before a host", u"x=%2dexample.com"_s, u"[redacted]"_s},
        {"escaped underscore before a host", u"x=%5Fexample.com"_s, u"[redacted]"_s},
        {"escaped dot in a file name stays", u"open dir%2FMain%2Eqml"_s, u"open dir%2FMain%2Eqml"_s},

        // Carriage returns
        {"crlf becomes lf", u"line1\r\nline2"_s, u"line1\nline2"_s},
        {"lone cr escaped", u"a\rb"_s, u"a\\rb"_s},
        // A second pass keeps what the first one wrote.
        {"call id before an escaped cr", u"Call-ID: abc123\rContact: x"_s, u"Call-ID: [callid-6ca13d52]\\rContact: x"_s},
        {"masked number with escapes", u"sip:+49%2030%201234567@pbx"_s, u"sip:+**%****%*****4567@pbx"_s},
        {"masked number with an escaped plus", u"sip:%2B4930123456789@pbx"_s, u"sip:%*B*********6789@pbx"_s},
        {"user with letters and many digits", u"sip:agent0612345678@pbx"_s, u"sip:[user]@pbx"_s},
        {"user with a key word and many digits", u"<sip:+4nonce=930123457@pbx>"_s, u"<sip:[user]@pbx>"_s},
        {"text glued to a quoted nonce", u"nonce=\"dcd4 x=\"agent\", realm=\"pbx\""_s, u"nonce=[redacted]\", realm=\"pbx\""_s},
        {"text glued to a quoted password", u"password=\"a b\"x, y"_s, u"password=[redacted], y"_s},
        {"key glued to a quoted value keeps its own value", u"passwd:\" x \"password\":\"Zq7KxW\""_s,
         u"passwd:[redacted]\":[redacted]"_s},
        {"authorization before an escaped cr", u"Authorization: Digest abc\rnext: 1"_s, u"Authorization: [redacted]\\rnext: 1"_s},
        {"counter after an escaped cr", u"x\rCSeq: 1234567890 INVITE"_s, u"x\\rCSeq: 1234567890 INVITE"_s},
        {"digest value before an escaped cr", u"nonce=abc\r@pbx.example.com x"_s, u"nonce=[redacted]\\r@[endpoint] x"_s},
        {"written cr before a line feed stays", u"a\\r\nb"_s, u"a\\r\nb"_s},
        {"sdp origin after an escaped cr", u"v=0\ro=alice 2890844526 2890842807 IN IP4 host"_s,
         u"v=0\\ro=alice 2890844526 2890842807 IN IP4 host"_s},
        {"line feed kept", u"a\nb"_s, u"a\nb"_s},
        {"cr of cr cr lf after a redacted value", u"a=ice-pwd:abcdef\r\r\nnext"_s, u"a=ice-pwd:[redacted]\\r\nnext"_s},
        // A marker the endpoint pass writes, the last of a pass, lets a rule before it read what it
        // could not: a digit or a key gone, two words set apart. Only the pass after a changed
        // line finds that, and each row needs it.
        {"host ending in a key after a digest key", u"nonce= a.token: x"_s, u"nonce=[redacted] [redacted]"_s},
        {"session id before an address", u"o=u 3829102931 192.168.1.20 IN IP4 x"_s, u"o=u ******2931 [endpoint] IN IP4 x"_s},
        {"host as a candidate's transport", u"a=candidate:1 1 udp.example.com 2130706431 10.0.0.1 5000 typ host"_s,
         u"a=candidate:1 1 [endpoint] ******6431 [endpoint] 5000 typ host"_s},
        {"host with a digit in a masked user's parameter", u"sip:+***567;x=a1.example.com@h"_s, u"sip:[user]@h"_s},
        {"address glued to a scheme", u"From: <sip:x@1.2.3.4sip:y@h>"_s, u"From: <sip:[user]@[endpoint]sip:[user]@h>"_s},
        // The endpoint pass alone leaves "[endpoint]ab:cd::1": the IPv6 address glued after the
        // IPv4 one stood after a word until that went, and the pass after a changed line finds it.
        {"address glued before an IPv6 address", u"x 1.2.3.234ab:cd::1 y"_s, u"x [endpoint][endpoint] y"_s},

        // Untouched
        {"plain app line", u"Application started"_s, u"Application started"_s},
        {"short numbers stay", u"Loaded 12 items in 35 ms"_s, u"Loaded 12 items in 35 ms"_s},
        {"empty", QString(), QString()},

        // Half a character makes expressions refuse a text; the rules still apply.
        {"lone surrogate with a number", u"call 0612345678 "_s + QChar(0xD83D),
         u"call ******5678 "_s + QChar(QChar::ReplacementCharacter)},
        {"lone surrogate with a host", QChar(0xDE00) + u" pbx.example.com password=x"_s,
         QChar(QChar::ReplacementCharacter) + u" [endpoint] password=[redacted]"_s},
    };
}

QList<RedactCase> consoleCases() {
    return {
        {"password anywhere", u"User PassWord changed"_s, u"[sensitive log omitted]"_s},
        {"password inside a word", u"resetpasswords"_s, u"[sensitive log omitted]"_s},
        {"authorization", u"Authorization: Digest x"_s, u"[sensitive log omitted]"_s},
        {"bearer", u"got Bearer abc"_s, u"[sensitive log omitted]"_s},
        {"refresh token", u"refresh-token expired"_s, u"[sensitive log omitted]"_s},
        {"token", u"token=abc"_s, u"[sensitive log omitted]"_s},
        {"id token json", u"{\"id_token\": \"abc\"}"_s, u"[sensitive log omitted]"_s},
        {"api key", u"api_key: x"_s, u"[sensitive log omitted]"_s},
        {"ha1", u"HA1=ab12"_s, u"[sensitive log omitted]"_s},
        {"srtp inline key", u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:KEY"_s, u"[sensitive log omitted]"_s},
        {"ice password", u"a=ice-pwd:xyz"_s, u"[sensitive log omitted]"_s},
        {"basic credentials", u"sent Basic dXNlcjpwYXNz"_s, u"[sensitive log omitted]"_s},
        {"repeated basic", u"basic basic ZqahzVVV"_s, u"[sensitive log omitted]"_s},
        {"digest response", u"response=6629fae49393a05397450978507c4ef1"_s, u"[sensitive log omitted]"_s},
        {"digest cnonce", u"cnonce=\"0a4f113b\""_s, u"[sensitive log omitted]"_s},
        {"basic as a plain word", u"basic mode on"_s, u"basic mode on"_s},
        {"basic before words of odd case", u"basic autH ENAbled"_s, u"basic autH ENAbled"_s},
        {"basic credentials of letters only", u"Basic YWxpY2U6c2VjcmV0"_s, u"[sensitive log omitted]"_s},
        {"cipher suite", u"SRTP suite AES_CM_128_HMAC_SHA1_80 on call 42"_s, u"SRTP suite AES_CM_128_HMAC_SHA1_80 on call 42"_s},
        {"hash algorithm", u"fingerprint hash SHA1 and sha-256"_s, u"fingerprint hash SHA1 and sha-256"_s},
        {"suite beside a credential", u"AES_CM_128_HMAC_SHA1_32 ha1=x"_s, u"[sensitive log omitted]"_s},
        {"key ending in a hash name", u"password_sha1=x"_s, u"[sensitive log omitted]"_s},
        {"host before a full stop", u"connect to pbx.example.com."_s, u"connect to [endpoint]."_s},
        {"address before a full stop", u"from 192.168.1.20. Retrying"_s, u"from [endpoint]. Retrying"_s},
        {"odd host", u"via -bad.corp.local ok"_s, u"via [endpoint] ok"_s},
        {"encoded credential word", u"pass%77ord=1"_s, u"[sensitive log omitted]"_s},
        {"sip identity", u"INVITE sip:bob@example.com SIP/2.0"_s, u"INVITE [identity] SIP/2.0"_s},
        {"tel identity", u"from TEL:+4930123"_s, u"from [identity]"_s},
        {"encoded at sign", u"sip:alice%40example.com"_s, u"[identity]"_s},
        {"endpoint with port", u"Connected to 192.168.1.20:5060"_s, u"Connected to [endpoint]:[number]"_s},
        {"ipv6", u"bind fe80::1"_s, u"bind [endpoint]"_s},
        {"host name", u"resolved myhost.lan"_s, u"resolved [endpoint]"_s},
        // What a user sees of where the program runs and what it loads: paths and bus names stay.
        {"program folder with digits", u"Starting /home/ux12345/p/build/run/app/rururarezov"_s,
         u"Starting /home/ux12345/p/build/run/app/rururarezov"_s},
        {"dotted folder name", u"profile in /tmp/rururarezov-demo.Ab3XyZ/state"_s, u"profile in /tmp/rururarezov-demo.Ab3XyZ/state"_s},
        {"bus name", u"The name org.freedesktop.Notifications was not provided by any .service files"_s,
         u"The name org.freedesktop.Notifications was not provided by any .service files"_s},
        {"resource path", u"qrc:/qt-project.org/imports/QtQuick/Controls/Basic/impl/Button.qml:12: x"_s,
         u"qrc:/qt-project.org/imports/QtQuick/Controls/Basic/impl/Button.qml:12: x"_s},
        {"file url", u"open file:///tmp/a.b2/c"_s, u"open file:///tmp/a.b2/c"_s},
        {"version with a glued pre-release tag", u"version 1.2.3.4rc1"_s, u"version 1.2.3.4rc1"_s},
        {"number in a path", u"/recordings/0612345678.wav"_s, u"/recordings/[number].wav"_s},
        {"host of a url", u"GET https://api.example.com/v12345"_s, u"GET https://[endpoint]/v[number]"_s},
        {"one-letter labels as an sdp address", u"c=IN IP4 a.b"_s, u"c=IN IP4 [endpoint]"_s},
        {"one-letter labels as a via's host", u"Via: SIP/2.0/UDP a.b:5060"_s, u"Via: SIP/2.0/UDP [endpoint]:[number]"_s},
        {"plain line", u"Application started"_s, u"Application started"_s},
        {"percent sign without escape", u"progress 50% off"_s, u"progress 50% off"_s},
        {"escaped line break stays escaped", u"user agent%0D%0AForged: line"_s, u"user agent%0D%0AForged: line"_s},
        {"escaped control characters stay escaped", u"name%00%1B[31m"_s, u"name%00%1B[[number]m"_s},
        {"escaped number is masked", u"to%20%2B4930123456"_s, u"to [number]"_s},

        // Phone numbers, PINs and the parts of them are masked whole, however written.
        {"dial number", u"dial 0612345678"_s, u"dial [number]"_s},
        {"formatted number is one run", u"+1 (555) 010-4477"_s, u"[number]"_s},
        {"spaced groups are one run", u"call 06 12 34 56 78 now"_s, u"call [number] now"_s},
        {"dotted groups are one run", u"call 06.12.34.56.78"_s, u"call [number]"_s},
        {"dotted like a version but long", u"call 612.345.6789"_s, u"call [number]"_s},
        {"seven digits with dots", u"call 555.0199"_s, u"call [number]"_s},
        {"country code alone", u"prefix +49"_s, u"prefix [number]"_s},
        {"four digits", u"pin 4711"_s, u"pin [number]"_s},
        {"number after a colon", u"callee:0612345678"_s, u"callee:[number]"_s},
        {"port after an endpoint", u"Connected to 192.168.1.20:5060"_s, u"Connected to [endpoint]:[number]"_s},
        {"number glued to a name", u"agent4915112345678 away"_s, u"agent[number] away"_s},
        {"number in a version tag", u"build 1.0-0612345678"_s, u"build [number]"_s},
        {"number after a time", u"12:30 0612345678"_s, u"12:30 [number]"_s},
        {"unicode digits", u"n \u0660\u0661\u0662\u0663"_s, u"n [number]"_s},
        // Whatever display masking reads as one number is one run here too.
        {"groups split by no-break spaces", u"call 06\u00A012\u00A034\u00A056\u00A078 now"_s, u"call [number] now"_s},
        {"groups split by slashes", u"call 030/123/456"_s, u"call [number]"_s},
        {"groups split by colons", u"call 06:12:34:56:78"_s, u"call [number]"_s},
        {"groups split by commas", u"call 06,12,34,56,78"_s, u"call [number]"_s},
        {"international groups split by no-break spaces", u"values: +7\u00A0495\u00A0779\u00A086\u00A036"_s,
         u"values: [number]"_s},
        {"mac address", u"mac 00:11:22:33:44:55 up"_s, u"mac [number] up"_s},
        {"plus and a blank before the digits", u"prefix + 49"_s, u"prefix [number]"_s},
        {"escape encoded twice", u"code=%2566%2569%2578"_s, u"code=%[number]%[number]%[number]"_s},
        {"escape of hex letters encoded twice", u"x%25CAy"_s, u"x%[number]y"_s},
        // Digits inside a word may be a token's or a secret's: masked however few.
        {"digit inside a token", u"WWW-Authenticate: Digest nonce=\"Zq7KxWvMpQrT\""_s,
         u"WWW-Authenticate: Digest nonce=\"Zq[number]KxWvMpQrT\""_s},
        {"short run glued to letters", u"id 12ab, ab12"_s, u"id [number]ab, ab[number]"_s},
        {"digits inside an underscored word", u"id Zq7_1Kx"_s, u"id Zq[number]Kx"_s},
        {"dotted word is a name", u"id Zq7.1Kx"_s, u"id [endpoint]"_s},
        {"time glued to letters", u"at 12:30ab"_s, u"at [number]ab"_s},

        // Versions, counts, codes and times name nobody and stay readable.
        {"start banner",
         u"Starting application RururarEzov (bin: rururarezov ). Version:6.3.0-ci.6215+z9i8v84ez "
         "Os:Debian GNU/Linux 12 (bookworm) Qt:6.4.2"_s,
         u"Starting application RururarEzov (bin: rururarezov ). Version:6.3.0-ci.6215+z9i8v84ez "
         "Os:Debian GNU/Linux 12 (bookworm) Qt:6.4.2"_s},
        {"short numbers", u"Loaded 12 items in 350 ms"_s, u"Loaded 12 items in 350 ms"_s},
        {"single digit", u"7"_s, u"7"_s},
        {"exit code", u"[Main] Exiting app with the code : 255"_s, u"[Main] Exiting app with the code : 255"_s},
        {"status code", u"registration failed: 403 Forbidden"_s, u"registration failed: 403 Forbidden"_s},
        {"decimal count", u"took 1.25 s, 100.5 ms each"_s, u"took 1.25 s, 100.5 ms each"_s},
        {"version with a v", u"library v2.14.1 loaded"_s, u"library v2.14.1 loaded"_s},
        {"clock time", u"12:30:45 tick"_s, u"12:30:45 tick"_s},
        {"duration with fraction", u"call lasted 1:02:03.250"_s, u"call lasted 1:02:03.250"_s},
        {"date and time", u"expires 2026-12-18T10:00:00Z"_s, u"expires 2026-12-18T10:00:00Z"_s},
        {"date, blank, time and zone", u"at 2026-12-18 10:00:00+01:00 ok"_s, u"at 2026-12-18 10:00:00+01:00 ok"_s},
        {"short unicode digits", u"n \u0660\u0661"_s, u"n \u0660\u0661"_s},
        {"codecs and standards", u"codec G.711 then H.264, fax T.38"_s, u"codec G.711 then H.264, fax T.38"_s},
        {"cause of a release", u"Reason: Q.850;cause=16"_s, u"Reason: Q.850;cause=16"_s},
        {"abbreviations and a charset", u"i.e. G.722, e.g. in UTF-8"_s, u"i.e. G.722, e.g. in UTF-8"_s},
        {"version with pre-release and build", u"lib v1.2.3-rc.1+build.5 loaded"_s, u"lib v1.2.3-rc.1+build.5 loaded"_s},
        {"qml enum name", u"Unable to assign Text.PlainText"_s, u"Unable to assign Text.PlainText"_s},
        {"user names with a digit or two", u"agent1 and Bob12 signed in"_s, u"agent1 and Bob12 signed in"_s},
        {"acronyms with digits", u"[Main] Setting application to UTF8, MP3 and IPV6"_s,
         u"[Main] Setting application to UTF8, MP3 and IPV6"_s},
        {"acronym with a run as long as a pin", u"code UTF8123"_s, u"code UTF[number]"_s},
        {"memory address", u"QThread(0x55d0c0a1b2c0, name = \"quillet-keychain\")"_s,
         u"QThread(0x55d0c0a1b2c0, name = \"quillet-keychain\")"_s},
        {"0x before decimal digits alone", u"id 0x4915112345678"_s, u"id [number]x[number]"_s},
        // This machine's own addresses name nobody's host: they stay, with their port.
        {"loopback url", u"[DemoRun] pointed at the simulator on https://127.0.0.1:38421"_s,
         u"[DemoRun] pointed at the simulator on https://127.0.0.1:38421"_s},
        {"localhost", u"bind localhost:5060 up"_s, u"bind localhost:5060 up"_s},
        {"ipv6 loopback", u"listening on [::1]:8080"_s, u"listening on [::1]:8080"_s},
        {"loopback with a number for a port", u"at 127.0.0.1:0612345678"_s, u"at 127.0.0.1:[number]"_s},
        // Only the address before the port is read, however long the line before it.
        {"loopback after other ports", u"pbx.example.com:5061 and pbx.example.com:5062 then 127.0.0.1:38421"_s,
         u"[endpoint]:[number] and [endpoint]:[number] then 127.0.0.1:38421"_s},
        {"loopback glued to a word", u"at x127.0.0.1:38421"_s, u"at x[number]"_s},
        {"port after another host", u"at pbx.example.com:5061"_s, u"at [endpoint]:[number]"_s},
        {"loopback label of a host", u"via localhost.example.com:5061"_s, u"via [endpoint]:[number]"_s},
        {"line and column of a source file", u"qrc:/qt/qml/App/Main.qml:123:45: Unable to assign"_s,
         u"qrc:/qt/qml/App/Main.qml:123:45: Unable to assign"_s},
        {"line number as long as a phone number", u"/app/Main.qml:0612345678: x"_s, u"/app/Main.qml:[number]: x"_s},
        // A key with a host-like prefix still names a credential.
        {"password key with a prefix", u"cfg.password=hunter"_s, u"[sensitive log omitted]"_s},
        {"token key with a host prefix", u"db.example.org.token: abc"_s, u"[sensitive log omitted]"_s},
        {"secret after an address", u"10.0.0.1.secret=x"_s, u"[sensitive log omitted]"_s},
        {"empty", QString(), QString()},
    };
}

QList<MaskCase> maskCases() {
    return {
        {"off keeps digits", u"0612345678"_s, false, u"0612345678"_s},
        {"off keeps escapes", u"a%20b1"_s, false, u"a%20b1"_s},
        {"international spaced", u"+33 6 12 34 56 78"_s, true, u"+** * ** ** *6 78"_s},
        {"two digits", u"Alice 42"_s, true, u"Alice **"_s},
        {"three digits", u"Room 123"_s, true, u"Room ***"_s},
        {"sip user", u"sip:0612345678"_s, true, u"sip:*******678"_s},
        {"uri parameter", u"<sip:100@example.com>;tag=98765"_s, true, u"<sip:***@example.com>;tag=*****"_s},
        {"parameter without bracket", u"sip:bob@pbx;user=12345"_s, true, u"sip:bob@pbx;user=*****"_s},
        {"uri header", u"sip:bob@pbx?subject=12345"_s, true, u"sip:bob@pbx?subject=*****"_s},
        {"after closing bracket", u"<sip:a;x=1> 12345"_s, true, u"<sip:a;x=*> **345"_s},
        {"extension", u"Office ext. 4567"_s, true, u"Office ext. ****"_s},
        {"extension x", u"x 12345"_s, true, u"x *****"_s},
        {"extension hash equals", u"Desk #= 12345"_s, true, u"Desk #= *****"_s},
        {"extension word", u"EXTENSION: 12345"_s, true, u"EXTENSION: *****"_s},
        {"no digits unchanged", u"a%20b"_s, true, u"a%20b"_s},
        {"escapes are not decoded", u"a%20b1"_s, true, u"a%**b*"_s},
        {"encoded digits stay hidden", u"%30%36%31"_s, true, u"%**%**%**"_s},
        {"digits inside broken escapes", u"%x0%x6%x1%x2%x3%x4%x5%x6%x7%x8"_s, true, u"%x*%x*%x*%x*%x*%x*%x*%x*%x*%x*"_s},
        {"free text percent", u"Sale 50% off, call 0612345678"_s, true, u"Sale **% off, call *******678"_s},
        {"encoded markup stays encoded", u"%3Cb%3E0612345678"_s, true, u"%*Cb%*E*******678"_s},
        {"slash joins a number", u"0151/23456789"_s, true, u"****/*****789"_s},
        // Whatever separates its runs, a number shows its last three digits only.
        {"backslash joins a number", u"0151\\23456789"_s, true, u"****\\*****789"_s},
        {"no-break space joins a number", u"0151\u00A023456789"_s, true, u"****\u00A0*****789"_s},
        {"narrow no-break space joins a number", u"0151\u202F23456789"_s, true, u"****\u202F*****789"_s},
        {"non-breaking hyphen joins a number", u"0151\u201123456789"_s, true, u"****\u2011*****789"_s},
        {"underscore joins a number", u"0151_23456789"_s, true, u"****_*****789"_s},
        {"comma joins a number", u"0151,23456789"_s, true, u"****,*****789"_s},
        // A comma and a blank part the items of a list: each number keeps its own last three.
        {"a list of numbers", u"(312) 555-0121, (312) 555-0129"_s, true, u"(***) ***-*121, (***) ***-*129"_s},
        {"a list without plus signs", u"0612345678, 0698765432, 0711223344"_s, true,
         u"*******678, *******432, *******344"_s},
        {"a fullwidth list", u"0612345678\uFF0C 0698765432"_s, true, u"*******678\uFF0C *******432"_s},
        {"colon joins a number", u"0151:23456789"_s, true, u"****:*****789"_s},
        {"semicolon joins a number", u"0151;23456789"_s, true, u"*151;********"_s},
        {"bar joins a number", u"0151|23456789"_s, true, u"****|*****789"_s},
        {"hash joins a number", u"0151#23456789"_s, true, u"*151#********"_s},
        {"square brackets join a number", u"0151 [2345] 6789"_s, true, u"**** [****] *789"_s},
        {"braces join a number", u"0151{2345}6789"_s, true, u"****{****}*789"_s},
        {"mixed separators join a number", u"+49 (0) 151 | 234_567#89"_s, true, u"+** (*) *** | ***_567#**"_s},
        {"apostrophe joins a number", u"0151'23456789"_s, true, u"****'*****789"_s},
        {"dots of other scripts join a number", u"0151\u00B7234\u30FB56789"_s, true, u"****\u00B7***\u30FB**789"_s},
        {"fullwidth separators join a number", u"0151\uFF0F234\uFF0E56789"_s, true, u"****\uFF0F***\uFF0E**789"_s},
        {"invisible characters join a number", u"0151\u200B234\u2060567\u00AD89"_s, true,
         u"****\u200B***\u2060**7\u00AD89"_s},
        {"signs join a number", u"0151*234~567\u221289"_s, true, u"********~**7\u221289"_s},
        // Digits after a "#" or ";" inside a number are its extension or parameters: none shows.
        {"extension after a hash", u"0612345678 #123"_s, true, u"*******678 #***"_s},
        {"digits after a semicolon", u"0612345678;123"_s, true, u"*******678;***"_s},
        {"unicode digits", u"\u0660\u0666\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"_s, true,
         u"*******\u0666\u0667\u0668"_s},
        {"name without digits", u"Alice Martin"_s, true, u"Alice Martin"_s},
        // Numbers are read in the decoded text.
        {"escapes do not split a number", u"Call +49%2030%201234567"_s, true, u"Call +**%****%******567"_s},
        {"escapes lend no digits", u"%F0%9F%98%80 42"_s, true, u"%F*%*F%**%** **"_s},
        {"escaped semicolon starts parameters", u"sip:bob@pbx%3Buser=12345"_s, true, u"sip:bob@pbx%*Buser=*****"_s},
        {"escaped extension marker", u"Desk%20x%2012345"_s, true, u"Desk%**x%*******"_s},
        {"escaped digits join a number", u"06%3112345678"_s, true, u"**%*******678"_s},
        // Half a character is no digit and stops nothing.
        {"lone high surrogate", u"Call 0612345678 "_s + QChar(0xD83D), true, u"Call *******678 "_s + QChar(0xD83D)},
        {"lone low surrogate first", QChar(0xDE00) + u"42"_s, true, QChar(0xDE00) + u"**"_s},
        {"lone surrogate, masking off", QChar(0xD800) + u"42"_s, false, QChar(0xD800) + u"42"_s},
        {"digit outside the basic plane", u"tel \U0001D7CE\U0001D7CF12345"_s, true, u"tel ****345"_s},
    };
}

} // namespace

class TestPrivacyPolicy : public QObject {
    Q_OBJECT
private slots:
    void fileRules_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        for (const RedactCase &c : fileCases())
            QTest::newRow(c.name) << c.input << c.expected;
    }
    void fileRules() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), expected);
    }

    // The file rules skip what their line probe and the shapes read by hand rule out; they must
    // give what every rule run on every line gives. Every file case, and lines on the edges of
    // what is skipped: timestamps and SDP fields that keep a number, display names with and
    // without digits before an address, dotted runs that are and are not addresses.
    void shortcutsChangeNothing_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : fileCases())
            QTest::newRow(c.name) << c.input;
        const QStringList edges = {
            u"From: 1234567 <sip:x@pbx>"_s,
            u"To:\t\"Agent 7\" <sip:7@pbx>"_s,
            u"P-Asserted-Identity : 0612345678 <tel:+33612345678>"_s,
            u"Contact: agent, 0612345678 <sip:a@b>"_s,
            u"Referred-By: <sip:0612345678@pbx.example.com>"_s,
            u"remote-party-id:+33 6 12 34 56 78<sip:x@y>"_s,
            u"ts=1700000000123 at 1700000000 UTC, [1700000000.25] 1700000000.5 sent at 1700000000"_s,
            u"\t1700000000 | INFO started; next 1700000001 WARN x\n2700000000: y"_s,
            u"CSeq: 1234567890 INVITE ssrc=2130706431 rtp_packets: 1234567890"_s,
            u"o=agent204 3829102931 3829102932 IN IP4 192.168.1.20"_s,
            u"t=3829102931 3829102932"_s,
            u"M=audio 1234567890 RTP/SAVP 0"_s,
            u"A=CANDIDATE:1 1 UDP 2130706431 192.168.1.20 40120 typ host"_s,
            u"call 0612345678 at 1700000000"_s,
            u"10.0.0.1.5.6 and 1.2.3 and 1..2.3.4 and 300.1.1.1"_s,
            u"Via: SIP/2.0/TLS 192.168.1.20:5061;branch=z9hG4bK.Xq3rT9aP1;rport"_s,
            u"Received SIP/2.0 180 Ringing for call 8nB4cN2r7Yq-Xz1Lk0Ps9"_s,
            u"sip:+49 (30) 123-456.7#1*2@pbx sip:%2B%2A49301234567@pbx sip:+**%2*4567@pbx"_s,
            // What one pass writes next to what another reads: a key glued to an address,
            // tokens and markers written into words, the last non-ASCII digits replaced.
            u"10.0.0.1response=abc and pbx.example.comtoken=secret 10.0.0.1:5060::1"_s,
            u"From: \"Agent \u0662\u0660\u0664\" <sip:agent204@pbx.example.com>;tag=1"_s,
            u"Replaces: 8nB4cN2r7Yq%3Bto-tag%3D1;from-tag=2 Call-ID: x@pbx.example.com"_s,
            u"From: 12 <sip:a@b> To: 0612345678 <tel:+33612345678> pbx.example.com:5060 fe80::1"_s,
            u"Contact: \"Desk 12\" <sip:0612345678@pbx.example.com:5060>;+sip.instance=\"<urn:uuid:1>\""_s,
            // Call ids next to tokens already written, in the shapes the expression reads another way.
            u"Call-ID: [callid-0123abcd] call_id=[callid-0123abcd]x CALLID :\t[callid-0123abcd]"_s,
            u"Call-ID: [CALLID-0123ABCD] call-id [callid-0123abcd] call-id: [callid-0123abc] xcall-id: abc"_s,
            u"Call-ID: [callid-0123abcd]call-id: abc call-idcall-id: def call-ID:<a@b> Call-ID: password: x"_s,
            // Plain call ids, and what after one makes the expression read further.
            u"Call-ID: a.b_c@d~e+f-9, call-id=x;y callid: z}w call_id:q\r\nCall-ID: r\nCall-ID: s"_s,
            u"Call-ID: abc<x.password=y> Call-ID: abc\"password\": y Call-ID: abc token: x Call-ID: bearer"_s,
            u"Call-ID: abc\tpassword=x call-id: nonce=y call-id: basic;z Call-ID: abc!d Call-ID: abc\vpassword: e"_s,
            // Digest values and authorization headers as the rules write them, and next to what
            // makes the expressions read them another way.
            u"nonce=[redacted], cnonce=[redacted];response=[redacted]\topaque=[redacted]"_s,
            u"nonce=[redacted]\"password=x xnonce=[redacted] nonce=[redacted]x nonce = [redacted] NONCE=[redacted]"_s,
            u"response=[redacted]'x' cnonce=[redacted]nonce=y opaque=[redacted]"_s,
            u"nonce=\"W7xT4Q2jD0uP1nL8fHk3\", opaque = \"a/b+c.d_e-f\";response=\t\"9f\""_s,
            u"nonce=\"password\": x, nonce=\"abc\" token=y nonce=\"a.token\";cnonce=\"b\"x nonce=\"c\""_s,
            u"nonce=\"\", cnonce=\"nonce\"=x, opaque=\"a\\\"b\", response=\"a,b\", nonce=\"secret\";password=z"_s,
            u"Authorization: [redacted]"_s,
            u"Proxy-Authorization: [redacted]"_s,
            u"xproxy-authorization: [redacted]"_s,
            u"Authorization: [redacted] Authorization: x"_s,
            u"authorization : [redacted]"_s,
            u"Authorization: [redacted]}"_s,
            u"Authorization: Digest username=\"0612345678\", response=\"9f4c\" x} y} Authorization:'z"_s,
            u"proxy-Authorization\" = Bearer abc Authorization:x\rAuthorization\t=\t\"q\" w"_s,
            u"Authorization: a b password:\nhunter2 Authorization: c\n d\n\te"_s,
            u"xAuthorization: a, Proxy-authorizationauthorization: b, authorization' : c, authorization\"\"=d"_s,
            u"Authorization: a token:\r\n b\rAuthorization: c token: \rd\r\nAuthorization: e\r"_s,
            // What a pass looks for after a match, as the line's last characters or not at all.
            u"sip:a@b sip:c@ password=x password= i: abcd i: o=x 1 2 o="_s,
            u"To: 0612345678 <sip:x@y> From: Contact:"_s,
            u":From: 1 <sip:a@b>:"_s,
            u"[1700000000] [3 1700000000 [ 1700000000 ["_s,
            // Host names found from their dots, with and without a "localhost" beside them.
            u"pbx.example.com, .x.y. a..b 1.2.3 G.711 v1.2.3-rc.1 /etc/x.conf %41b.example.com end."_s,
            u"a.example.com x.y. LocalHost:5060 /app/main.qml \\readme.txt xlocalhost.example.org."_s,
            // The protected numbers' words where they start a word and inside another one.
            u"a=candidate:1 1 UDP 2130706431 date=1700000000 mydate=1700000000 x_date=1700000000 update: 1700000000"_s,
            u"contacts 1700000000 ts=1700000000 _ts=1700000000 hits: 1700000000 TS 1700000000"_s,
            u"cat 1700000000 at 1700000000 AT\t1700000000 (at 1700000000 flat 1700000000 call at 1700000000"_s,
            u"exp=1700000000 xexp=1700000000 iat:1700000000 aiat:1700000000 nbf=2700000000 NBF=2700000000"_s,
            // The SDP fields read before the other shapes, and numbers beside them they do not hold.
            u"O=x 3829102931 3829102932 IN o=y 3829102933 3829102934 ts=1700000000 3829102935 O=z"_s,
            u"a=candidate:1 1 UDP 2130706431 10.0.0.1 0612345678 typ host a=candidate:x 1 u 2130706432 at 1700000000"_s,
            // Where the free-number search starts: every kind of character a number's run holds,
            // and what may and may not stand before its start.
            u"call +33 (0)6.12-34*56#78 x1234567 _1234567 .1234567 :1234567 a-1234567 (1234567) +1 234 567 8901"_s,
            u"#12*0612345678 1.2.3.4.5.6.7 12-34-56-78 ..0612345678 -0612345678- 061234567"_s,
            u"1234567"_s,
            u"ab 123456 c 12 345 d 0612345678"_s,
            u"x+12 34567 y 1234567a z(0)612345678"_s,
            // Display names on lines of a few colons and of many, which the gate looks for each
            // its own way.
            u"x: From: 0612345678 <sip:x@y>"_s,
            u"a:b c:d e:f From: 0612345678 <sip:x@y> To: \"Desk 5\" <sip:y@z>"_s,
            // Digest keys and call-id names in other letter cases.
            u"NONCE=\"abc\", Cnonce=\"x\", RESPONSE=\"y\", OpAqUe=\"z\" CALL-ID: a CaLl_Id=b cALLiD : c"_s,
        };
        for (const QString &edge : edges)
            QTest::newRow(qPrintable(edge.left(40))) << edge;
    }
    void shortcutsChangeNothing() {
        QFETCH(QString, input);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), Redaction::redactFileUnprobed(input));
    }

    // The console rules read some digit runs by hand and skip the rules their line probe rules
    // out; they must give what every rule run as its expression gives. Every case of both
    // tables, and digits on the edges of what is read by hand: after letters, a "v" starting a
    // word or inside one, "_", ":" and ".", before ":", "-", "." and "x", and joined to more.
    void consoleShortcutsChangeNothing_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : consoleCases())
            QTest::newRow(qPrintable(u"console: "_s + QLatin1StringView(c.name))) << c.input;
        for (const RedactCase &c : fileCases())
            QTest::newRow(qPrintable(u"file: "_s + QLatin1StringView(c.name))) << c.input;
        const QStringList edges = {
            u"z9hG4bK.Xq3rT9aP1 agent204 ux12345/p _3 a_4 A5-6 b7.8 c9:10 d11x e0x1f f0xbeef9"_s,
            u"v1.2 V3.4.5 av6.7 x v8 v9-rc 1v2.3 _v4.5 v0x12 vv6.7"_s,
            u"12:30 12-5 1.2 0x 0x1f2e3d4c 0X1F2E3D4C 7x 7 x 2026-12-18 2026-12-18T10:00:00Z 1:02:03.250"_s,
            u"Main.qml:12:3 a:5 :6 ::7 x:0612345678 127.0.0.1:38421 localhost:5060 [::1]:8080"_s,
            u"+49 3 5 (6) 1/2 3|4 5;6 7,8 9'0 1~2 3*4 5#6 06 12 34 56 78 0612345678 a0612345678"_s,
            u"x%41 %2566 %0D%0A 50% +%31 a%32 1%33 4+5 +6+7 ++8"_s,
            u"ab12 UTF8 MP3 IPV6 UTF8123 Bob12 agent1 xAgent12 AB1234"_s,
            // Dates with times and zones, fractions and seconds given back, build tags given back
            // part by part, a line and column before a colon and a digit.
            u"2026-12-18T10:00:00.123+02:00 2026-12-18 10:00Z 2026-12-18T10:00:00+0200x 1999-02-31 2026-13-01 2026-12-18-1"_s,
            u"12:30.1234567890 12:30:45, 12:30:45.5x 123:45 1:2 12:345 12:30:4 12:30:45:"_s,
            u"1.2-a.b_ 1.2-a.5 1.2+x~y.z 1.2-_ 01.2 0.1.2.3.4 1.23456 1.2rc 1.2RC3-b 1.2alpha9.1 v1.2-a_"_s,
            u"Main.qml:1234567:8 a.cpp:12:345678 b.h:1:2:3 c.hpp:12x d.js:7"_s,
            // Suite names: parts before and after "sha1", standing alone or not.
            u"AES_CM_128_HMAC_SHA1_80 hmac-sha1 3des_sha-1_hmac 1_2_sha1_34 SHA-256 sha-2 12 555-1234 v1.2"_s,
            u"algorithm=SHA-256 ecdhe-rsa-with-aes-128-gcm-sha1 null_sha1 des-sha1-5551234 tls_sha1:12"_s,
            u"aes_cm_128_hmac 3des-ede-12 shaa1 sha_1 xsha1 sha1x SHA-1-80 aes_sha-1 aes_sha- 12_sha"_s,
            // Credential words beside suite names, and a suite name whose "ha1" is the only
            // word until the name is set aside ("inline  :").
            u"AES_CM_128_HMAC_SHA1_80 token=x"_s,
            u"hmac-sha1 Authorization: x"_s,
            u"inline sha1: x"_s,
            u"password_sha1 sha1-passwd sha1secret xbearer"_s,
            u"aes_sha1 api-key: x"_s,
            // Digit runs in words that are paths or not: a scheme of letters, the slashes after
            // it, a word cut by a blank or a quote.
            u"qrc:/a12 file:///b34 https://c56 ab:/d78 a1:/e90 a-b:/f12 ~/g34 ./h56 ../i78 :/j90 x/../k12"_s,
            u"\"/m56\" 'n/78' ftp://o12/p34 a:/ b:// c:/// d://x12 e:x/13 /1234567 ~x/14 .x/15"_s,
            // Host names read for reverse domain order and versions read for a pre-release tag.
            u"org.freedesktop.Notifications ORG.a.b com.example.App Io.x.y net.a nett.a.b orgx.a.b"_s,
            u"1.2.3.4rc1 1.2.3.4RC1 1.2.3.4Beta2 1.2.3.4ALPHAx 1.2.3.4dev 1.2.3.4pre-1 1.2.3.4r 1.2.3.4rc"_s,
            // Digits, "+" and "%" on either side of the eight characters searched at a time.
            u"abcdefg1 abcdefgh+2 abcdefghijklmno%41 abcdefghijklmnop9 abcdefghijklmnopq+ 0"_s,
            // Identities: schemes glued to words, repeated, empty and before what ends them.
            u"xsip:a sipsip:b SIPS:c sips:\"d tel:+1 tel: sip:<e sip:\tf ssips:g sip:sip:h"_s,
            // A byte order mark, which decoding the escapes would drop, with no escape to decode.
            u"\uFEFF"_s,
            u"\uFEFFcall 0612345678"_s,
        };
        for (const QString &edge : edges)
            QTest::newRow(qPrintable(edge.left(40))) << edge;
    }
    void consoleShortcutsChangeNothing() {
        QFETCH(QString, input);
        QCOMPARE(PrivacyPolicy::redactLog(input), Redaction::redactConsoleUnprobed(input));
    }

    void consoleRules_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        for (const RedactCase &c : consoleCases())
            QTest::newRow(c.name) << c.input << c.expected;
    }
    void consoleRules() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::redactLog(input), expected);
    }

    // The file rules keep a credential line but not its value; the console drops it whole.
    void ruleSetsDifferOnCredentials() {
        const QString line = u"login with Password=hunter2 for alice"_s;
        QCOMPARE(PrivacyPolicy::redactLog(line), u"[sensitive log omitted]"_s);
        QCOMPARE(PrivacyPolicy::redactLogForFile(line), u"login with Password=[redacted] for alice"_s);
    }

    // An identifier gives the same token wherever it appears, and a token is never re-hashed.
    void callIdTokenIsStable() {
        const QString first = PrivacyPolicy::redactLogForFile(u"Call-ID: abc123xyz"_s);
        const QString second = PrivacyPolicy::redactLogForFile(u"call-id=abc123xyz"_s);
        QCOMPARE(first.mid(first.indexOf(u'[')), second.mid(second.indexOf(u'[')));
        QCOMPARE(PrivacyPolicy::redactLogForFile(first), first);
    }

    // The last identifier's token is kept for the next line: a line with another identifier,
    // on this thread or another, gets its own token, never the one kept.
    void callIdTokenFollowsEachIdentifier() {
        // An identifier differing only in letter case is another identifier: its token is not
        // abc123xyz's.
        const QList<std::pair<QString, QString>> lines = {
            {u"abc123xyz"_s, tokenAbc},
            {u"abc123xyz"_s, tokenAbc},
            {u"a84b4c76e66710@pc33.example.com"_s, tokenA84},
            {u"abc123xyz"_s, tokenAbc},
            {u"ABC123XYZ"_s, QString()},
            {u"abc123xyz"_s, tokenAbc},
        };
        for (const auto &[id, token] : lines) {
            const QString out = PrivacyPolicy::redactLogForFile(u"Call-ID: "_s + id);
            if (token.isNull())
                QVERIFY2(out.startsWith(u"Call-ID: [callid-"_s) && !out.contains(tokenAbc), qPrintable(out));
            else
                QCOMPARE(out, u"Call-ID: "_s + token);
        }
        QString otherThread;
        QScopedPointer<QThread> thread(QThread::create([&otherThread] {
            otherThread = PrivacyPolicy::redactLogForFile(u"Call-ID: a84b4c76e66710@pc33.example.com"_s);
        }));
        thread->start();
        QVERIFY(thread->wait());
        QCOMPARE(otherThread, u"Call-ID: "_s + tokenA84);
        QCOMPARE(PrivacyPolicy::redactLogForFile(u"Call-ID: abc123xyz"_s), u"Call-ID: "_s + tokenAbc);
    }

    // No rule may leave the user part of an identity in the file output, encoded or not.
    void encodedIdentityLeavesNoUser_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("register") << u"REGISTER sip:alice%40example.com"_s;
        QTest::newRow("upper-case escape") << u"To: <sip:alice%40EXAMPLE.COM>"_s;
        QTest::newRow("lower-case escape") << u"sips:alice%2eb%40example.org;transport=tls"_s;
        QTest::newRow("in a url") << u"https://x.example/?to=sip%3Aalice%40example.com"_s;
    }
    void encodedIdentityLeavesNoUser() {
        QFETCH(QString, input);
        const QString out = PrivacyPolicy::redactLogForFile(input);
        QVERIFY2(!out.contains(u"alice"_s, Qt::CaseInsensitive), qPrintable(out));
    }

    void maskDisplay_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("expected");
        for (const MaskCase &c : maskCases())
            QTest::newRow(c.name) << c.input << c.enabled << c.expected;
    }
    void maskDisplay() {
        QFETCH(QString, input);
        QFETCH(bool, enabled);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyPolicy::maskDisplay(input, enabled), expected);
    }

    // Redacting an already redacted line changes nothing, for both rule sets.
    void redactionIsIdempotent_data() {
        QTest::addColumn<QString>("input");
        for (const RedactCase &c : fileCases())
            QTest::newRow(qPrintable(u"file: "_s + QLatin1StringView(c.name))) << c.input;
        for (const RedactCase &c : consoleCases())
            QTest::newRow(qPrintable(u"console: "_s + QLatin1StringView(c.name))) << c.input;
        for (const MaskCase &c : maskCases())
            QTest::newRow(qPrintable(u"mask: "_s + QLatin1StringView(c.name))) << c.input;
    }
    void redactionIsIdempotent() {
        QFETCH(QString, input);
        const QString file = PrivacyPolicy::redactLogForFile(input);
        QCOMPARE(PrivacyPolicy::redactLogForFile(file), file);
        const QString console = PrivacyPolicy::redactLog(input);
        QCOMPARE(PrivacyPolicy::redactLog(console), console);
    }

    // Inputs that once made an expression give up or take quadratic time: they complete and
    // nothing after the long part is let through.
    void longInputs_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("console");
        const QString dotted = u"a."_s.repeated(50000);
        QTest::newRow("dotted run, then a host") << dotted + u" then pbx.example.com"_s
                                                 << u"[endpoint]. then [endpoint]"_s << u"[endpoint]. then [endpoint]"_s;
        const QString name = u"a."_s.repeated(50000) + u"a"_s;
        QTest::newRow("one long host name") << name + u" up"_s << u"[endpoint] up"_s << u"[endpoint] up"_s;
        const QString underscored = u"a."_s.repeated(50000) + u"_"_s;
        QTest::newRow("dotted run ending in an underscore, then a host")
            << underscored + u" pbx.example.com"_s << underscored + u" [endpoint]"_s << underscored + u" [endpoint]"_s;
        const QString digits = u"x 12 "_s.repeated(20000);
        QTest::newRow("many short numbers") << digits << digits << digits;
        QTest::newRow("many phone numbers") << u"x 0612345678 "_s.repeated(8000) << u"x ******5678 "_s.repeated(8000)
                                            << u"x [number] "_s.repeated(8000);
        // A value of many glued keys with nothing after the last: each split of it is tried once.
        QTest::newRow("many glued digest keywords") << u"nonce="_s + u"xnonce="_s.repeated(20000) + u" ;"_s
                                                    << u"nonce=[redacted] ;"_s
                                                    << u"nonce="_s + u"xnonce="_s.repeated(20000) + u" ;"_s;
        QTest::newRow("many glued credential keys") << u"password="_s + u"xtoken="_s.repeated(20000) + u" ;"_s
                                                    << u"password=[redacted] ;"_s << u"[sensitive log omitted]"_s;
    }
    void longInputs() {
        QFETCH(QString, input);
        QFETCH(QString, file);
        QFETCH(QString, console);
        QVERIFY(input.size() >= 100000);
        QCOMPARE(PrivacyPolicy::redactLogForFile(input), file);
        QCOMPARE(PrivacyPolicy::redactLog(input), console);
    }

    // Where an expression cannot finish a text, the rest of it is redacted, never passed
    // through: the address expression gives up on a long run of colons (it did with the
    // engine's limits here), and the address after the run must not stay readable.
    void unfinishedScanRedactsTheRest_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("colons, then an address") << u":"_s.repeated(100000) + u" then fe80::1:2bad"_s;
        QTest::newRow("text, colons, then an address") << u"id "_s + u":"_s.repeated(100000) + u" fe80::1:2bad"_s;
    }
    void unfinishedScanRedactsTheRest() {
        QFETCH(QString, input);
        for (const QString &out : {PrivacyPolicy::redactLogForFile(input), PrivacyPolicy::redactLog(input)})
            QVERIFY2(!out.contains(u"2bad"_s), qPrintable(out.right(40)));
    }

    // Display masking over long texts: every number masked, in one pass.
    void maskDisplayLongText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("many short numbers") << u"x 12 "_s.repeated(40000) << u"x ** "_s.repeated(40000);
        QTest::newRow("long blanks after an extension marker") << (u"ext"_s + u" "_s.repeated(100000) + u"4567"_s)
                                                                << (u"ext"_s + u" "_s.repeated(100000) + u"****"_s);
        QTest::newRow("escaped numbers") << u"%31%32 "_s.repeated(20000) << u"%**%** "_s.repeated(20000);
        QTest::newRow("lone surrogates between numbers")
            << (u"12"_s + QChar(0xD800)).repeated(40000) << (u"**"_s + QChar(0xD800)).repeated(40000);
        QTest::newRow("parameters after a bracket")
            << (u"<sip:1> 12345;x=6789 "_s).repeated(10000) << (u"<sip:*> **345;x=**** "_s).repeated(10000);
    }
    void maskDisplayLongText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QVERIFY(input.size() >= 100000);
        QCOMPARE(PrivacyPolicy::maskDisplay(input, true), expected);
    }

    void validRetentionDays_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("valid");
        for (int d : {0, 1, 7, 30})
            QTest::newRow(qPrintable(QString::number(d))) << d << true;
        for (int d : {-1, 2, 14, 31, INT_MIN, INT_MAX})
            QTest::newRow(qPrintable(QString::number(d))) << d << false;
    }
    void validRetentionDays() {
        QFETCH(int, days);
        QFETCH(bool, valid);
        QCOMPARE(PrivacyPolicy::validRetentionDays(days), valid);
    }

    void expired_data() {
        QTest::addColumn<qint64>("entry");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("expired");
        QTest::newRow("older than a day") << qint64(913599) << qint64(1000000) << 1 << true;
        QTest::newRow("exactly a day old") << qint64(913600) << qint64(1000000) << 1 << false;
        QTest::newRow("now inside first window") << qint64(0) << qint64(86399) << 1 << false;
        QTest::newRow("now at first window") << qint64(0) << qint64(86400) << 1 << false;
        QTest::newRow("keep for ever") << qint64(0) << qint64(1000000000) << 0 << false;
        QTest::newRow("seven days") << qint64(1000000 - 7 * 86400 - 1) << qint64(1000000) << 7 << true;
        QTest::newRow("thirty days") << qint64(1) << qint64(30 * 86400 + 2) << 30 << true;
        QTest::newRow("invalid days") << qint64(0) << qint64(1000000000) << 2 << false;
        QTest::newRow("negative days") << qint64(0) << qint64(1000000000) << -1 << false;
        QTest::newRow("negative entry") << qint64(-5) << qint64(1000000) << 1 << false;
        QTest::newRow("negative now") << qint64(0) << qint64(-1) << 1 << false;
    }
    void expired() {
        QFETCH(qint64, entry);
        QFETCH(qint64, now);
        QFETCH(int, days);
        QFETCH(bool, expired);
        QCOMPARE(PrivacyPolicy::expired(entry, now, days), expired);
    }
};

QTEST_GUILESS_MAIN(TestPrivacyPolicy)
#include "tst_PrivacyPolicy.moc"
