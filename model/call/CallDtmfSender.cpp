/*
 * Judges a supervisor digit by a chain of early returns over the call facts, so the first failing
 * check names the reason, and by a separate range test on the digit itself.
 */
#include "CallDtmfSender.h"

SupervisorDtmfBlock evaluateSupervisorDtmf(const SupervisorCallFacts &facts) {
    if (!facts.callPresent)
        return SupervisorDtmfBlock::NoCall;
    if (facts.inConference)
        return SupervisorDtmfBlock::InConference;
    if (!facts.streamsRunning)
        return SupervisorDtmfBlock::NotStreamsRunning;
    if (!facts.rfc2833Enabled)
        return SupervisorDtmfBlock::Rfc2833Disabled;
    // RFC 2833 alone is not enough: with SIP INFO on as well, the digit is held back.
    if (facts.sipInfoEnabled)
        return SupervisorDtmfBlock::SipInfoEnabled;
    if (!facts.telephoneEventNegotiated)
        return SupervisorDtmfBlock::TelephoneEventNotNegotiated;
    return SupervisorDtmfBlock::Allowed;
}

bool isSupervisorDigit(QChar digit) {
    return digit.unicode() >= u'4' && digit.unicode() <= u'6';
}
