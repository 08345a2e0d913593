/*
 * Turns the pre-dial gate's one-word answer into a map that tells a screen what to do and what to
 * show. Both checks fetch an answer from the gate and pass it to verdict(), which holds the whole
 * decision and touches no state. The guard remembers only which gate to ask.
 */
#include "DialGuard.h"

#include "core/predial/PreDialCore.h"

using namespace Qt::StringLiterals;

namespace {
const QString NotPlacedTitle = u"Call not placed"_s;

QVariantMap make(const QString &action, const QString &answer, const QString &title = {}, const QString &text = {}) {
    return {{u"action"_s, action},   {u"answer"_s, answer},        {u"title"_s, title},
            {u"text"_s, text},       {u"acceptText"_s, u"Call anyway"_s}, {u"rejectText"_s, u"Cancel"_s}};
}
} // namespace

DialGuard::DialGuard(QObject *parent) : QObject(parent) {
}

QObject *DialGuard::preDial() const {
    return m_preDial;
}

void DialGuard::setPreDial(QObject *preDial) {
    // An object of another type casts to null, so setting one removes the gate.
    auto *core = qobject_cast<PreDialCore *>(preDial);
    if (core == m_preDial)
        return;
    m_preDial = core;
    emit preDialChanged();
}

QVariantMap DialGuard::checkNumber(const QString &number, bool confirmed) const {
    // The pointer turns null when the gate is destroyed; the answer is then empty and verdict()
    // refuses.
    return verdict(m_preDial ? m_preDial->gateFor(number) : QString(), confirmed);
}

QVariantMap DialGuard::checkAddress(const QString &address, bool confirmed) const {
    return verdict(m_preDial ? m_preDial->gateForAddress(address) : QString(), confirmed);
}

QVariantMap DialGuard::verdict(const QString &answer, bool confirmed) {
    if (answer == u"allow"_s)
        return make(u"dial"_s, answer);
    if (answer == u"confirm"_s) {
        // The user's confirmation is looked at here alone: with confirmed true, "block-dnc" and
        // "block-hours" still end in a refusal.
        if (confirmed)
            return make(u"dial"_s, answer);
        return make(u"confirm"_s, answer, u"Call anyway?"_s, u"It is outside calling hours where this number is."_s);
    }
    if (answer == u"block-dnc"_s)
        return make(u"refuse"_s, answer, NotPlacedTitle, u"Not called: this number is on the do-not-call list."_s);
    if (answer == u"block-hours"_s)
        return make(u"refuse"_s, answer, NotPlacedTitle, u"Not called: it is outside calling hours there."_s);
    // No gate to ask, or an answer from a newer gate than this guard: nothing is dialled unchecked.
    return make(u"refuse"_s, answer, NotPlacedTitle, u"Not called: the number could not be checked before dialling."_s);
}

QString DialGuard::numberOf(const QString &target, bool isAddress) const {
    Q_UNUSED(isAddress)
    return target.trimmed();
}
