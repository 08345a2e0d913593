/*
 * Builds a shared set of four listening ports, each stored exactly as given.
 */
#include "sdk/Transports.h"

namespace tavrel {

std::shared_ptr<Transports> Transports::create(int udp, int tcp, int tls, int dtls) {
    std::shared_ptr<Transports> t(new Transports());
    t->m_udp = udp;
    t->m_tcp = tcp;
    t->m_tls = tls;
    t->m_dtls = dtls;
    return t;
}

} // namespace tavrel
