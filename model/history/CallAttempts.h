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

// Shown to QML as a bare int. NotFound and Unreachable come after the first five, whose numbers
// the screens already know.
enum class OutcomeReason : int { None = 0, NoAnswer = 1, Busy = 2, Rejected = 3, Cancelled = 4, NotFound = 5, Unreachable = 6 };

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

// What the answer to a call attempt says, by its final SIP code, else by how the call ended:
// the one reading of a failure that the call window and the history share.
OutcomeReason reasonOfAnswer(int sipCode, EndStatus status);
// True for a code that says the number itself cannot be dialled (incomplete, exists nowhere).
bool isInvalidNumberCode(int sipCode);
// The words for a reason ("Busy", "Not found" ...), or "Invalid number"; "" for None.
QString reasonText(OutcomeReason reason, bool invalidNumber = false);

// Groups the not-connected attempts of `account` (compared exactly with the local address) by
// number and local day. `today` totals the failed calls of `day` that the "Not connected" list
// shows: those attempts and the calls to an invalid number (which have no attempt count).
AttemptCounts countAttempts(const QList<Snapshot> &entries, const QString &account, const QDate &day);

} // namespace CallHistory
