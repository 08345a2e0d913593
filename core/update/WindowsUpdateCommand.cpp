/*
 * Guards and packs the input of the install helper. arguments asks script for the text and script
 * asks validate first, so a refused plan ends as an empty argument list. The text then travels as
 * base64 of UTF-16, which decodeEncodedCommand turns back. sanitizedEnvironment does not depend on
 * the plan; it prepares the variables for the helper's process. No function here keeps state
 * between calls.
 */
#include "WindowsUpdateCommand.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A control character, a line or paragraph separator, or an unpaired surrogate: none has a place
// in a path, a version or a certificate subject, and each could break the record or a log line.
bool hasControlOrInvalidCharacter(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            return true;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return true;
            // A valid pair is one character in two units, so both are consumed; otherwise the next
            // round would refuse the low half as unpaired.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

bool isAsciiHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length test also keeps an empty value out, since all_of is true for no elements.
bool isHexDigits(const QByteArray &bytes, qsizetype length) {
    return bytes.size() == length && std::all_of(bytes.begin(), bytes.end(), [](char c) { return isAsciiHexDigit(uchar(c)); });
}

bool isHexDigits(const QString &text, qsizetype length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](QChar c) { return isAsciiHexDigit(c.unicode()); });
}

} // namespace

namespace WindowsUpdateCommand {

QString validate(const WindowsInstallPlan &plan) {
    const std::pair<const QString *, QString> fields[] = {
        {&plan.installerPath, u"installer path"_s}, {&plan.installDir, u"install directory"_s},
        {&plan.relaunchPath, u"relaunch path"_s},   {&plan.resultPath, u"result path"_s},
        {&plan.version, u"version"_s},
    };
    for (const auto &[value, name] : fields) {
        if (value->trimmed().isEmpty())
            return u"%1 is empty"_s.arg(name);
        if (hasControlOrInvalidCharacter(*value))
            return u"%1 contains a control or invalid character"_s.arg(name);
    }
    // An empty subject is allowed as long as a thumbprint is given, so only its characters are
    // checked here; the rule that one of the two must exist follows below.
    if (hasControlOrInvalidCharacter(plan.publisherSubject))
        return u"publisher subject contains a control or invalid character"_s;
    if (!isHexDigits(plan.sha256, 64))
        return u"installer SHA-256 is not 64 hex characters"_s;
    for (const QString &thumbprint : plan.publisherThumbprints) {
        if (!isHexDigits(thumbprint, 40))
            return u"publisher thumbprint is not 40 hex characters"_s;
    }
    if (plan.publisherSubject.isEmpty() && plan.publisherThumbprints.isEmpty())
        return u"no Authenticode publisher is configured"_s;
    if (plan.pid < 1)
        return u"no process id to wait for"_s;
    // A run needs a budget of at least 1 ms, while the exit wait and the settle pause may be 0.
    if (plan.installerWaitMs < 1 || plan.recoveryWaitMs < 1)
        return u"nonpositive installer wait"_s;
    if (plan.exitWaitMs < 0 || plan.settleMs < 0)
        return u"negative wait"_s;
    return {};
}

QStringList arguments(const WindowsInstallPlan &plan) {
    const QString text = script(plan);
    if (text.isEmpty())
        return {};
    // PowerShell expects the encoded command as UTF-16 with the low byte first: A (0x0041) becomes
    // the bytes 41 00. Splitting each unit by hand gives that order whatever the byte order of the
    // machine.
    QByteArray utf16;
    utf16.reserve(text.size() * 2);
    for (const QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    return {u"-NoProfile"_s, u"-NonInteractive"_s, u"-ExecutionPolicy"_s, u"Bypass"_s, u"-WindowStyle"_s,
            u"Hidden"_s,     u"-EncodedCommand"_s, QString::fromLatin1(utf16.toBase64())};
}

QProcessEnvironment sanitizedEnvironment(const QProcessEnvironment &environment, const QString &systemDirectory) {
    QProcessEnvironment result = environment;
    QString directory = systemDirectory.trimmed();
    if (directory.isEmpty())
        directory = u"C:\\Windows"_s;
    // Trailing separators go so that the join below yields exactly one: C:/Windows/ ends up as
    // C:\Windows before \System32 is added.
    while (directory.endsWith(u'\\') || directory.endsWith(u'/'))
        directory.chop(1);
    directory.replace(u'/', u'\\');
    // Modules found elsewhere would run inside the helper with the installer's rights.
    result.insert(u"PSModulePath"_s, directory + u"\\System32\\WindowsPowerShell\\v1.0\\Modules"_s);
    return result;
}

QString quote(const QString &text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(u'\'');
    for (const QChar c : text) {
        // Every character PowerShell reads as a single quote; doubling is its escape.
        const char16_t u = c.unicode();
        // The character itself is repeated, not replaced by a plain quote, so it's becomes 'it''s'
        // and a curly quote stays curly in the text.
        if (u == 0x0027 || u == 0x2018 || u == 0x2019 || u == 0x201A || u == 0x201B)
            quoted.append(c);
        quoted.append(c);
    }
    quoted.append(u'\'');
    return quoted;
}

QString decodeEncodedCommand(const QString &encoded) {
    // The default decoding skips characters outside the base64 alphabet.
    const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
    QString text;
    text.reserve(bytes.size() / 2);
    // The bytes go through uchar because a signed char above 0x7F would spread its sign into the
    // high half. An odd last byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8))));
    return text;
}

} // namespace WindowsUpdateCommand
