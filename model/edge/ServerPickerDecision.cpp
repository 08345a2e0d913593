#include "ServerPickerDecision.h"

#include "ServerPickerPolicy.h"

bool ServerPickerDecision::begin(const ServerPickerPolicy &policy, Callback callback) {
    if (pending())
        return false;
    ++m_generation;
    m_offer.clear();
    m_callback = std::move(callback);
    scanFinished(policy);
    return true;
}

void ServerPickerDecision::scanFinished(const ServerPickerPolicy &policy) {
    if (!pending() || policy.scanning())
        return;
    const QString selection = policy.selectionCode();
    if (!selection.isEmpty()) {
        finish(selection);
        return;
    }
    const QString fallback = policy.fallbackCode();
    if (fallback.isEmpty()) {
        finish(QString());
        return;
    }
    m_offer = fallback;
    ++m_generation;
}

void ServerPickerDecision::accept(const ServerPickerPolicy &policy, quint64 generation) {
    if (generation != m_generation || m_offer.isEmpty() || !pending() || policy.scanning() ||
        policy.fallbackCode() != m_offer)
        return;
    finish(m_offer);
}

void ServerPickerDecision::dismiss(quint64 generation) {
    if (generation == m_generation)
        cancel();
}

void ServerPickerDecision::finish(const QString &code) {
    const QString chosen = code;
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    m_offer.clear();
    ++m_generation;
    if (callback)
        callback(chosen);
}
