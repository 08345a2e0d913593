// Reports failed call requests (placing a call, merging calls) to QML; GUI thread.
#pragma once

#include <QObject>
#include <QString>

class CallFailureNotifier : public QObject {
    Q_OBJECT

public:
    enum MergeOutcome { Merged = 0, NoConference = 1, Refused = 2, AddFailed = 3, NothingToMerge = 4 };
    Q_ENUM(MergeOutcome)

    explicit CallFailureNotifier(QObject *parent = nullptr);

    void createCallFailed(const QString &target);
    // First rule that applies: refused, no conference, no candidate, add failed; else Merged.
    // Pure: any thread.
    static MergeOutcome classifyMerge(bool refused, bool conferenceAvailable, int candidateCount, int addResult);
    // Emits mergeCallsFailed for every outcome but Merged; true when it did.
    bool reportMerge(MergeOutcome outcome);

signals:
    void callCreateFailed(const QString &target);
    void mergeCallsFailed();
};
