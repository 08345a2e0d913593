/*
 * Sends queued digits through a single step, run either directly by a queueing call or by the
 * pacing timer. Each step takes one digit from the front of a list, supervisor digits first, hands
 * it to the sender, reports the outcome and restarts the timer. A step that finds both lists empty
 * leaves the timer stopped, and that alone makes the queue idle.
 */
#include "CallDtmfQueue.h"

CallDtmfQueue::CallDtmfQueue(CallDtmfSender &sender, int interDigitDelayMs, int pauseMs, QObject *parent)
    : QObject(parent), m_sender(sender), m_interDigitDelayMs(interDigitDelayMs), m_pauseMs(pauseMs),
      m_pacingTimer(this) {
    // Single shot, because each step chooses the delay that follows it.
    m_pacingTimer.setSingleShot(true);
    connect(&m_pacingTimer, &QTimer::timeout, this, &CallDtmfQueue::process);
}

void CallDtmfQueue::queueKeypad(const QList<std::pair<int, QChar>> &digits) {
    m_keypadQueue += digits;
    if (!m_pacingTimer.isActive())
        process();
}

void CallDtmfQueue::queueSupervisor(quint64 id, QChar digit) {
    m_supervisorQueue.append({id, digit});
    if (!m_pacingTimer.isActive())
        process();
}

bool CallDtmfQueue::cancelSupervisor(quint64 id) {
    for (qsizetype i = 0; i < m_supervisorQueue.size(); ++i) {
        if (m_supervisorQueue[i].first == id) {
            m_supervisorQueue.removeAt(i);
            emit supervisorProcessed(id, false);
            return true;
        }
    }
    return false;
}

void CallDtmfQueue::failSupervisor() {
    // Moved out first: a receiver that queues again starts from an empty list.
    const auto failed = std::exchange(m_supervisorQueue, {});
    for (const auto &entry : failed)
        emit supervisorProcessed(entry.first, false);
}

void CallDtmfQueue::failAll() {
    m_pacingTimer.stop();
    failSupervisor();
    const auto failed = std::exchange(m_keypadQueue, {});
    for (const auto &entry : failed)
        emit keypadProcessed(entry.first, false);
}

void CallDtmfQueue::process() {
    if (!m_supervisorQueue.isEmpty()) {
        const auto entry = m_supervisorQueue.takeFirst();
        const bool sent = dispatchSupervisor(entry.second);
        emit supervisorProcessed(entry.first, sent);
        // Started even after a refused or last digit, so one queued right afterwards still waits
        // out the gap.
        m_pacingTimer.start(m_interDigitDelayMs);
        return;
    }
    if (m_keypadQueue.isEmpty())
        return;
    const auto entry = m_keypadQueue.takeFirst();
    // With delays of 200 and 2000 ms, "1,2" sends '1' at 0, takes the comma at 200 and sends '2'
    // at 2200.
    if (entry.second == u',') {
        emit keypadProcessed(entry.first, true);
        m_pacingTimer.start(m_pauseMs);
        return;
    }
    const bool sent = m_sender.sendKeypadDigit(entry.second);
    emit keypadProcessed(entry.first, sent);
    m_pacingTimer.start(m_interDigitDelayMs);
}

bool CallDtmfQueue::dispatchSupervisor(QChar digit) {
    SupervisorCallFacts facts = m_sender.supervisorCallFacts();
    facts.telephoneEventNegotiated = m_telephoneEventNegotiated;
    const SupervisorDtmfBlock block = evaluateSupervisorDtmf(facts);
    if (block == SupervisorDtmfBlock::Allowed && isSupervisorDigit(digit))
        return m_sender.sendRfc2833Digit(digit.toLatin1());
    // A digit outside '4' to '6' can arrive here with block still Allowed, so the reason passed on
    // is then 0.
    m_sender.supervisorDigitRefused(digit, block);
    return false;
}
