// Holds back a second request to dial the same target while the first is in flight; GUI thread.
#pragma once

#include "core/call/CallList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// Keyed by the number as the dial plan places it (its digits, a national number in the
// international form of the line's country), else by the trimmed target (a SIP address), so
// that every form of one number, the typed text and the address of its call alike, holds one
// latch. It is freed by the first of: the call list reporting that a request for it failed (or
// a failure without a target), a call to that key ending, release(), a text that no longer
// dials the key (followText), or timeoutMs after it was taken with no call to the key ringing
// or talking then (a request whose call never showed). While a call to the key rings or talks
// the latch holds, however long: a second press there would call the same party again. Other
// call events (an incoming call, another call ending) leave it in place.
class DialLatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString target READ target NOTIFY targetChanged)
    Q_PROPERTY(int timeoutMs READ timeoutMs WRITE setTimeoutMs NOTIFY timeoutMsChanged)
    Q_PROPERTY(CallList *calls READ calls WRITE setCalls NOTIFY callsChanged)

public:
    static constexpr int DefaultTimeoutMs = 5000;

    explicit DialLatch(QObject *parent = nullptr);

    // The key of a target: the number the dial plan makes of it (digits with an optional "+",
    // as E.164 when the line's country places it; a service code as written), else the target
    // trimmed; empty for a blank target.
    Q_INVOKABLE static QString keyFor(const QString &target);

    // The held key; empty while free.
    QString target() const { return m_target; }
    int timeoutMs() const { return m_timer.interval(); }
    void setTimeoutMs(int timeoutMs);
    CallList *calls() const { return m_calls; }
    // The list whose failures and ended calls free the latch; null follows nothing.
    void setCalls(CallList *calls);

    // Whether a request for this target is held back now.
    Q_INVOKABLE bool holds(const QString &target) const;
    // Takes the latch for the target and restarts the time-out: false, and nothing changes,
    // for a blank target or one already held. Another target moves the latch to it.
    Q_INVOKABLE bool take(const QString &target);
    Q_INVOKABLE void release();
    // A request for the target could not be placed: frees a latch of the same key; a failure
    // without a target frees any latch.
    Q_INVOKABLE void releaseFailed(const QString &target);
    // The text that would be dialled now: frees a latch of another key.
    Q_INVOKABLE void followText(const QString &text);

signals:
    void targetChanged();
    void timeoutMsChanged();
    void callsChanged();

private:
    void setTarget(const QString &target);
    void onCallEnded(const QString &callId);
    void onTimeout();
    // Whether a call of the list to that key is up (ringing, early media, talking, held).
    bool callUpTo(const QString &key) const;

    QString m_target;
    QTimer m_timer;
    QPointer<CallList> m_calls;
    QList<QMetaObject::Connection> m_callConnections;
};
