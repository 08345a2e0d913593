#include "DialGuard.h"

#include "core/predial/PreDialCore.h"
#include "tool/predial/PreDialGate.h"

using namespace Qt::StringLiterals;

namespace {
const QString NotPlacedTitle = u"Call not placed"_s;

QVariantMap guardVerdict(const QString &action, const QString &answer, const QString &title = {},
                         const QString &text = {}) {
    return {{u"action"_s, action},   {u"answer"_s, answer},        {u"title"_s, title},
            {u"text"_s, text},       {u"acceptText"_s, u"Call anyway"_s}, {u"rejectText"_s, u"Cancel"_s},
            {u"retry"_s, false}};
}
} // namespace

DialGuard::DialGuard(QObject *parent) : QObject(parent) {
}

QObject *DialGuard::preDial() const {
    return m_preDial;
}

void DialGuard::setPreDial(QObject *preDial) {
    auto *core = qobject_cast<PreDialCore *>(preDial);
    if (core == m_preDial)
        return;
    disconnect(m_verdicts);
    m_preDial = core;
    if (core)
        m_verdicts = connect(core, &PreDialCore::verdictReady, this, &DialGuard::onVerdictReady);
    emit preDialChanged();
}

QString DialGuard::numberOf(const QString &target, bool isAddress) const {
    return m_preDial ? m_preDial->numberOf(target, isAddress) : QString();
}

QVariantMap DialGuard::checkNumber(const QString &number, bool confirmed) {
    if (!m_preDial)
        return verdict(QString(), confirmed);
    return check(m_preDial->gateFor(number), number, false, confirmed);
}

QVariantMap DialGuard::checkAddress(const QString &address, bool confirmed) {
    if (!m_preDial)
        return verdict(QString(), confirmed);
    return check(m_preDial->gateForAddress(address), address, true, confirmed);
}

QVariantMap DialGuard::check(const QString &answer, const QString &target, bool isAddress, bool confirmed) {
    const QVariantMap result = verdict(answer, confirmed, m_preDial->reasonFor(numberOf(target, isAddress)));
    // "Call anyway": the one dial that follows passes the same gate below the UI.
    if (confirmed && answer == u"confirm"_s && result.value(u"action"_s) == u"dial"_s)
        m_preDial->gate()->recordOverride(target);
    return result;
}

void DialGuard::onVerdictReady(const QString &number, const QString &decision, const QString &reason) {
    emit decided(number, verdict(decision, false, reason));
}

QVariantMap DialGuard::verdict(const QString &answer, bool confirmed, const QString &reason) {
    if (answer == u"allow"_s)
        return guardVerdict(u"dial"_s, answer);
    if (answer == u"checking"_s)
        return guardVerdict(u"wait"_s, answer);
    if (answer == u"confirm"_s) {
        if (confirmed)
            return guardVerdict(u"dial"_s, answer);
        return guardVerdict(u"confirm"_s, answer, u"Call anyway?"_s,
                            u"It is outside calling hours where this number is."_s);
    }
    if (answer == u"block-dnc"_s)
        return guardVerdict(u"refuse"_s, answer, NotPlacedTitle, PreDialGate::refusalReason(PreDialGate::Decision::BlockDnc, true));
    if (answer == u"block-hours"_s)
        return guardVerdict(u"refuse"_s, answer, NotPlacedTitle,
                            PreDialGate::refusalReason(PreDialGate::Decision::BlockHours, true));
    if (answer == u"block-unverified"_s) {
        QVariantMap refused = guardVerdict(u"refuse"_s, answer, NotPlacedTitle,
                                           reason.isEmpty() ? PreDialGate::unreachableReason() : reason);
        refused.insert(u"retry"_s, true);
        return refused;
    }
    // No gate to ask, or an answer from a newer gate than this guard: nothing is dialled unchecked.
    return guardVerdict(u"refuse"_s, answer, NotPlacedTitle, u"Not called: the number could not be checked before dialling."_s);
}
