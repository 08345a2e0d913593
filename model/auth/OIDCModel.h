// One OpenID Connect sign-in for a bearer credential, with its time-out; SDK thread.
// MINIMAL IMPLEMENTATION of the sign-in service the core owner relies on: it runs only the
// 120 s time-out (started in the constructor) and the forced end; the discovery, browser
// flow and redirect listener belong to the sign-in issue, which fills this class in behind
// the same signals and operations.
#pragma once

#include "sdk/AuthInfo.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QTimer>
#include <memory>

class OIDCModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr int TimeoutMs = 120000;

    // Starts the time-out timer and emits timeoutTimerStarted before it returns.
    OIDCModel(const std::shared_ptr<tavrel::AuthInfo> &authInfo, QObject *parent);

    bool isTimerRunning() const;
    // Milliseconds left before the time-out; 0 when the timer does not run.
    int getRemainingTimeBeforeTimeOut() const;
    // Stops the timer (timeoutTimerStopped), abandons the sign-in and emits finished.
    void forceTimeout();

signals:
    void timeoutTimerStarted();
    void timeoutTimerStopped();
    void requestFailed(const QString &error);
    void finished();

private:
    std::shared_ptr<tavrel::AuthInfo> m_authInfo;
    QTimer m_timer;
};
