// The error of a failed SIP request: reason, protocol code and phrase; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class ErrorInfo : public Object {
public:
    static std::shared_ptr<ErrorInfo> create(Reason reason, int protocolCode, const std::string &phrase);
    // The reason the SDK gives a SIP status code.
    static Reason reasonForCode(int code);

    Reason getReason() const { return m_reason; }
    std::string getProtocol() const { return "SIP"; }
    int getProtocolCode() const { return m_code; }
    std::string getPhrase() const { return m_phrase; }

private:
    ErrorInfo() = default;
    Reason m_reason = Reason::None;
    int m_code = 0;
    std::string m_phrase;
};

} // namespace tavrel
