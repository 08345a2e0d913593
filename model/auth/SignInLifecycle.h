// One single-line sign-in attempt with a time-out, turning registration reports into exactly
// one result; the thread that owns it (the SDK thread).
#pragma once

#include "model/auth/SignInOutcome.h"

#include <QObject>
#include <QTimer>

class SignInLifecycle : public QObject {
    Q_OBJECT
public:
    explicit SignInLifecycle(int timeoutMs = 30000, QObject *parent = nullptr);

    // Ends a running attempt silently (its rollback runs, no finished) and starts a new one.
    quint64 begin(const SignInActions &actions);
    // Reports with a token other than the current one, or after the end, are dropped.
    void registrationOk(quint64 token);
    void registrationFailed(quint64 token, bool credentialsRefused, const QString &failureText);
    // Ends the attempt without a callback or a signal.
    void cancel();
    bool isActive() const { return m_active; }

signals:
    // Once per attempt that succeeds, fails or times out; after the attempt's callbacks.
    void finished(qulonglong token, bool ok, SignInFailure failure);

private:
    void fail(SignInFailure failure);

    QTimer m_timer;
    SignInActions m_actions;
    quint64 m_token = 0;
    bool m_active = false;
};
