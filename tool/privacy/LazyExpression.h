// Rule expressions of the log redaction, compiled once on first use, and the loop that
// replaces their matches; pure, any thread.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace Redaction {

using namespace Qt::StringLiterals;

constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
constexpr auto ML = QRegularExpression::MultilineOption;

// An expression of the rules: built once and JIT-compiled the first time a pass needs it, so
// that no later line pays for its compilation, and a rule whose probe no line has passed yet
// (most of them, at start) costs nothing. Thread-safe.
class LazyExpression {
public:
    LazyExpression(QString pattern, QRegularExpression::PatternOptions options)
        : m_pattern(std::move(pattern)), m_options(options) {}

    const QRegularExpression &get() const {
        // Once built, only the flag is read: std::call_once sets thread-local state and calls
        // into pthread_once every time, which a line's passes would pay a few times each.
        if (!m_ready.load(std::memory_order_acquire)) {
            std::call_once(m_once, [this] {
                QRegularExpression re(m_pattern, m_options);
                Q_ASSERT_X(re.isValid(), "PrivacyPolicy", qPrintable(re.errorString()));
                re.optimize();
                m_expression = std::move(re);
                m_ready.store(true, std::memory_order_release);
            });
        }
        return m_expression;
    }
    operator const QRegularExpression &() const { return get(); }

private:
    const QString m_pattern;
    const QRegularExpression::PatternOptions m_options;
    mutable std::once_flag m_once;
    mutable std::atomic<bool> m_ready{false};
    mutable QRegularExpression m_expression;
};

// For function-local statics: `static const LazyExpression re = compile(...);` (the object is
// built in place, never copied).
inline LazyExpression compile(const QString &pattern, QRegularExpression::PatternOptions options = {}) {
    return LazyExpression(pattern, options);
}

// What a pass's replacement gives for a match that stays as it is: no replacement is ever empty,
// so the null text says "keep" without a copy of the match to build and compare (a second pass
// finds nearly every match of its rules already as they stay).
inline QString keepMatch() {
    return QString();
}

// The output of a replacing pass, copied only from the first match that changes something: until
// then the input stays the answer, sharing its buffer.
class CopyOnChange {
public:
    explicit CopyOnChange(const QString &text) : m_text(text) {}
    // The match at [start, end) becomes the replacement, unless it is keepMatch() or the matched
    // text itself.
    void replace(qsizetype start, qsizetype end, const QString &replacement, QStringView matched) {
        if (replacement.isNull() || replacement == matched)
            return;
        if (m_out.isNull())
            m_out.resize(m_text.size() + 16); // a line with a few replacements fits
        put(QStringView(m_text).mid(m_copied, start - m_copied));
        put(replacement);
        m_copied = end;
    }
    // What could not be searched from `from` on, never passed through.
    QString redactedFrom(qsizetype from) {
        put(QStringView(m_text).mid(m_copied, from - m_copied));
        put(u"[redacted]");
        m_out.truncate(m_size);
        return m_out;
    }
    QString finish() {
        if (m_out.isNull())
            return m_text;
        put(QStringView(m_text).mid(m_copied));
        m_out.truncate(m_size);
        return m_out;
    }

private:
    // The parts are copied into room made ahead (twice as much when that is not enough), and the
    // text is cut to what was written at the end: QString::append checks and grows its room at
    // each part.
    void put(QStringView part) {
        if (m_size + part.size() > m_out.size())
            m_out.resize(std::max(m_size + part.size(), 2 * m_out.size()));
        std::copy(part.begin(), part.end(), m_out.data() + m_size);
        m_size += part.size();
    }

    const QString &m_text;
    QString m_out;          // the output so far: m_size characters, then room not written yet
    qsizetype m_size = 0;
    qsizetype m_copied = 0; // the text before this is in m_out, or unchanged while m_out is null
};

// Replaces every global match, left to right, by f(match) (keepMatch(): left as it is); the text
// between matches is copied as it is. When nothing matches, or every match is replaced by itself, the input is
// handed back sharing its buffer, which the rule passes use to notice that a pass changed
// nothing (and nothing is copied).
// The engine can give up on a text (its match or stack limit); a failed search is not "no
// match", so the rest of the text from the last complete match on becomes one "[redacted]":
// what an expression could not look at is never passed through.
// knownValid: the text is known to be valid UTF-16, so the engine need not check it.
// start: no match begins before it (the expression may still look behind it).
// mayFollow(from): false only when no match can begin at or after `from`, a cheap necessary
// condition (a character or word every match holds) asked after each match, so that the search
// that would find no more is not made: each search costs the engine's set-up and a match object.
struct AnyPosition {
    bool operator()(qsizetype) const { return true; }
};
template <typename F, typename MayFollow = AnyPosition>
inline QString mapMatches(const QString &text, const QRegularExpression &re, F &&f, bool knownValid = false,
                          qsizetype start = 0, MayFollow &&mayFollow = {}) {
    CopyOnChange out(text);
    qsizetype last = start; // where the last complete match ended
    qsizetype from = start;
    // The subject is checked for valid UTF-16 on the first search only.
    auto options = knownValid ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption;
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from, QRegularExpression::NormalMatch, options);
        options = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!m.isValid())
            return out.redactedFrom(last);
        if (!m.hasMatch())
            break;
        last = m.capturedEnd();
        out.replace(m.capturedStart(), last, f(m), m.capturedView());
        // No rule expression matches the empty text; should one ever do, step past it.
        from = m.capturedLength() > 0 ? last : last + 1;
        if (!mayFollow(from))
            break;
    }
    return out.finish();
}

// True when the expression matches anywhere in the text, and also when the engine gave up
// on it: a check for something sensitive must not read a failure as "not there".
inline bool mentions(const QRegularExpression &re, const QString &text) {
    const QRegularExpressionMatch m = re.match(text);
    return !m.isValid() || m.hasMatch();
}

} // namespace Redaction
