// Which history entries are outgoing attempts that never connected, why, and how many were made
// to one number on one local day; pure functions, any thread.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace CallHistory {

// How a call log ended, folded to what the classification needs.
enum class EndStatus : int { Other = 0, Completed = 1, Aborted = 2, Declined = 3, EarlyAborted = 4 };

// Shown to QML as a bare int.
enum class OutcomeReason : int { None = 0, NoAnswer = 1, Busy = 2, Rejected = 3, Cancelled = 4 };

// The facts of one call log. `connected` and a `sipCode` of 299 or lower come from the stored
// outcome of the call when there is one.
struct Snapshot {
    bool outgoing = false;
    bool connected = false;
    bool conference = false;
    EndStatus status = EndStatus::Other;
    int sipCode = 0;
    int duration = 0;        // seconds
    QString localAddress;    // URI without display name
    QString number;          // dialable number of the remote address
    QDateTime start;         // local time
};

// The two flags are never both true; the reason is None unless notConnected.
struct Classification {
    bool notConnected = false;
    bool invalidNumber = false;
    OutcomeReason outcomeReason = OutcomeReason::None;
    friend bool operator==(const Classification &, const Classification &) = default;
};

struct AttemptCounts {
    QList<int> perEntry; // the count of the entry's group, or 0; in input order
    int today = 0;
};

Classification classify(const Snapshot &snapshot);

// Groups the not-connected attempts of `account` (compared exactly with the local address) by
// number and local day; `today` totals those of `day`.
AttemptCounts countAttempts(const QList<Snapshot> &entries, const QString &account, const QDate &day);

} // namespace CallHistory
