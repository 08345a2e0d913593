// What the log rule sets write in place of what they hide (masked digits, call-id tokens), and
// the checks and normalisations of text they share; pure, any thread.
#pragma once

#include <QString>
#include <QStringView>

namespace Redaction {

bool isAscii(QStringView text);
// Inline: the host-name scan asks them of every character of a line.
constexpr bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}
constexpr char16_t lowerAscii(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

// Decodes only well-formed "%XX" escapes of printable characters; any other "%" stays as it is.
QString strictPercentDecoded(const QString &text);
// A lone UTF-16 surrogate becomes U+FFFD, so that the expressions still read the rest.
QString withoutLoneSurrogates(const QString &text);
// A written "\r" (two characters) read back as the carriage return it stands for.
QString withWrittenCarriageReturns(const QString &text);

// A stable short token for a call identifier; a token or "[redacted]" is kept as it is.
QString callIdToken(const QString &id);

// Decimal digits, those of call-id tokens left out.
int digitCount(QStringView input);
bool isIpv4(QStringView text);
// Exactly four digits left, and at least three "*" before the first.
bool isAlreadyMasked(QStringView input);

// Masks all but the last `keep` digits (all of them when there are no more than `keep`).
QString maskDigits(QString text, int keep);
// A number of seven or more digits (no IPv4 address) keeps its last four.
QString maskKeepLastFour(const QString &text);
// The user part of an address: a number keeps its last four digits, a name becomes "[user]".
QString maskIdentity(QStringView user);
// The same, or a null text when the user masks to itself.
QString maskedIdentityIfChanged(QStringView user);
// Does the text hold a well-formed "%XX" escape?
bool holdsPercentEscape(QStringView text);
// A digit-bearing display name or user name: fewer than 7 digits, or an escape, go whole;
// longer numbers keep their last four.
QString maskNameWithDigits(QStringView value);

} // namespace Redaction
