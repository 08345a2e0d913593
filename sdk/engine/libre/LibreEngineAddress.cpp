// The real engine's transports and the host address they follow; SDK thread, the binding
// under libre's loop lock.
#include "sdk/engine/libre/LibreEngine.h"

#include "sdk/engine/libre/LibreHeaders.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/libre/LibreLoop.h"
#include "sdk/engine/libre/LibrePreDecoder.h"
#include "sdk/engine/libre/LibreTls.h"

namespace tavrel {

namespace {
struct AddressSearch {
    struct sa wanted;
    bool found = false;
};

bool matchAddress(const char *, const struct sa *address, void *arg) {
    auto *search = static_cast<AddressSearch *>(arg);
    search->found = sa_cmp(address, &search->wanted, SA_ADDR);
    return search->found;
}

std::string hostOf(const struct sa *address) {
    char buffer[64] = {};
    re_snprintf(buffer, sizeof buffer, "%j", address);
    return buffer;
}
} // namespace

std::string LibreEngine::currentAddress() const {
    struct sa address;
    if (!m_bindAddress.empty()) {
        AddressSearch search;
        if (sa_set_str(&search.wanted, m_bindAddress.c_str(), 0) != 0)
            return {};
        // The loopback address never goes away, and binding to the wildcard names no interface.
        if (sa_is_loopback(&search.wanted) || sa_is_any(&search.wanted))
            return m_bindAddress;
        net_if_apply(&matchAddress, &search);
        return search.found ? m_bindAddress : std::string();
    }
    if (net_default_source_addr_get(AF_INET, &address) != 0 && net_default_source_addr_get(AF_INET6, &address) != 0)
        return {};
    return hostOf(&address);
}

bool LibreEngine::bindTransports(const std::string &address) {
    struct sa local;
    if (sa_set_str(&local, address.c_str(), 0) != 0)
        return false;
    // Connections, their keep-alives and sockets on the old address are gone with it; the
    // registrations' flows are made again by their next 2xx. libre calls no handler of a
    // keep-alive we release.
    dropFlows();
    sip_transp_flush(m_sip.get());
    m_address = address;
    m_mediaAddress = !m_bindAddress.empty() ? address : sa_af(&local) == AF_INET6 ? "::" : "0.0.0.0";
    // The sockets made now are SIP ones: the pre-decoder screens what comes in on them.
    const LibrePreDecoder::Binding binding;
    static const char *const names[] = {"udp", "tcp", "tls"};
    static const enum sip_transp kinds[] = {SIP_TRANSP_UDP, SIP_TRANSP_TCP, SIP_TRANSP_TLS};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const int wanted = m_wantedPort[i];
        if (wanted == 0 || (kinds[i] == SIP_TRANSP_TLS && !m_tls))
            continue;
        // The port of the old address again where it is free: peers that kept our Contact's
        // port find us there.
        uint16_t port = wanted > 0 ? uint16_t(wanted) : 0;
        struct sa previous;
        if (wanted < 0 && !m_contact[i].empty() && sa_decode(&previous, m_contact[i].c_str(), m_contact[i].size()) == 0)
            port = sa_port(&previous);
        struct sa bound;
        int err = 0;
        for (const uint16_t attempt : {port, uint16_t(0)}) {
            struct sa at = local;
            sa_set_port(&at, attempt);
            err = kinds[i] == SIP_TRANSP_TLS ? sip_transp_add(m_sip.get(), kinds[i], &at, m_tls->tls())
                                             : sip_transp_add(m_sip.get(), kinds[i], &at);
            if (err == 0)
                err = sip_transp_laddr(m_sip.get(), &bound, kinds[i], &at);
            if (err == 0 || wanted > 0 || attempt == 0)
                break;
        }
        if (err != 0) {
            m_contact[i].clear();
            LibreLog::write(LogLevel::Warning, std::string("No ") + names[i] + " transport on " + address + ": " +
                                           std::to_string(err));
            continue;
        }
        m_contact[i] = printedAddress(&bound);
        LibreLog::write(LogLevel::Message, std::string("Listening for SIP over ") + names[i] + " on " + printedAddress(&bound));
        any = true;
    }
    return any;
}

void LibreEngine::onAddressMessage(int, void *arg) {
    auto *engine = static_cast<LibreEngine *>(arg);
    // Read here, or the loop would be called again at once for the same messages.
    if (!engine->m_addressWatch.changedSinceLastAsked())
        return;
    engine->m_addressTold = true;
    if (!engine->m_addressWatch.isSubscribed()) {
        // Broken: the SDK thread goes back to asking once a second (and so looks each time).
        fd_close(engine->m_addressWatch.fd());
        engine->m_addressListened = false;
    }
    engine->wakeOwner();
}

void LibreEngine::watchAddress() {
    const auto now = std::chrono::steady_clock::now();
    bool told = false;
    if (m_addressListened) {
        told = m_addressTold.exchange(false);
    } else {
        if (now < m_nextWatch)
            return;
        m_nextWatch = now + std::chrono::seconds(1);
        // The subscription is read every time, so that a change long ago is not taken for a new one.
        told = m_addressTold.exchange(false) || m_addressWatch.changedSinceLastAsked();
    }
    if (!told && now < m_nextFullLook)
        return;
    m_nextFullLook = now + std::chrono::minutes(1);
    const std::string address = currentAddress();
    const bool reachable = !address.empty();
    if (reachable && address != m_address) {
        LibreLog::write(LogLevel::Message, "The network address is now " + address + " (was " + m_address + ")");
        bool bound = false;
        m_loop->run([&] { bound = bindTransports(address); });
        if (bound)
            queue(EngineEvent{AddressChanged{address}});
    }
    if (reachable != m_reachable) {
        m_reachable = reachable;
        LibreLog::write(reachable ? LogLevel::Message : LogLevel::Warning,
                reachable ? "The network is reachable" : "No network address: the network is unreachable");
        queue(EngineEvent{ReachabilityChanged{reachable}});
    }
}

} // namespace tavrel
