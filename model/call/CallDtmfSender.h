// The sending side of a call's paced DTMF queue and the rules for supervisor digits; SDK thread.
#pragma once

#include <QChar>

// The call facts a supervisor digit is judged by, in this order.
struct SupervisorCallFacts {
    bool callPresent = false;
    bool streamsRunning = false;
    bool inConference = false;
    bool rfc2833Enabled = false;
    bool sipInfoEnabled = false;
    // Always replaced by the queue's own flag before the facts are judged.
    bool telephoneEventNegotiated = false;
};

// Why a supervisor digit may not leave; logged as its number.
enum class SupervisorDtmfBlock : int {
    Allowed = 0,
    NoCall = 1,
    NotStreamsRunning = 2,
    InConference = 3,
    Rfc2833Disabled = 4,
    SipInfoEnabled = 5,
    TelephoneEventNotNegotiated = 6
};

// The first rule that applies: no call, in a conference, not streams running, RFC 2833 off,
// SIP INFO on, telephone events not negotiated; otherwise Allowed. A supervisor digit travels
// only as an RFC 2833 event, hence the last three.
SupervisorDtmfBlock evaluateSupervisorDtmf(const SupervisorCallFacts &facts);
// The mode digits of a supervision call: '4', '5' and '6'.
bool isSupervisorDigit(QChar digit);

// Implemented by the call wrapper that owns the queue; must outlive the queue.
class CallDtmfSender {
public:
    virtual ~CallDtmfSender() = default;
    // The first five facts as they stand now.
    virtual SupervisorCallFacts supervisorCallFacts() const = 0;
    // One digit as an RFC 2833 telephone event; true when the SDK took it.
    virtual bool sendRfc2833Digit(char digit) = 0;
    // One keypad digit by the call's DTMF method; true when it was sent.
    virtual bool sendKeypadDigit(QChar digit) = 0;
    // Told when the rules keep a supervisor digit back.
    virtual void supervisorDigitRefused(QChar digit, SupervisorDtmfBlock reason) {
        Q_UNUSED(digit)
        Q_UNUSED(reason)
    }
};
