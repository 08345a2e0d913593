// Log lines to redact, from every part of the program and its peers: a secret planted in any
// credential form (also inside brackets, shaped like a key, glued to another key, after a
// Basic or Bearer scheme, or as a host name before a full stop) never survives either rule
// set, no rule adds a line, no line grows without bound, a second pass changes nothing, and the
// shortcuts of both rule sets (what the line probe and the hand-read shapes skip) change nothing.
#include "fuzz/FuzzCheck.h"
#include "tool/privacy/ConsoleRedaction.h"
#include "tool/privacy/FileRedaction.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QStringList>

namespace {

// What a secret value looks like in the places it is logged; %1 is the value.
const QStringList &credentialForms() {
    static const QStringList forms{
        QStringLiteral("password=%1"),
        QStringLiteral("password: %1"),
        QStringLiteral("\"password\":\"%1\""),
        QStringLiteral("cfg.passwd = %1"),
        QStringLiteral("access_token=%1"),
        QStringLiteral("api-key: %1"),
        QStringLiteral("secret=%1"),
        QStringLiteral("ha1=%1"),
        QStringLiteral("Authorization: Bearer %1"),
        QStringLiteral("Proxy-Authorization: Digest username=\"agent\", response=\"%1\""),
        QStringLiteral("WWW-Authenticate: Digest realm=\"r\", nonce=\"%1\""),
        // Values in brackets, whether they close or not.
        QStringLiteral("{\"password\": [\"%1\"]}"),
        QStringLiteral("{\"token\": {\"value\": \"%1\"}}"),
        QStringLiteral("secret=[{\"a\": [1, \"%1\"]}]"),
        QStringLiteral("password=[\"%1\", "),
        // Values shaped like a key, and keywords repeated before the value.
        QStringLiteral("password=%1token="),
        QStringLiteral("inline:%1secret="),
        QStringLiteral("password: token: %1"),
        QStringLiteral("basic basic %1"),
        QStringLiteral("response=(response = %1"),
        QStringLiteral("cnonce=(cnonce = \"%1\""),
        // Host names before a full stop, odd labels and an origin line with a key in it.
        QStringLiteral("connect to %1.example.com."),
        QStringLiteral("sip:alice@%1.example.net."),
        QStringLiteral("via %1-.corp.local"),
        QStringLiteral("o=192.168.72.247token= 0 1 IN IP4 %1.example.org"),
        // Keys quoted with a single quote, separated by no-break spaces or by a line break.
        QStringLiteral("'password': '%1'"),
        QStringLiteral("{'api_key': '%1'}"),
        QStringLiteral("password\u00A0=\u00A0%1"),
        QStringLiteral("password:\n%1"),
        QStringLiteral("authorization=%1"),
        QStringLiteral("cfg.password%3D%1"),
        // Keys glued to other words or inside another parameter's value.
        QStringLiteral("mypassword: mypassword: %1"),
        QStringLiteral("accessToken: accessToken: %1"),
        QStringLiteral("Call-ID: mypassword: %1"),
        QStringLiteral("nonce=mypassword=\"%1\""),
        QStringLiteral("cnonce=x-opaque = %1"),
        // The Basic and Bearer schemes as the value of another key.
        QStringLiteral("Bearer: %1"),
        QStringLiteral("token: Bearer %1"),
        QStringLiteral("X-Auth-Token: Bearer %1"),
        QStringLiteral("password=Basic %1"),
        QStringLiteral("Call-ID: Bearer %1"),
        QStringLiteral("username=bob1&Bearer %1"),
        QStringLiteral("i:BASIc %1"),
        QStringLiteral("ha1=baSic %1"),
        // Media keys as the value of a rule that runs first, a quote left open before a glued
        // key, a written "\r" before a key, escapes in a user name and before a key.
        QStringLiteral("Call-ID: ice-pwd: %1"),
        QStringLiteral("i: inline : %1"),
        QStringLiteral("replaces=inline: %1"),
        QStringLiteral("nonce=ice-pwd: %1"),
        QStringLiteral("password=inline: %1"),
        QStringLiteral("Bearer inline: %1"),
        QStringLiteral("a=ice-pwd:ice-pwd: %1"),
        QStringLiteral("nonce=\"+++password: %1"),
        QStringLiteral("nc=1,\\response=\"%1\""),
        QStringLiteral("C:\\temp\\response=%1"),
        QStringLiteral("username=200000cfg.password%3D%1"),
        QStringLiteral("x%3bresponse = %1"),
        // A password in a URL's user info, keys and values with escaped quotes, keys the
        // credential words end, cookies, digest keys written with a ":", SDP key lines, and a
        // media key glued after a call id, an empty quoted value or a user name with digits.
        QStringLiteral("https://bob:%1@platform.example.com/api"),
        QStringLiteral("turn:alice:%1@turn.example.com:3478"),
        QStringLiteral("ldap://cn=admin:%1@dir.example.com"),
        QStringLiteral("{\"body\":\"{\\\"password\\\":\\\"%1\\\"}\"}"),
        QStringLiteral("{\\\"token\\\": \\\"%1\\\"}"),
        QStringLiteral("Digest username=\\\"bob\\\", response=\\\"%1\\\"\\r\\n"),
        QStringLiteral("credentials=%1"),
        QStringLiteral("secretKey: %1"),
        QStringLiteral("private_key=%1"),
        QStringLiteral("passphrase=%1"),
        QStringLiteral("password_hash=%1"),
        QStringLiteral("pwd=%1"),
        QStringLiteral("pass=%1"),
        QStringLiteral("pin=%1"),
        QStringLiteral("otp=%1"),
        QStringLiteral("masterKey=%1"),
        QStringLiteral("\"icePwd\":\"%1\""),
        QStringLiteral("Cookie: session=%1"),
        QStringLiteral("Set-Cookie: sid=%1; Path=/"),
        QStringLiteral("{\"response\": \"%1\"}"),
        QStringLiteral("nonce:\"%1\""),
        QStringLiteral("rspauth=%1"),
        QStringLiteral("nextnonce=%1"),
        QStringLiteral("k=clear:%1"),
        QStringLiteral("a=key-mgmt:mikey %1"),
        QStringLiteral("Call-ID: abcinline:%1"),
        QStringLiteral("replaces=abcinline:%1;to-tag=1"),
        QStringLiteral("ha1=\"\"inline: %1"),
        QStringLiteral("username=bob1inline: %1"),
    };
    return forms;
}

// A value with no structure any other rule could claim for itself.
const QString kSecret = QStringLiteral("Zq7KxWvMpQrT");

qsizetype lineBreaks(const QString &text) {
    return text.count(u'\n') + text.count(u'\r');
}

void checkBounded(const QString &input, const QString &output, const char *lineProperty, const char *growthProperty) {
    FUZZ_CHECK(lineBreaks(output) <= lineBreaks(input), lineProperty);
    FUZZ_CHECK(output.size() <= 16 * input.size() + 64, growthProperty);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the credential form and where the text is cut to plant it.
    const QStringList &forms = credentialForms();
    const QString &form = forms.at(data[0] % forms.size());
    const QString text = fuzz::textOf(data + 1, size - 1);

    const QString file = PrivacyPolicy::redactLogForFile(text);
    FUZZ_CHECK(file == Redaction::redactFileUnprobed(text), "the file rules' shortcuts change nothing");
    checkBounded(text, file, "file rules add no line break", "file rules keep lines bounded");
    FUZZ_CHECK(PrivacyPolicy::redactLogForFile(file) == file, "file rules change nothing on a second pass");
    const QString console = PrivacyPolicy::redactLog(text);
    FUZZ_CHECK(console == Redaction::redactConsoleUnprobed(text), "the console rules' shortcuts change nothing");
    checkBounded(text, console, "console rules add no line break", "console rules keep lines bounded");
    FUZZ_CHECK(PrivacyPolicy::redactLog(console) == console, "console rules change nothing on a second pass");

    if (text.contains(kSecret))
        return 0;
    const qsizetype cut = text.isEmpty() ? 0 : (data[0] * 7919u) % (text.size() + 1);
    const QString planted = text.left(cut) + u' ' + form.arg(kSecret) + u' ' + text.mid(cut);
    FUZZ_CHECK(!PrivacyPolicy::redactLogForFile(planted).contains(kSecret), "file rules remove a planted secret");
    FUZZ_CHECK(!PrivacyPolicy::redactLog(planted).contains(kSecret), "console rules remove a planted secret");
    return 0;
}
