// Steps the crash-report scrubbers share; pure, any thread.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

namespace SentryScrubDetail {

// A pattern whose \d, \w, \s and \b have their ASCII meaning, as in the scrub rules; the Qt
// engine would otherwise read them as Unicode classes.
QRegularExpression asciiPattern(const QString &pattern, QRegularExpression::PatternOptions options = {});

// Every match of the expression replaced by what the function makes of it; the input itself
// when nothing matches.
QString replaceAll(const QString &text, const QRegularExpression &re,
                   const std::function<QString(const QRegularExpressionMatch &)> &replace);

// Every IPv6 and then every IPv4 literal replaced by "[ip]"; the input itself when none.
QString replaceIps(const QString &text);

// Overwrites with "g" every character of a diagnostic value (counters, epoch times, SDP
// numbers) so that the number rules cannot take it.
void maskExcludedDiagnostics(QString &text);

// Decimal digit: ASCII or any character of the Unicode decimal-digit class.
inline bool isDecimalDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || c.category() == QChar::Number_DecimalDigit;
}

} // namespace SentryScrubDetail
