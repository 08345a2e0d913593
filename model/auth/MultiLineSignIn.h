// One sign-in attempt over several lines at once, one slot per line, with a common time-out;
// the thread that owns it (the SDK thread).
#pragma once

#include "model/auth/SignInOutcome.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <vector>

class MultiLineSignIn : public QObject {
    Q_OBJECT
public:
    struct SlotState {
        enum Status : qint32 { Pending = 0, Succeeded = 1, Failed = 2 };
        Status status = Pending;
        SignInFailure failure = SignInFailure::Other;
    };

    explicit MultiLineSignIn(int timeoutMs = 30000, QObject *parent = nullptr);

    // Abandons a running attempt, then starts one of lineCount slots. With no line the attempt
    // is inactive from the start and never finishes.
    quint64 begin(int lineCount, const MultiSignInActions &actions);
    // Reports with an old token, a slot out of range or a slot no longer pending are dropped.
    void slotOk(quint64 token, int slot);
    void slotFailed(quint64 token, int slot, bool credentialsRefused, const QString &failureText);
    // Ends a running attempt without finished; every pending or succeeded slot is rolled back.
    void abandon();
    // Ends the attempt without a callback or a signal.
    void cancel();
    bool isActive() const { return m_active; }

signals:
    // Once per attempt whose every slot ended; failures lists the failed slots in index order.
    void finished(qulonglong token, bool anyOk, const QList<LineFailure> &failures);

private:
    void timeout();
    void finishIfTerminal();
    bool accepts(quint64 token, int slot) const;

    QTimer m_timer;
    MultiSignInActions m_actions;
    std::vector<SlotState> m_slots;
    quint64 m_token = 0;
    bool m_active = false;
};
