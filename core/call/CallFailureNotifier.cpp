/*
 * Turns failed call requests into signals: classifyMerge ranks what went wrong in a merge, and
 * reportMerge announces the result.
 */
#include "CallFailureNotifier.h"

CallFailureNotifier::CallFailureNotifier(QObject *parent) : QObject(parent) {
}

void CallFailureNotifier::createCallFailed(const QString &target) {
    emit callCreateFailed(target);
}

// The order of the tests decides: a conference with 0 candidates and addResult 0 gives
// NothingToMerge, not Merged.
CallFailureNotifier::MergeOutcome CallFailureNotifier::classifyMerge(bool refused, bool conferenceAvailable,
                                                                     int candidateCount, int addResult) {
    if (refused)
        return Refused;
    if (!conferenceAvailable)
        return NoConference;
    if (candidateCount <= 0)
        return NothingToMerge;
    if (addResult != 0)
        return AddFailed;
    return Merged;
}

bool CallFailureNotifier::reportMerge(MergeOutcome outcome) {
    if (outcome == Merged)
        return false;
    emit mergeCallsFailed();
    return true;
}
