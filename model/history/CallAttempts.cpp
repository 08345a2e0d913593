/*
 * Sorts call-log snapshots into outgoing attempts that never connected, calls to an invalid
 * number, and the rest, and counts the attempts per number and local day. classify first sets
 * aside what is no failed outgoing call, then looks for an invalid-number code, then has
 * reasonOfAnswer turn the SIP code or the end status into a reason. countAttempts builds both its
 * groups and the day's total on classify.
 */
#include "CallAttempts.h"

#include <QRegularExpression>

#include <optional>

#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace CallHistory {

namespace {

// Only a dialled phone number counts as an attempt: a SIP name is a different kind of entry.
bool isAttemptNumber(const QString &number) {
    // An optional leading plus, then digits, stars or hashes: "+123" and "*12#" match, "alice" and
    // "12 34" do not. The expression is static so that it is built once.
    static const QRegularExpression kPhoneNumber(u"^\\+?[0-9*#]+$"_s);
    return !number.isEmpty() && kPhoneNumber.match(number).hasMatch();
}

std::optional<OutcomeReason> reasonOfCode(int code) {
    switch (code) {
    case 408:
    case 480:
        return OutcomeReason::NoAnswer;
    case 486:
    case 600:
        return OutcomeReason::Busy;
    case 603:
        return OutcomeReason::Rejected;
    case 487:
        return OutcomeReason::Cancelled;
    // The number is well formed but nobody answers to it there: not an invalid number.
    case 404:
    case 410:
        return OutcomeReason::NotFound;
    // The network could not carry the call to the party.
    case 502:
    case 503:
    case 504:
        return OutcomeReason::Unreachable;
    // No value, rather than None, tells reasonOfAnswer to go on to the end status.
    default:
        return std::nullopt;
    }
}

std::optional<OutcomeReason> reasonOfStatus(EndStatus status) {
    switch (status) {
    case EndStatus::Aborted:
        return OutcomeReason::NoAnswer;
    case EndStatus::Declined:
        return OutcomeReason::Rejected;
    case EndStatus::EarlyAborted:
        return OutcomeReason::Cancelled;
    default:
        return std::nullopt;
    }
}

bool countsAsAttempt(const Snapshot &entry, const QString &account) {
    return entry.localAddress == account && classify(entry).notConnected;
}

bool countsAsFailedCall(const Snapshot &entry, const QString &account) {
    if (entry.localAddress != account)
        return false;
    const Classification classification = classify(entry);
    // A call to an invalid number is a failed call but no attempt: with code 484 it raises today's
    // total, while its own perEntry value stays 0.
    return classification.notConnected || classification.invalidNumber;
}

} // namespace

OutcomeReason reasonOfAnswer(int sipCode, EndStatus status) {
    // Code 486 with status Aborted gives Busy, not NoAnswer; code 500 is not listed, so with the
    // same status it gives NoAnswer.
    if (const auto reason = reasonOfCode(sipCode))
        return *reason;
    if (const auto reason = reasonOfStatus(status))
        return *reason;
    return OutcomeReason::None;
}

bool isInvalidNumberCode(int sipCode) {
    // reasonOfCode does not list these two codes, so a caller of reasonOfAnswer has to ask this
    // function as well to tell an invalid number from a reason drawn from the status.
    return sipCode == 484 || sipCode == 604;
}

QString reasonText(OutcomeReason reason, bool invalidNumber) {
    // The flag wins over whatever reason is passed with it.
    if (invalidNumber)
        return u"Invalid number"_s;
    switch (reason) {
    case OutcomeReason::NoAnswer:
        return u"No answer"_s;
    case OutcomeReason::Busy:
        return u"Busy"_s;
    case OutcomeReason::Rejected:
        return u"Rejected"_s;
    case OutcomeReason::Cancelled:
        return u"Cancelled"_s;
    case OutcomeReason::NotFound:
        return u"Not found"_s;
    case OutcomeReason::Unreachable:
        return u"Unreachable"_s;
    case OutcomeReason::None:
        break;
    }
    return {};
}

Classification classify(const Snapshot &s) {
    // One sign of a connection is enough: a duration of 5 seconds rules the entry out even when
    // connected is false.
    if (!s.outgoing || s.connected || s.duration > 0 || s.status == EndStatus::Completed || s.conference)
        return {};
    // Before the number test: a wrong SIP address is an invalid number too.
    if (isInvalidNumberCode(s.sipCode))
        return {false, true, OutcomeReason::None};
    // So a call to "alice" that ends with 486 gets no classification, while one that ends with 484
    // was already taken as invalid above.
    if (!isAttemptNumber(s.number))
        return {};
    // A listed code wins over the status.
    const OutcomeReason reason = reasonOfAnswer(s.sipCode, s.status);
    if (reason != OutcomeReason::None)
        return {true, false, reason};
    return {};
}

AttemptCounts countAttempts(const QList<Snapshot> &entries, const QString &account, const QDate &day) {
    using GroupKey = std::tuple<QString, QString, QDate>;
    std::map<GroupKey, int> groups;
    AttemptCounts counts;
    QList<bool> qualifies;
    qualifies.reserve(entries.size());
    // The groups must be complete before the second loop reads them, as a count grows until the
    // last entry. Two busy calls to "123" on one day and an answered one give 2, 2 and 0.
    for (const Snapshot &entry : entries) {
        const bool counted = countsAsAttempt(entry, account);
        qualifies.append(counted);
        // The day is the local one: a call at 23:30 UTC belongs to the next day where the clock is
        // one hour ahead.
        const QDate localDay = entry.start.toLocalTime().date();
        if (localDay == day && countsAsFailedCall(entry, account))
            ++counts.today;
        if (counted)
            ++groups[GroupKey{entry.localAddress, entry.number, localDay}];
    }
    counts.perEntry.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Snapshot &entry = entries.at(i);
        // A qualifying entry's key was inserted by the first loop, so the subscript finds it and
        // adds no group.
        counts.perEntry.append(qualifies.at(i) ? groups[GroupKey{entry.localAddress, entry.number,
                                                                  entry.start.toLocalTime().date()}]
                                               : 0);
    }
    return counts;
}

} // namespace CallHistory
