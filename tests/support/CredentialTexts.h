// Credentials as log lines and report texts carry them, each with the secret that must not survive
// any redaction of it: the log file's and the crash report's scrub are held to the same table.
#pragma once

#include <QList>
#include <QString>

// One row of the table. The rows are filled by position, and text and secret have the same type,
// so swapping the two would still compile.
struct CredentialText {
    // Differs from row to row, so it can serve as the label of a data row and tell which form
    // failed.
    const char *name;
    QString text;
    // Stands word for word in text, so a plain search of the scrubbed text shows whether it
    // survived. It may be just part of the sensitive value: for 'a b Zq7KxW' it is the last word,
    // which a scrub that stops at the first blank leaves behind.
    QString secret;
};

// Builds a new list on each call, so a caller may change its copy without touching another's. A
// new row needs a name of its own and a secret that occurs in its text.
inline QList<CredentialText> credentialTexts() {
    using namespace Qt::StringLiterals;
    // Many rows are there for a scrub that hides only the next word. In "password: password:
    // hunter2x" it would take the second key for the value and leave hunter2x; in "token: Bearer
    // ZqXabcde" it would hide Bearer and leave the credential. A row checks one secret even when
    // its text carries more: the opaque value beside the nonce is not looked for.
    return {
        // Keys and values.
        {"password", u"password=hunter2x"_s, u"hunter2x"_s},
        {"quoted json password", u"{\"password\": \"s3 cr3tZq\", \"user\": \"bob\"}"_s, u"s3 cr3tZq"_s},
        {"single-quoted secret", u"secret='a b Zq7KxW'"_s, u"Zq7KxW"_s},
        {"access token in a query", u"access_token=abc.def.Zq7&x=1"_s, u"abc.def.Zq7"_s},
        {"api-key", u"api-key: XYZ123Zq"_s, u"XYZ123Zq"_s},
        {"upper-case apikey", u"APIKEY=XYZ123Zq"_s, u"XYZ123Zq"_s},
        {"ha1", u"ha1=0123456789abcdef"_s, u"0123456789abcdef"_s},
        {"credential", u"credential: abcZq7"_s, u"abcZq7"_s},
        {"key ending a longer word", u"mypassword=hunter2x"_s, u"hunter2x"_s},
        {"camel-case key", u"accessToken: Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"single-quoted key in a body", u"body: {'api_key': 'Zq7KxW'}"_s, u"Zq7KxW"_s},
        {"json array value", u"{\"password\": [\"Zq7KxW\"]}"_s, u"Zq7KxW"_s},
        {"json object value", u"{\"token\": {\"value\": \"s3cr3tZq\"}, \"x\": 1}"_s, u"s3cr3tZq"_s},
        {"key repeated", u"password: password: hunter2x"_s, u"hunter2x"_s},
        {"other key as the value", u"secret=token: abc123Zq"_s, u"abc123Zq"_s},
        // Digest authentication.
        {"digest nonce and opaque", u"WWW-Authenticate: Digest realm=\"atlanta\", nonce=\"84f1c1ae6cbe5ua9\", opaque=\"x1Zq\""_s,
         u"84f1c1ae6cbe5ua9"_s},
        {"digest response", u"cnonce=\"0a4f113b\", response=6629fae49393a05397450978507c4ef1"_s,
         u"6629fae49393a05397450978507c4ef1"_s},
        {"digest cnonce", u"cnonce=\"0a4f113bZq\", nc=00000001"_s, u"0a4f113bZq"_s},
        // The Basic and Bearer schemes, however the credential follows the word.
        {"bearer", u"Bearer eyJhbGciOiJIUzI1NiJ9"_s, u"eyJhbGciOiJIUzI1NiJ9"_s},
        {"basic", u"basic dXNlcjpwYXNz"_s, u"dXNlcjpwYXNz"_s},
        {"bearer with a colon", u"Bearer: Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"lower-case bearer with a colon", u"bearer: Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"bearer with an equals sign", u"bearer=Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"bearer with a colon and no blank", u"Bearer:Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"basic with a colon in a header", u"Authorization: Basic: dXNlcjpwYXNz"_s, u"dXNlcjpwYXNz"_s},
        {"bearer as a token value", u"token: Bearer ZqXabcde"_s, u"ZqXabcde"_s},
        {"bearer with a colon as a token value", u"token: Bearer: ZqXabcde"_s, u"ZqXabcde"_s},
        {"bearer as a header value", u"X-Auth-Token: Bearer ZqXabcde"_s, u"ZqXabcde"_s},
        {"basic as a password value", u"password=Basic ZqXabcde"_s, u"ZqXabcde"_s},
        {"repeated bearer", u"Bearer bearer ZqahzVVV"_s, u"ZqahzVVV"_s},
        {"repeated scheme with a colon", u"Basic  Bearer: ZqahzVVV"_s, u"ZqahzVVV"_s},
        {"key after bearer", u"Bearer token: Zq7KxWvM"_s, u"Zq7KxWvM"_s},
        {"proxy authorization", u"Proxy-Authorization: Bearer eyJhbGciZq"_s, u"eyJhbGciZq"_s},
        // Media keys.
        {"srtp inline key", u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz|2^20|1:32"_s,
         u"WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"_s},
        {"ice password", u"a=ice-pwd:asd88fgpdd777uzjYhagZg"_s, u"asd88fgpdd777uzjYhagZg"_s},
    };
}
