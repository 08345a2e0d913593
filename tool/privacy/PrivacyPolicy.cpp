#include "tool/privacy/PrivacyPolicy.h"

#include "tool/privacy/ConsoleRedaction.h"
#include "tool/privacy/FileRedaction.h"
#include "tool/privacy/LineProbe.h"

#include <utility>

namespace {

// A marker one rule writes can set apart a word another rule looks for ("501response=x" is no
// key until "[endpoint]response=x"), so a pass may leave work for the next. The rules run again
// on their own output until it stays the same, so that redacting twice gives what redacting
// once did; the bound keeps a line's cost fixed. A line still changed by the bound's last pass
// (each pass freeing the next repetition of a shape, "SIP/2. /01SIP/2. /01...") would change
// again when redacted a second time: it is written as the marker given, which no pass changes.
constexpr int MaxRedactionPasses = 4;

template <typename Pass>
QString untilUnchanged(const QString &text, Pass &&pass, const QString &unsettled) {
    QString out = pass(text);
    // A pass that changed nothing hands its input back, sharing it: no need to compare.
    if ((out.constData() == text.constData() && out.size() == text.size()) || out == text)
        return out;
    for (int n = 1; n < MaxRedactionPasses; ++n) {
        QString again = pass(out);
        if (again == out)
            return out;
        out = std::move(again);
    }
    return pass(out) == out ? out : unsettled;
}

// What a line whose redaction does not settle within the bound becomes, in each rule set.
const QString &unsettledConsoleLine() {
    static const QString line = QStringLiteral("[log line omitted]");
    return line;
}

const QString &unsettledFileLine() {
    static const QString line = QStringLiteral("[redacted]");
    return line;
}

} // namespace

QString PrivacyPolicy::redactLog(const QString &text) {
    Redaction::LineProbe probe(text);
    return untilUnchanged(text, [&probe](const QString &line) { return Redaction::redactConsoleOnce(line, probe); },
                          unsettledConsoleLine());
}

QString PrivacyPolicy::redactLogForFile(const QString &text) {
    Redaction::LineProbe probe(text);
    return untilUnchanged(text, [&probe](const QString &line) { return Redaction::redactFileOnce(line, probe); },
                          unsettledFileLine());
}

void PrivacyPolicy::prepareFileRules() {
    // One line each: a rule that takes the rest of its line (an authorization value) would
    // leave the others nothing to look at.
    static const char *const startLines[] = {"password=a", "bearer b", "call-id: c", "replaces=d", "i: eeee",
                                             "authorization: f", "username=g", "a=ice-pwd:h", "tel:1",
                                             "10.0.0.1", "sip:a@b.example"};
    for (const char *line : startLines)
        redactLogForFile(QString::fromLatin1(line));
}

QString Redaction::redactConsoleUnprobed(const QString &text) {
    LineProbe probe(text, LineProbe::Unprobed{});
    return untilUnchanged(text, [&probe](const QString &line) { return redactConsoleOnce(line, probe); },
                          unsettledConsoleLine());
}

QString Redaction::redactFileUnprobed(const QString &text) {
    LineProbe probe(text, LineProbe::Unprobed{});
    return untilUnchanged(text, [&probe](const QString &line) { return redactFileOnce(line, probe); },
                          unsettledFileLine());
}

bool PrivacyPolicy::validRetentionDays(int days) {
    switch (static_cast<unsigned>(days)) {
    case 0:
    case 1:
    case 7:
    case 30:
        return true;
    default:
        return false;
    }
}

bool PrivacyPolicy::expired(qint64 entryTime, qint64 now, int days) {
    constexpr qint64 secondsPerDay = 86400;
    if (!validRetentionDays(days))
        return false;
    if (days == 0 || entryTime < 0 || now < 0)
        return false;
    const qint64 window = qint64(days) * secondsPerDay;
    if (now < window)
        return false;
    return entryTime < now - window;
}
