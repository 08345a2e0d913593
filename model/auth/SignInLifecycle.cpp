/*
 * Runs one sign-in attempt at a time and matches reports to it by a token that grows with each
 * begin. Success, failure and time-out each clear the active flag, run the attempt's callbacks and
 * then emit the result, so a late report finds nothing to end.
 */
#include "SignInLifecycle.h"

SignInLifecycle::SignInLifecycle(int timeoutMs, QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_active)
            fail(SignInFailure::Other);
    });
}

quint64 SignInLifecycle::begin(const SignInActions &actions) {
    if (m_active) {
        // Cleared before the rollback, so that a report arriving from inside it is dropped.
        m_active = false;
        m_timer.stop();
        const SignInActions old = m_actions;
        if (old.rollback)
            old.rollback();
    }
    m_actions = actions;
    ++m_token;
    m_active = true;
    m_timer.start();
    return m_token;
}

void SignInLifecycle::registrationOk(quint64 token) {
    if (!m_active || token != m_token)
        return;
    m_active = false;
    m_timer.stop();
    // Copies: a callback may begin a new attempt, which replaces the actions.
    const SignInActions actions = m_actions;
    if (actions.commit)
        actions.commit();
    if (actions.adopt)
        actions.adopt();
    emit finished(token, true, SignInFailure::Other);
}

void SignInLifecycle::registrationFailed(quint64 token, bool credentialsRefused, const QString &failureText) {
    if (!m_active || token != m_token)
        return;
    fail(classifySignInFailure(credentialsRefused, failureText));
}

void SignInLifecycle::cancel() {
    m_active = false;
    m_timer.stop();
}

void SignInLifecycle::fail(SignInFailure failure) {
    // Copied because the rollback may begin a new attempt and advance m_token; the signal must
    // carry the token of the one that failed.
    const quint64 token = m_token;
    m_active = false;
    m_timer.stop();
    const SignInActions actions = m_actions;
    if (actions.rollback)
        actions.rollback();
    emit finished(token, false, failure);
}
