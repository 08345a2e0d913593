#include "MultiLineSignIn.h"

#include <algorithm>

MultiLineSignIn::MultiLineSignIn(int timeoutMs, QObject *parent) : QObject(parent) {
    qRegisterMetaType<QList<LineFailure>>();
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &MultiLineSignIn::timeout);
}

quint64 MultiLineSignIn::begin(int lineCount, const MultiSignInActions &actions) {
    abandon();
    m_actions = actions;
    m_slots.assign(size_t(std::max(lineCount, 0)), SlotState());
    m_active = lineCount > 0;
    ++m_token;
    if (m_active)
        m_timer.start();
    return m_token;
}

bool MultiLineSignIn::accepts(quint64 token, int slot) const {
    return m_active && token == m_token && slot >= 0 && size_t(slot) < m_slots.size() &&
           m_slots[size_t(slot)].status == SlotState::Pending;
}

void MultiLineSignIn::slotOk(quint64 token, int slot) {
    if (!accepts(token, slot))
        return;
    m_slots[size_t(slot)].status = SlotState::Succeeded;
    finishIfTerminal();
}

void MultiLineSignIn::slotFailed(quint64 token, int slot, bool credentialsRefused, const QString &failureText) {
    if (!accepts(token, slot))
        return;
    m_slots[size_t(slot)] = {SlotState::Failed, classifySignInFailure(credentialsRefused, failureText)};
    // Rolled back while the attempt is still active: the slot's later reports are dropped.
    const auto rollback = m_actions.rollbackSlot;
    if (rollback)
        rollback(slot);
    finishIfTerminal();
}

void MultiLineSignIn::timeout() {
    if (!m_active)
        return;
    const auto rollback = m_actions.rollbackSlot;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].status != SlotState::Pending)
            continue;
        m_slots[i] = {SlotState::Failed, SignInFailure::Other};
        if (rollback)
            rollback(int(i));
    }
    finishIfTerminal();
}

void MultiLineSignIn::finishIfTerminal() {
    if (!m_active)
        return;
    if (std::any_of(m_slots.begin(), m_slots.end(), [](const SlotState &s) { return s.status == SlotState::Pending; }))
        return;
    m_active = false;
    m_timer.stop();
    const quint64 token = m_token;
    const MultiSignInActions actions = m_actions;
    QList<LineFailure> failures;
    int firstOk = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].status == SlotState::Failed)
            failures.append({int(i), m_slots[i].failure});
        else if (m_slots[i].status == SlotState::Succeeded && firstOk < 0)
            firstOk = int(i);
    }
    if (firstOk >= 0) {
        if (actions.commit)
            actions.commit();
        if (actions.adoptSlot)
            actions.adoptSlot(firstOk);
    }
    emit finished(token, firstOk >= 0, failures);
}

void MultiLineSignIn::abandon() {
    if (!m_active)
        return;
    m_active = false;
    m_timer.stop();
    // Copies: a rollback may begin a new attempt. Failed slots were rolled back when they failed.
    const MultiSignInActions actions = m_actions;
    const std::vector<SlotState> states = m_slots;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].status != SlotState::Failed && actions.rollbackSlot)
            actions.rollbackSlot(int(i));
    }
}

void MultiLineSignIn::cancel() {
    m_active = false;
    m_timer.stop();
}
