// The real network engine over libre's SIP transport and transaction layers; SDK thread.
#pragma once

#include "sdk/engine/Engine.h"
#include "sdk/engine/libre/LibreRef.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

class LibreLoop;
class LibreTls;

// The core builds the messages; libre carries them over UDP, TCP or TLS and owns the
// transactions (retransmission, Timer F, the ACK of a refused INVITE, CANCEL matching). libre
// writes the Via itself, so the core's Via is replaced on the wire. Everything libre reports
// runs on its loop thread and is only queued there; poll() hands it over in arrival order,
// and writes each message sent or received to the "mirello" log domain before the core sees
// it.
class LibreEngine : public Engine {
public:
    struct Options {
        std::string bindAddress;             // empty: the host's default source address
        int udpPort = 0, tcpPort = 0, tlsPort = 0; // 0 off, -1 any free port
        std::string caFile;                  // empty: the system's trust store
        bool verifyCertificates = true;
        bool verifyHostName = true;
        std::string userAgent = "rururarezov";
    };

    // Null, with a log line, when the stack or no transport can start.
    static std::unique_ptr<LibreEngine> create(const Options &options);
    ~LibreEngine() override;

    void setClock(std::shared_ptr<Clock> clock) override { m_clock = std::move(clock); }
    void sendRequest(const SipMessage &request) override;
    void sendResponse(const SipMessage &response) override;
    void poll(std::vector<EngineEvent> &events) override;
    bool isReachable() const override { return true; }
    std::string contactHost(const std::string &transport) const override;

private:
    struct ClientTransaction;
    struct ServerTransaction;
    struct Logged {
        bool outgoing;
        SipMessage message;
    };
    using Item = std::variant<EngineEvent, Logged>;

    LibreEngine() = default;
    bool setUp(const Options &options);
    void tearDown();
    void queue(Item item);
    // Under the loop lock: forgets the transactions libre is done with.
    void sweep();
    ServerTransaction *serverTransaction(const SipMessage &message, const std::string &method);

    // libre's callbacks, on the loop thread.
    friend struct LibreEngineCallbacks;

    std::shared_ptr<LibreLoop> m_loop;
    std::shared_ptr<Clock> m_clock = Clock::steady();
    std::unique_ptr<LibreTls> m_tls;
    LibreRef<struct dnsc> m_dns;
    LibreRef<struct sip> m_sip;
    LibreRef<struct sip_lsnr> m_listener;
    std::string m_contact[3]; // udp, tcp, tls; empty when off

    // Touched under the loop lock only.
    std::list<std::unique_ptr<ClientTransaction>> m_clients;
    std::list<std::unique_ptr<ServerTransaction>> m_servers;

    std::mutex m_queueMutex;
    std::vector<Item> m_queue;
};

} // namespace tavrel
