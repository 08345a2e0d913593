// What the file rules read by hand before, or instead of, their expressions over an ASCII line:
// where a rule's match can start, the match when it is plain to see, and whether a rule can match
// at all; pure, any thread.
#pragma once

#include "tool/privacy/AsciiMatch.h"
#include "tool/privacy/LazyExpression.h"
#include "tool/privacy/LineProbe.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <utility>

namespace Redaction {

// Every phone shape holds at least this many digits.
inline constexpr int MinPhoneDigits = 7;
// Where the free-number search has to start at or after `from` (-1: no number can stand there);
// a line with other characters than ASCII is searched whole.
qsizetype firstPhoneRun(const QString &text, bool onlyAscii, qsizetype from = 0);

// The call-id header rule: the next header name starting a word at or after `from` ({start, end},
// {-1, -1} without one), whether the rule can match, and its match after a name when that is a
// token the rule wrote or a plain run.
std::pair<qsizetype, qsizetype> nextCallIdName(QStringView text, qsizetype from);
bool mayHoldCallIdName(const QString &text, const LineProbe &probe);
bool knownCallIdToken(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m);
bool knownPlainCallId(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m);

// The digest parameter rule: the next key starting a word, and its match when the value is what
// the rule wrote or a plain quoted value.
std::pair<qsizetype, qsizetype> nextDigestKey(QStringView text, qsizetype from);
bool knownRedactedDigestValue(QStringView text, qsizetype start, qsizetype keyEnd, AsciiMatch &m);
bool knownQuotedDigestValue(QStringView text, qsizetype start, qsizetype keyEnd, AsciiMatch &m);

// The authorization header rule: the next header name starting a word, and its match when the
// value is no quoted string.
std::pair<qsizetype, qsizetype> nextAuthorizationName(QStringView text, qsizetype from);
bool knownAuthorizationValue(QStringView text, qsizetype start, qsizetype nameEnd, AsciiMatch &m);

// Could the display-name rule match?
bool mayHoldDisplayName(const QString &text, const LineProbe &probe);

// Where a part (one or two characters) stands in the text at or after `from`, or -1.
qsizetype placeOf(const QString &text, QStringView part, qsizetype from);
// Does a part (one or two characters) stand in the text at or after `from`?
bool holdsFrom(const QString &text, QStringView part, qsizetype from);

// Where something next stands at or after a position, for a pass that asks at positions that
// only grow (after each of its matches): a place found ahead answers every question up to it,
// and once none is left none is, so the text is read once however many matches there are. A
// position before the last one asked looks again. find(from) gives the place, or -1.
template <typename Find>
class NextPlace {
public:
    explicit NextPlace(Find find) : m_find(std::move(find)) {}
    bool standsFrom(qsizetype from) {
        if (from < m_askedFrom)
            m_at = Unknown;
        m_askedFrom = from;
        if (m_at >= from)
            return true;
        if (m_at == None)
            return false;
        m_at = m_find(from);
        return m_at >= 0;
    }

private:
    static constexpr qsizetype Unknown = -2;
    static constexpr qsizetype None = -1;
    Find m_find;
    qsizetype m_at = Unknown;
    qsizetype m_askedFrom = 0;
};

// A rule's pass where the match from a start is often plain to see without the engine (what
// the rule itself wrote, found again by the pass after a changed line, or a value to the end of
// the line). In an ASCII text, nextStart(text, from) gives {start, end} of the next place at or
// after `from` where a match can begin, a word every match begins with ({-1, -1}: none), and
// known(text, start, end, m) sets m to the match from that start and is true when it can tell it
// by hand (false: the expression reads it, from that start on, as leftmost search). f takes
// either kind of match. Any other text is searched as by runPass.
// handedOn: the characters every replacement writes, for a rule whose replacements, as those of
// runAsciiPassHandingOn, let the probe be handed on; without, the probe reads the output again.
template <typename F, typename MayFollow, typename NextStart, typename Known>
void runPassKnowingMatches(QString &text, LineProbe &probe, const QRegularExpression &re, F &&f, MayFollow &&mayFollow,
                           NextStart &&nextStart, Known &&known, std::optional<std::string_view> handedOn = std::nullopt) {
    if (!probe.onlyAscii()) {
        runPass(text, probe, re, std::forward<F>(f), 0, std::forward<MayFollow>(mayFollow));
        return;
    }
    CopyOnChange out(text);
    AsciiMatch hand(text);
    TakenCounts taken;
    const auto replace = [&](const auto &m) {
        QString replacement = f(m);
        if (handedOn && !replacement.isNull())
            taken.replaced(m.capturedView(), replacement);
        out.replace(m.capturedStart(), m.capturedEnd(), replacement, m.capturedView());
    };
    qsizetype last = 0; // where the last complete match ended
    for (auto start = nextStart(QStringView(text), 0); start.first >= 0; start = nextStart(QStringView(text), last)) {
        hand.clear();
        if (known(QStringView(text), start.first, start.second, hand)) {
            replace(hand);
            last = hand.capturedEnd();
            continue;
        }
        // An ASCII text is valid UTF-16: the engine need not check it.
        const QRegularExpressionMatch m =
            re.match(text, start.first, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.isValid()) {
            text = out.redactedFrom(last);
            probe.reset(text);
            return;
        }
        if (!m.hasMatch())
            break;
        replace(m);
        last = m.capturedEnd();
    }
    QString next = out.finish();
    if (next.constData() != text.constData()) {
        text = std::move(next);
        if (handedOn)
            probe.tookSpans(taken.digits, taken.colons, *handedOn);
        else
            probe.reset(text);
    }
}


} // namespace Redaction
