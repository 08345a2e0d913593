// Rule expressions read by hand over an ASCII line, with the match they would give; pure, any
// thread.
#pragma once

#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/LineProbe.h"

#include <QString>
#include <QStringView>

#include <array>
#include <string_view>
#include <utility>

namespace Redaction {

// A match found by hand: where it and each of its groups stand in the text, read as a
// QRegularExpressionMatch is, so that one replacement serves both. Holds no copy of the text.
class AsciiMatch {
public:
    static constexpr int MaxGroups = 3;

    explicit AsciiMatch(const QString &text) : m_text(&text) {}

    // Group 0 is the whole match; a group not set stays unset (start -1).
    void set(int group, qsizetype start, qsizetype end) { m_spans[std::size_t(group)] = {start, end}; }
    void clear() { m_spans.fill({-1, -1}); }

    qsizetype capturedStart(int group = 0) const { return m_spans[std::size_t(group)].first; }
    qsizetype capturedEnd(int group = 0) const { return m_spans[std::size_t(group)].second; }
    qsizetype capturedLength(int group = 0) const {
        return capturedStart(group) < 0 ? 0 : capturedEnd(group) - capturedStart(group);
    }
    QStringView capturedView(int group = 0) const {
        return capturedStart(group) < 0 ? QStringView() : QStringView(*m_text).mid(capturedStart(group), capturedLength(group));
    }
    QString captured(int group = 0) const { return capturedView(group).toString(); }

private:
    const QString *m_text;
    std::array<std::pair<qsizetype, qsizetype>, MaxGroups + 1> m_spans{};
};

// The readers below each find the leftmost match at or after `from` of the expression they
// name, as the engine would in an ASCII text (the expression may look behind `from`); false
// when there is none. They are asked only of a text whose every character is ASCII, where \w,
// \s, \b and the letter cases have their ASCII meaning.

// \b((?:sips?|tel):)([^\s<>@"]+)@, in any letter case.
bool findAddressUser(QStringView text, qsizetype from, AsciiMatch &m);
// (?:sips?|tel):[^\s<>"]+, in any letter case.
bool findSchemeAddress(QStringView text, qsizetype from, AsciiMatch &m);
// \btel:([^\s<>"]+), in any letter case.
bool findTelNumber(QStringView text, qsizetype from, AsciiMatch &m);
// "((?:\\[\s\S]|[^"\\])*)"(?=[ \t]*<[ \t]*(?:sips?|tel):), the scheme in any letter case.
bool findQuotedNameBeforeAddress(QStringView text, qsizetype from, AsciiMatch &m);
// The header names a display name may follow, in lower case.
// The compact forms last: a longer name ending in the same letter is found first.
inline constexpr QStringView DisplayNameHeaders[] = {u"from", u"to", u"contact", u"remote-party-id",
                                                     u"p-asserted-identity", u"p-preferred-identity", u"diversion",
                                                     u"referred-by", u"p-called-party-id", u"f", u"t", u"m", u"b", u"r"};
// A display name with a digit after a header name and its colon:
// \b(from|to|contact|remote-party-id|p-asserted-identity|p-preferred-identity|diversion|referred-by|p-called-party-id|f|t|m|b|r)
// ([ \t]*:[ \t]*)("(?:\\[^\r\n]|[^"\\\r\n])*\p{Nd}(?:\\[^\r\n]|[^"\\\r\n])*"|[^"<>\r\n,;:]*\p{Nd}[^"<>\r\n,;:]*?(?=[ \t]*<)),
// in any letter case.
bool findDisplayName(QStringView text, qsizetype from, AsciiMatch &m);
// (?<![\w])(o=)([^\s]+)(?=[ \t]+\d+[ \t]+\d+)
bool findOriginUser(QStringView text, qsizetype from, AsciiMatch &m);
// The SDP fields the free-number rule leaves alone, the field in group 1:
// (?<![\w])o=[^\s]+[ \t]+(\d+[ \t]+\d+)
bool findOriginSession(QStringView text, qsizetype from, AsciiMatch &m);
// (?<![\w])t=(\d+[ \t]+\d+)
bool findTimingLine(QStringView text, qsizetype from, AsciiMatch &m);
// (?<![\w])m=[a-z]+[ \t]+(\d+(?:/\d+)?), in any letter case.
bool findMediaPort(QStringView text, qsizetype from, AsciiMatch &m);
// (?<![\w])a=candidate:[^\s]+[ \t]+\d{1,5}[ \t]+[A-Za-z][A-Za-z0-9._-]*[ \t]+(\d{1,10})(?![\w.*+-]),
// in any letter case.
bool findCandidatePriority(QStringView text, qsizetype from, AsciiMatch &m);
// (?<![\w.])(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9]|\.\S); with keepPercentEscapes also
// (?!(?<=%)[0-9A-Fa-f]{2}) at its start.
bool findIpv4(QStringView text, qsizetype from, bool keepPercentEscapes, AsciiMatch &m);

// The free-number rule: (?<![\w.:])(?!(?<=\*)\**\d{4}(?!\d))(<phone shape>)((?:-\d+)*+)(?![\w*]|\.\d)
// with the phone shape of FileRedaction.cpp, its separators those of an ASCII text: the shape in
// group 1, the digit groups glued to it by dashes in group 2.
bool findFreeNumber(QStringView text, qsizetype from, AsciiMatch &m);

// mapMatches with a hand reader instead of the expression: find(text, from, match).
template <typename Find, typename F, typename MayFollow>
QString mapAsciiMatches(const QString &text, Find &&find, F &&f, qsizetype start, MayFollow &&mayFollow) {
    CopyOnChange out(text);
    qsizetype from = start;
    AsciiMatch m(text);
    while (from <= text.size()) {
        m.clear();
        if (!find(QStringView(text), from, m))
            break;
        const qsizetype last = m.capturedEnd();
        out.replace(m.capturedStart(), last, f(m), m.capturedView());
        from = m.capturedLength() > 0 ? last : last + 1;
        if (!mayFollow(from))
            break;
    }
    return out.finish();
}

// runPass for a rule with a hand reader: an ASCII text is read by hand, any other by the
// expression, and so is every text of an unprobed probe (whose passes the tests hold the probed
// ones to). f takes either kind of match.
template <typename Find, typename F, typename MayFollow = AnyPosition>
void runAsciiPass(QString &text, LineProbe &probe, const QRegularExpression &re, Find &&find, F &&f,
                  qsizetype start = 0, MayFollow &&mayFollow = {}) {
    if (!probe.onlyAscii()) {
        runPass(text, probe, re, std::forward<F>(f), start, std::forward<MayFollow>(mayFollow));
        return;
    }
    QString next = mapAsciiMatches(text, std::forward<Find>(find), std::forward<F>(f), start, mayFollow);
    if (next.constData() != text.constData()) {
        text = std::move(next);
        probe.reset(text);
    }
}

// The digits and colons replacements took from a text, for its probe handed on: those of the
// texts replaced less those of what replaced them.
struct TakenCounts {
    int digits = 0;
    int colons = 0;
    void replaced(QStringView matched, QStringView replacement) {
        count(matched, 1);
        count(replacement, -1);
    }

private:
    void count(QStringView part, int sign) {
        for (const QChar c : part) {
            digits += (c >= u'0' && c <= u'9') ? sign : 0;
            colons += c == u':' ? sign : 0;
        }
    }
};

// runAsciiPass for a rule whose replacements write none but the characters of `written`, in place
// of what they replace, and join no word of the probe's with what stands beside them (no word
// holds a bracket, a quote or a "*", and none stands inside "[redacted]" or "[user]"), nor bring
// two colons closer than six characters: the probe of an ASCII text is handed on
// (LineProbe::tookSpans) with the digits and colons the matches gave up, instead of being read
// again. A word or character only the replaced texts held still answers "maybe".
template <typename Find, typename F, typename MayFollow = AnyPosition>
void runAsciiPassHandingOn(QString &text, LineProbe &probe, const QRegularExpression &re, Find &&find, F &&f,
                           std::string_view written, qsizetype start = 0, MayFollow &&mayFollow = {}) {
    if (!probe.onlyAscii()) {
        runPass(text, probe, re, std::forward<F>(f), start, std::forward<MayFollow>(mayFollow));
        return;
    }
    TakenCounts taken;
    const auto counting = [&f, &taken](const AsciiMatch &m) {
        QString replacement = f(m);
        if (!replacement.isNull())
            taken.replaced(m.capturedView(), replacement);
        return replacement;
    };
    QString next = mapAsciiMatches(text, std::forward<Find>(find), counting, start, mayFollow);
    if (next.constData() != text.constData()) {
        text = std::move(next);
        probe.tookSpans(taken.digits, taken.colons, written);
    }
}

} // namespace Redaction
