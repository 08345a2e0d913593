#include "DialCompliance.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "tool/predial/PreDialGate.h"
#include "tool/privacy/PrivacyPolicy.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
// The line's own voicemail box is an internal address of the line's server, not a person's
// number: the do-not-call list and calling hours are about the people called, so the box is
// dialled without a check. (The supervision target the platform hands out is internal in the
// same way; it is dialled directly by the supervision road and never comes here.)
bool complianceIsOwnVoicemailBox(const std::shared_ptr<const tavrel::Address> &address,
                                 const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return false;
    for (const auto &account : core->getAccountList()) {
        const auto params = account ? account->getParams() : nullptr;
        const auto box = params ? params->getVoicemailAddress() : nullptr;
        if (box && address->weakEqual(box))
            return true;
    }
    return false;
}
} // namespace

namespace DialCompliance {

QString refusal(const std::shared_ptr<const tavrel::Address> &address, const std::shared_ptr<tavrel::Core> &core) {
    if (!address)
        return {};
    const QString text = QString::fromStdString(address->asStringUriOnly());
    if (complianceIsOwnVoicemailBox(address, core))
        return {};
    const auto gate = PreDialGate::shared();
    if (!gate) {
        if (!PreDialGate().holdsPhoneNumber(text))
            return {};
        qWarning().noquote() << u"[DialCompliance] dial refused, no pre-dial gate to ask: %1"_s.arg(
            PrivacyPolicy::redactLog(text));
        return PreDialGate::unreachableReason();
    }
    // A SIP name, an extension or a service code is no outside number: nothing to judge.
    if (!gate->holdsPhoneNumber(text))
        return {};
    const PreDialGate::Decision decision = gate->decide(text);
    if (decision == PreDialGate::Decision::Allow)
        return {};
    if (decision == PreDialGate::Decision::Confirm && gate->takeOverride(text))
        return {};
    const QString number = gate->numberOf(text);
    qWarning().noquote() << u"[DialCompliance] dial refused by the pre-dial gate (%1): %2"_s.arg(
        PreDialGate::decisionName(decision), PrivacyPolicy::redactLog(text));
    if (decision == PreDialGate::Decision::Confirm)
        return u"Not called: it is outside calling hours there, and the call was not confirmed."_s;
    return PreDialGate::refusalReason(decision, !number.isEmpty());
}

} // namespace DialCompliance
