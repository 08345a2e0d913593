// Paces a call's keypad and supervisor DTMF digits, one per tick; SDK thread.
#pragma once

#include "model/call/CallDtmfSender.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QTimer>
#include <utility>

// Idle while the timer is not active (both lists are then empty). Queueing while idle sends the
// first digit inside the call; afterwards one digit per expiry. Supervisor digits go before
// keypad digits; a ',' among keypad digits is reported sent and holds the next one back for
// the pause. Every digit is reported exactly once, or vanishes with the queue.
class CallDtmfQueue : public QObject {
    Q_OBJECT

public:
    CallDtmfQueue(CallDtmfSender &sender, int interDigitDelayMs, int pauseMs, QObject *parent = nullptr);

    void queueKeypad(const QList<std::pair<int, QChar>> &digits);
    void queueSupervisor(quint64 id, QChar digit);
    // Removes the first waiting supervisor digit with that id and reports it not sent; false
    // when none waits (a digit that left cannot be cancelled).
    bool cancelSupervisor(quint64 id);
    // Reports every waiting supervisor digit not sent, in order.
    void failSupervisor();
    // Stops pacing and reports every waiting digit of both kinds not sent.
    void failAll();
    void setTelephoneEventsNegotiated(bool negotiated) { m_telephoneEventNegotiated = negotiated; }
    bool telephoneEventsNegotiated() const { return m_telephoneEventNegotiated; }
    bool isIdle() const { return !m_pacingTimer.isActive(); }
    // The delay the running pacing tick was started with.
    int pacingIntervalMs() const { return m_pacingTimer.interval(); }

    // One pacing tick; also the timer's slot.
    void process();

signals:
    void keypadProcessed(int id, bool sent);
    void supervisorProcessed(qulonglong id, bool sent);

private:
    bool dispatchSupervisor(QChar digit);

    CallDtmfSender &m_sender;
    const int m_interDigitDelayMs;
    const int m_pauseMs;
    QTimer m_pacingTimer;
    QList<std::pair<int, QChar>> m_keypadQueue;
    QList<std::pair<quint64, QChar>> m_supervisorQueue;
    bool m_telephoneEventNegotiated = false;
};
