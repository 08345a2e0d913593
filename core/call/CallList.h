// The application-wide list of live calls with its current call and the call lifecycle signals; GUI thread.
#pragma once

#include "core/call/CallCore.h"
#include "core/call/CallFailureNotifier.h"
#include "tool/list/ListProxy.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Call.h"

#include <QSet>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include "core/call/CallGui.h"
class CoreModel;

// One row per CallCore, in the order the calls came. Paired with CoreModel: new SDK calls become
// rows; each row's state moves the current call, emits the lifecycle signals and removes the
// row on Released. Owned by a QSharedPointer whose deleter is deleteLater; QML never owns it.
class CallList : public ListProxy, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(CallGui *currentCall READ getCurrentCall WRITE setCurrentCall NOTIFY currentCallChanged)
    Q_PROPERTY(bool haveCall READ getHaveCall NOTIFY haveCallChanged)

public:
    static QSharedPointer<CallList> create();
    explicit CallList(QObject *parent = nullptr);
    ~CallList() override;
    // Pairs with CoreModel, wires its handlers and rebuilds the rows from the SDK.
    void setSelf(QSharedPointer<CallList> me);

    // SDK thread: the call's core, whose state changes reach onStateChanged.
    QSharedPointer<CallCore> createCallCore(const std::shared_ptr<tavrel::Call> &call);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void resetData() override;

    QSharedPointer<CallCore> getCurrentCallCore() const { return m_currentCall; }
    void setCurrentCallCore(QSharedPointer<CallCore> call);
    // A new handle on the current call, or null.
    CallGui *getCurrentCall() const;
    void setCurrentCall(CallGui *call);
    bool getHaveCall() const { return m_haveCall; }
    void setHaveCall(bool haveCall);
    bool getHaveNonAdminMeeting() const { return m_haveNonAdminMeeting; }
    void setHaveNonAdminMeeting(bool haveNonAdminMeeting);
    void updateHaveNonAdminMeeting();
    // The first row, in order, that is not the current call and has no voicemail drop running.
    QSharedPointer<CallCore> getNextCall() const;
    // The first row still ringing here (IncomingReceived); null when none.
    QSharedPointer<CallCore> getFirstIncommingPendingCall() const;
    // The first row whose Call-ID is exactly the text; null when none (the empty text included).
    QSharedPointer<CallCore> findCallByCallId(const QString &callId) const;
    CallFailureNotifier *failureNotifier() const { return m_failureNotifier; }

public slots:
    void onStateChanged();

signals:
    void lUpdate();
    void lMergeAll();
    void haveCallChanged();
    void haveNonAdminMeetingChanged();
    void currentCallChanged();
    void callCreateFailed(const QString &target);
    void mergeCallsFailed();
    // A call reached Error or End: once per Call-ID while its row lives.
    void callEnded(const QString &callId);
    // As callEnded, for a manual outgoing call that is no conference and no voicemail drop.
    void manualCallEnded(const QString &callId);
    void callStarting();

private:
    // SDK thread: the whole merge; returns the outcome.
    CallFailureNotifier::MergeOutcome mergeAll();
    // The list's rules for the core's current state.
    void applyState(CallCore *core);
    QSharedPointer<CallCore> coreAt(int row) const;
    // A new handle for QML, which owns it and frees it with its collector. The list keeps track
    // of it: a handle nobody freed (a C++ caller such as a model tester) goes with the list.
    CallGui *handOut(const QSharedPointer<CallCore> &core) const;

    QSet<QString> m_endedCallIds;
    bool m_haveCall = false;
    bool m_haveNonAdminMeeting = false;
    QSharedPointer<CallCore> m_currentCall;
    QSharedPointer<SafeConnection<CallList, CoreModel>> m_modelConnection;
    CallFailureNotifier *m_failureNotifier = nullptr;
    // The handles given out and not yet freed (freed ones read null); pruned as it grows.
    mutable QList<QPointer<CallGui>> m_handles;
};
