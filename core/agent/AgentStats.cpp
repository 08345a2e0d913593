/*
 * Turns loosely shaped JSON replies into one set of figures and writes that set back in a single
 * form. fromJson first picks the object that holds the figures, then sends each one through a key
 * lookup and a reader that answers -1 for what it cannot use, and last derives the connect rate
 * and the target. toJson depends on those readers: whatever it writes must pass through them
 * unchanged, which decides the units and the percent sign it uses. The helpers keep no state
 * between calls.
 */
#include "AgentStats.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// AgentStats is no QObject and has no tr() of its own, so the translation context is named by
// hand.
QString statsTr(const char *text) {
    return QCoreApplication::translate("AgentStats", text);
}

// The first key present with a value that is neither undefined nor null; null otherwise.
QJsonValue lookupStatsKey(const QJsonObject &object, const QStringList &keys) {
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        // A null does not end the search: {"calls": null, "callsToday": 12} gives 12.
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue(QJsonValue::Null);
}

// Unlike lookupStatsKey this counts a key whose value is null, which is how fromJson tells a
// withheld rate from one that was never named.
bool containsAnyStatsKey(const QJsonObject &object, const QStringList &keys) {
    return std::any_of(keys.cbegin(), keys.cend(), [&](const QString &key) { return object.contains(key); });
}

// A JSON number as it is; a string trimmed, one trailing "%" dropped, parsed whole.
std::optional<double> readStatsNumber(const QJsonValue &value) {
    double n = 0;
    if (value.isDouble()) {
        n = value.toDouble();
    } else if (value.isString()) {
        QString text = value.toString().trimmed();
        // The second trim below lets "45 %" through as 45.
        if (text.endsWith(u'%'))
            text.chop(1);
        text = text.trimmed();
        bool ok = false;
        n = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(n))
        return std::nullopt;
    return n;
}

// Halves away from zero.
qint64 roundStats(double n) {
    // Callers check the range first, because llround has no defined result for a value outside 64
    // bits.
    return qint64(std::llround(n));
}

qint32 readWholeCount(const QJsonValue &value) {
    const auto n = readStatsNumber(value);
    // Tested before rounding, so -0.4 is refused and does not become 0, while 12.5 passes and
    // gives 13.
    if (!n || *n < 0 || *n > 2147483647.0)
        return -1;
    return qint32(std::min<qint64>(roundStats(*n), 2147483647));
}

AgentStats::Status readStatus(const QJsonValue &value) {
    if (!value.isString())
        return AgentStats::NoStatus;
    // Case, spaces and punctuation are dropped before comparing, so "Wrap-Up", "WRAP UP" and the
    // "wrap_up" that statusCode writes all become "wrapup".
    static const QRegularExpression noise(u"[^a-z0-9]"_s);
    const QString code = value.toString().toLower().remove(noise);
    if (code == u"available"_s)
        return AgentStats::Available;
    if (code == u"wrapup"_s)
        return AgentStats::WrapUp;
    if (code == u"break"_s || code == u"onbreak"_s)
        return AgentStats::Break;
    return AgentStats::NoStatus;
}

qint32 readConnectRate(const QJsonValue &value) {
    const auto n = readStatsNumber(value);
    if (!n)
        return -1;
    // A string is a percentage only by its sign; a JSON number is one when above 1. So 0.45 and 45
    // both give 45, the number 1 gives 100 and the string "1%" gives 1.
    const bool percent = value.isString() ? value.toString().trimmed().endsWith(u'%') : *n > 1.0;
    const double rate = percent ? *n : *n * 100.0;
    if (rate < 0 || rate > 100)
        return -1;
    return qint32(roundStats(rate));
}

qint64 readTalkNumber(double n) {
    if (n < 0)
        return -1;
    // Up to a day the number counts as seconds, above it as milliseconds: 3600 stays 3600, and
    // 5400000 becomes 5400. What still exceeds a day after the division is refused.
    if (n > 86400) {
        n /= 1000.0; // milliseconds
        if (n > 86400)
            return -1;
    }
    return roundStats(n);
}

qint64 readTalkSeconds(const QJsonValue &value) {
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        const QStringList parts = text.split(u':');
        // Without a colon the string must start with a digit, which shuts out signs; it is then
        // read as a plain number at the end of the method.
        if (parts.size() == 1) {
            if (text.isEmpty() || !text.at(0).isDigit())
                return -1;
        } else if (parts.size() > 3) {
            return -1;
        } else {
            // From the right: seconds, minutes, hours; every part, the leftmost too, below 60.
            static constexpr qint64 kWeights[] = {1, 60, 3600};
            // "1:02:03" adds 3 * 1, 2 * 60 and 1 * 3600 to give 3723. An empty part, as in "5:",
            // is not a number and refuses the whole text.
            qint64 total = 0;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const auto n = readStatsNumber(QJsonValue(parts.at(parts.size() - 1 - i)));
                if (!n || *n < 0 || *n >= 60)
                    return -1;
                total += roundStats(*n) * kWeights[i];
            }
            // A day's talk at most, as for a number: beyond it a number is read as milliseconds,
            // so a longer clock time would come back from the cache as a thousandth of itself.
            return total <= 86400 ? total : -1;
        }
    }
    const auto n = readStatsNumber(value);
    return n ? readTalkNumber(*n) : -1;
}

qint64 readProgressNumber(const QJsonValue &value) {
    // The upper bound is 2 to the power of 63, the first double too large for qint64; the
    // comparison includes it because the largest qint64 itself has no exact double.
    const auto n = readStatsNumber(value);
    if (!n || *n < 0 || *n >= 9223372036854775808.0)
        return -1;
    return roundStats(*n);
}

bool applyProgressMetric(AgentStats &stats, const QString &metric, const QJsonObject &object) {
    const qint64 value = readProgressNumber(object.value(u"value"_s));
    const qint64 target = readProgressNumber(object.value(u"target"_s));
    // Nothing is written to stats before this test, so after a false the caller can try the next
    // metric on the same object. A zero target is refused here, which also keeps the division
    // below defined.
    if (value < 0 || target <= 0)
        return false;
    const auto given = readStatsNumber(object.value(u"ratio"_s));
    // A ratio in the reply wins over the computed one. Without it 12 of 40 gives 0.3, and 50 of 40
    // gives 1.25, which is cut to 1.
    double ratio = given && *given >= 0 ? *given : double(value) / double(target);
    if (ratio > 1)
        ratio = 1;
    if (!(ratio > 0))
        ratio = 0;
    stats.progressMetric = metric;
    stats.progressValue = value;
    stats.progressTarget = target;
    stats.progressRatio = ratio;
    if (metric == u"calls"_s) {
        stats.progressLabel = statsTr("%1 of %2 calls").arg(value).arg(target);
        // targetCalls has 32 bits; a larger target is kept in progressTarget and the label alone.
        if (target <= 2147483647)
            stats.targetCalls = qint32(target);
    } else if (metric == u"talkSec"_s) {
        // Both labels go into one arg call, so text put in for the first is not searched for the
        // second placeholder.
        stats.progressLabel =
            statsTr("%1 of %2 talk").arg(AgentStats::talkTimeLabel(value), AgentStats::talkTimeLabel(target));
    } else {
        stats.progressLabel = statsTr("%1 of %2").arg(value).arg(target);
    }
    return true;
}

// A value of the wrong type converts to an empty object at each step, so a malformed element
// simply has no metrics.
QJsonObject progressOf(const QJsonValue &element) {
    return element.toObject().value(u"progress"_s).toObject();
}

} // namespace

AgentStats AgentStats::fromJson(const QJsonObject &top) {
    using namespace AgentStatsApi;
    QJsonObject object = top;
    const QStringList *figureKeys[] = {&kStatusKeys,      &kCallsTodayKeys, &kConnectedCallsKeys,
                                       &kConnectRateKeys, &kTalkTimeKeys,   &kTargetKeys};
    // One usable figure at the top is enough to ignore the envelopes: {"calls": 3, "data":
    // {"calls": 12}} gives 3. With a null or no figure there, "stats" is opened before "data", and
    // only one level deep.
    const bool topHasFigures =
        std::any_of(std::begin(figureKeys), std::end(figureKeys),
                    [&](const QStringList *keys) { return !lookupStatsKey(top, *keys).isNull(); }) ||
        top.value(kTargetsKey).isArray();
    if (!topHasFigures) {
        for (const QString &envelope : {u"stats"_s, u"data"_s}) {
            if (top.value(envelope).isObject()) {
                object = top.value(envelope).toObject();
                break;
            }
        }
    }

    AgentStats stats;
    stats.status = readStatus(lookupStatsKey(object, kStatusKeys));
    stats.callsToday = readWholeCount(lookupStatsKey(object, kCallsTodayKeys));
    stats.connectedCalls = readWholeCount(lookupStatsKey(object, kConnectedCallsKeys));
    stats.connectRate = readConnectRate(lookupStatsKey(object, kConnectRateKeys));
    // A rate that was named but is unusable is marked as withheld and not replaced by a computed
    // one. Only when no rate key exists is it derived: 18 connected of 40 calls gives 45. The test
    // for at least one call prevents a division by zero, and the clamp holds the result at 100
    // when more calls are connected than made.
    if (containsAnyStatsKey(object, kConnectRateKeys)) {
        stats.connectRateWithheld = stats.connectRate < 0;
    } else if (stats.callsToday >= 1 && stats.connectedCalls >= 0) {
        const double rate = stats.connectedCalls * 100.0 / stats.callsToday;
        stats.connectRate = qint32(std::clamp<qint64>(roundStats(rate), 0, 100));
    }
    stats.talkSeconds = readTalkSeconds(lookupStatsKey(object, kTalkTimeKeys));

    if (object.value(kTargetsKey).isArray()) {
        const QJsonArray targets = object.value(kTargetsKey).toArray();
        // The calls metric is preferred wherever it stands, so this pass covers all elements
        // before the next one accepts another metric. Either return also skips the plain target
        // keys further down.
        for (const QJsonValue &element : targets) {
            const QJsonObject progress = progressOf(element);
            if (element.isObject() && progress.value(u"calls"_s).isObject() &&
                applyProgressMetric(stats, u"calls"_s, progress.value(u"calls"_s).toObject()))
                return stats;
        }
        for (const QJsonValue &element : targets) {
            if (!element.isObject())
                continue;
            const QJsonObject progress = progressOf(element);
            for (auto it = progress.constBegin(); it != progress.constEnd(); ++it) { // keys ascending
                // A metric needs its name: the cache form keeps it under that name.
                if (!it.key().isEmpty() && it.value().isObject() &&
                    applyProgressMetric(stats, it.key(), it.value().toObject()))
                    return stats;
            }
        }
    }

    const auto target = readStatsNumber(lookupStatsKey(object, kTargetKeys));
    if (target && *target >= 0 && *target <= 2147483647.0) {
        // A target below one half rounds to 0 and stays not reported.
        const qint64 rounded = roundStats(*target);
        if (rounded > 0)
            stats.targetCalls = qint32(std::min<qint64>(rounded, 2147483647));
    }
    return stats;
}

// Figures that are not reported are left out, so reading the object back gives them their defaults
// again.
QJsonObject AgentStats::toJson() const {
    QJsonObject object;
    if (status != NoStatus)
        object.insert(u"status"_s, statusCode(status));
    if (callsToday >= 0)
        object.insert(u"calls"_s, callsToday);
    if (connectedCalls >= 0)
        object.insert(u"connected"_s, connectedCalls);
    // Written with its sign because readConnectRate would take the bare number 1 as 100 percent.
    // The null in the other branch keeps the key present, from which fromJson restores
    // connectRateWithheld.
    if (connectRate >= 0)
        object.insert(u"connectRate"_s, u"%1%"_s.arg(connectRate));
    else if (connectRateWithheld)
        object.insert(u"connectRate"_s, QJsonValue(QJsonValue::Null));
    if (talkSeconds >= 0)
        object.insert(u"talkSec"_s, talkSeconds);
    // The label is not stored, since applyProgressMetric builds it again, and for calls it
    // restores targetCalls too. The ratio is stored because a reply may give one that differs from
    // value divided by target.
    if (!progressMetric.isEmpty() && progressValue >= 0 && progressTarget > 0) {
        QJsonObject metric{{u"value"_s, progressValue}, {u"target"_s, progressTarget}};
        if (progressRatio >= 0)
            metric.insert(u"ratio"_s, progressRatio);
        const QJsonObject progress{{progressMetric, metric}};
        object.insert(AgentStatsApi::kTargetsKey, QJsonArray{QJsonObject{{u"progress"_s, progress}}});
    } else if (targetCalls >= 0) {
        object.insert(u"target"_s, targetCalls);
    }
    return object;
}

QString AgentStats::statusCode(Status status) {
    switch (status) {
    case Available:
        return u"available"_s;
    case WrapUp:
        return u"wrap_up"_s;
    case Break:
        return u"break"_s;
    case NoStatus:
        break;
    }
    return QString();
}

QString AgentStats::talkTimeLabel(qint64 seconds) {
    if (seconds <= 0)
        return statsTr("0m");
    if (seconds < 60)
        return statsTr("%1s").arg(seconds);
    if (seconds < 3600)
        return statsTr("%1m").arg(seconds / 60);
    // Remaining seconds are cut off, not rounded: 3725 gives 1 hour and 125 / 60 = 2 minutes,
    // shown as "1h 02m".
    return statsTr("%1h %2m").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// The label speaks for all progress fields, as applyProgressMetric sets them together. A withheld
// rate alone still counts as empty.
bool AgentStats::isEmpty() const {
    return status == NoStatus && callsToday < 0 && connectedCalls < 0 && connectRate < 0 && talkSeconds < 0 &&
           targetCalls < 0 && progressLabel.isEmpty();
}

bool AgentStats::operator==(const AgentStats &o) const {
    // Ratios are compared with a relative tolerance. Adding 1 keeps that usable near zero: 0 and
    // 1e-13 become about 1 and count as equal. An unreported -1 becomes 0, which leaves no
    // tolerance, so it differs from any reported ratio.
    bool ratioEqual = progressRatio < 0 && o.progressRatio < 0;
    if (!ratioEqual) {
        const double a = progressRatio + 1, b = o.progressRatio + 1;
        ratioEqual = std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
    }
    return ratioEqual && status == o.status && callsToday == o.callsToday && connectedCalls == o.connectedCalls &&
           connectRate == o.connectRate && connectRateWithheld == o.connectRateWithheld &&
           talkSeconds == o.talkSeconds && targetCalls == o.targetCalls && progressMetric == o.progressMetric &&
           progressValue == o.progressValue && progressTarget == o.progressTarget &&
           progressLabel == o.progressLabel;
}
