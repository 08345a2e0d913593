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

} // namespace

Classification classify(const Snapshot &s) {
    if (!s.outgoing || s.connected || s.duration > 0 || s.status == EndStatus::Completed || s.conference)
        return {};
    // Before the number test: a wrong SIP address is an invalid number too.
    if (s.sipCode == 404 || s.sipCode == 484 || s.sipCode == 604)
        return {false, true, OutcomeReason::None};
    if (!isAttemptNumber(s.number))
        return {};
    // A listed code wins over the status.
    if (const auto reason = reasonOfCode(s.sipCode))
        return {true, false, *reason};
    if (const auto reason = reasonOfStatus(s.status))
        return {true, false, *reason};
    return {};
}

AttemptCounts countAttempts(const QList<Snapshot> &entries, const QString &account, const QDate &day) {
    using GroupKey = std::tuple<QString, QString, QDate>;
    std::map<GroupKey, int> groups;
    AttemptCounts counts;
    QList<bool> qualifies;
    qualifies.reserve(entries.size());
    for (const Snapshot &entry : entries) {
        const bool counted = countsAsAttempt(entry, account);
        qualifies.append(counted);
        if (!counted)
            continue;
        const QDate localDay = entry.start.toLocalTime().date();
        ++groups[GroupKey{entry.localAddress, entry.number, localDay}];
        if (localDay == day)
            ++counts.today;
    }
    counts.perEntry.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Snapshot &entry = entries.at(i);
        counts.perEntry.append(qualifies.at(i) ? groups[GroupKey{entry.localAddress, entry.number,
                                                                  entry.start.toLocalTime().date()}]
                                               : 0);
    }
    return counts;
}

} // namespace CallHistory
