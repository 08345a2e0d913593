// The SIP listening ports of a core per transport (0 off, -1 chosen by the SDK); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>

namespace tavrel {

class Transports : public Object {
public:
    static std::shared_ptr<Transports> create(int udp, int tcp, int tls, int dtls);
    int getUdpPort() const { return m_udp; }
    void setUdpPort(int port) { m_udp = port; }
    int getTcpPort() const { return m_tcp; }
    void setTcpPort(int port) { m_tcp = port; }
    int getTlsPort() const { return m_tls; }
    void setTlsPort(int port) { m_tls = port; }
    int getDtlsPort() const { return m_dtls; }
    void setDtlsPort(int port) { m_dtls = port; }

private:
    Transports() = default;
    int m_udp = 0, m_tcp = 0, m_tls = 0, m_dtls = 0;
};

} // namespace tavrel
