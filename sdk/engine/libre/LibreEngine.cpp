#include "sdk/engine/libre/LibreEngine.h"
#include "sdk/engine/libre/LibreEngineClient.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/Address.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/libre/LibreHeaders.h"
#include "sdk/engine/libre/LibreConnectionWatch.h"
#include "sdk/engine/libre/LibreFlowPinger.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/libre/LibreLoop.h"
#include "sdk/engine/libre/LibreMediaStream.h"
#include "sdk/engine/libre/LibrePreDecoder.h"
#include "sdk/engine/HeaderSyntax.h"
#include "sdk/engine/RequestCheck.h"
#include "sdk/engine/Sdp.h"
#include "sdk/engine/libre/LibreSrtp.h"
#include "sdk/engine/WireContact.h"
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/libre/LibreTls.h"
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/CallRecording.h"
#include "sdk/engine/audio/FramePump.h"
#include "sdk/engine/audio/MediaCounterBoard.h"
#include "sdk/engine/pulse/PulseCallAudio.h"
#include "sdk/engine/pulse/PulseDeviceMonitor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

namespace tavrel {

// The keep-alive of the flow a registration went over. libre clears `keepAlive` when it gives
// the flow up (its connection closed, or a ping went unanswered) and then calls onFlowLost.
struct LibreEngine::Flow {
    LibreEngine *engine = nullptr;
    std::string callId;
    struct sip_keepalive *keepAlive = nullptr;
    std::unique_ptr<LibreFlowPinger> pinger; // in place of libre's below its shortest interval
    bool lost = false;
    ~Flow() { mem_deref(keepAlive); }
};

// A request that came in and waits for the core's answer. libre clears `transaction` once
// the final answer went out; the message is ours until then.
struct LibreEngine::ServerTransaction {
    LibreEngine *engine = nullptr;
    SipMessage message;
    struct sip_msg *request = nullptr;
    struct sip_strans *transaction = nullptr;
    bool finalSent = false;
};

// Our 2xx to an INVITE. libre's server transaction ends with it; retransmitting it until the
// ACK comes is the transaction user's (RFC 3261 section 13.3.1.4): every T1, doubled up to T2,
// over UDP only; after 64*T1 without ACK the session is over on any transport.
struct LibreEngine::SentAnswer {
    LibreEngine *engine = nullptr;
    std::string callId;
    int cseq = 0;
    struct mbuf *wire = nullptr;
    struct sa destination {};
    enum sip_transp transport = SIP_TRANSP_UDP;
    uint64_t intervalMs = 0; // till the next retransmission
    uint64_t elapsedMs = 0;  // since the 2xx first went out
    struct tmr timer {};
    ~SentAnswer() {
        tmr_cancel(&timer);
        mem_deref(wire);
    }
};

// Our ACK of a 2xx to an INVITE, sent again for each retransmission of that 2xx (RFC 3261
// section 13.2.2.4) for as long as the peer may retransmit it (64*T1).
struct LibreEngine::SentAck {
    SipMessage ack;
    std::string toTag;
    std::chrono::steady_clock::time_point until;
};

namespace {
constexpr uint64_t kT2Ms = 4000;

std::string plText(const struct pl &pl) {
    return pl.p ? std::string(pl.p, pl.l) : std::string();
}

// A header value as libre decoded it, its folding undone: each line break with the white
// space around it becomes one space (RFC 3261 section 7.3.1).
std::string unfolded(const struct pl &pl) {
    std::string out;
    out.reserve(pl.l);
    bool fold = false;
    for (size_t i = 0; i < pl.l; ++i) {
        const char c = pl.p[i];
        if (c == '\r' || c == '\n' || (fold && (c == ' ' || c == '\t'))) {
            fold = fold || c == '\r' || c == '\n';
            continue;
        }
        if (fold) {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            out += ' ';
            fold = false;
        }
        out += c;
    }
    return out;
}

// What libre decoded, in our form, built from libre's own header list (never written back to
// text and parsed again); the Content-Length is the one of the body libre framed.
std::optional<SipMessage> toMessage(const struct sip_msg *msg) {
    const std::string start = msg->req ? plText(msg->met) + ' ' + plText(msg->ruri) + " SIP/2.0"
                                       : "SIP/2.0 " + std::to_string(msg->scode) + ' ' + plText(msg->reason);
    auto message = SipMessage::parse(start + "\r\n\r\n");
    if (!message)
        return std::nullopt;
    for (const struct le *le = msg->hdrl.head; le; le = le->next) {
        const auto *header = static_cast<const struct sip_hdr *>(le->data);
        if (header->id == SIP_HDR_CONTENT_LENGTH)
            continue;
        // libre keeps what stood before the colon, white space included ("TO :").
        std::string name = plText(header->name);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (name.empty())
            return std::nullopt;
        // A From or To libre could not read reached it as a stand-in: the core reads it as it came.
        if (const std::string carried = LibrePreDecoder::carriedHeader(name); !carried.empty()) {
            message->setHeader(carried, unfolded(header->val));
            continue;
        }
        message->addHeader(name, unfolded(header->val));
    }
    if (msg->mb) {
        // Bytes of a datagram past the declared length are not the body (RFC 3261 section 18.3).
        size_t length = mbuf_get_left(msg->mb);
        if (pl_isset(&msg->clen))
            length = std::min<size_t>(length, pl_u32(&msg->clen));
        message->setBody(std::string(reinterpret_cast<const char *>(mbuf_buf(msg->mb)), length));
    }
    return message;
}

// What is wrong with the framing of a message libre decoded (framingDefect); empty when sound.
std::string framingOf(const struct sip_msg *msg) {
    const size_t bodyBytes = msg->mb ? mbuf_get_left(msg->mb) : 0;
    return framingDefect(plText(msg->clen), bodyBytes);
}

// The URI the request goes to first: its first Route (a loose router), else its target.
std::string nextHop(const SipMessage &request) {
    const auto routes = request.headers("Route");
    if (!routes.empty()) {
        std::string first = routes.front();
        const auto end = first.find('>');
        if (end != std::string::npos)
            first = first.substr(0, end + 1);
        if (const auto route = Address::parse(first))
            return route->asStringUriOnly();
    }
    return request.requestUri();
}

// The first Via value of a message: a header may list several.
std::string topVia(const SipMessage &message) {
    const auto values = SipMessage::listValues(message.header("Via"));
    return values.empty() ? std::string() : values.front();
}

// The branch parameter of the top Via, as written.
std::string topBranch(const SipMessage &message) {
    const std::string via = topVia(message);
    const std::string lower = lowerAscii(via);
    const auto at = lower.find(";branch=");
    if (at == std::string::npos)
        return {};
    const auto start = at + 8;
    return via.substr(start, via.find_first_of(";, \t", start) - start);
}

int transportIndex(const std::string &transport) {
    return transport == "tcp" ? 1 : transport == "tls" ? 2 : 0;
}

} // namespace

struct LibreEngineCallbacks {
    static bool onRequest(const struct sip_msg *msg, void *arg) {
        auto *engine = static_cast<LibreEngine *>(arg);
        // Framing first: a message whose length lies is refused as malformed before any part
        // of it (its body least of all) is weighed.
        if (const std::string defect = framingOf(msg); !defect.empty()) {
            if (pl_strcmp(&msg->met, "ACK") != 0)
                sip_reply(engine->m_sip.get(), msg, 400, defect.c_str());
            return true;
        }
        const auto message = toMessage(msg);
        if (!message) {
            sip_reply(engine->m_sip.get(), msg, 400, "Bad Request");
            return true;
        }
        if (std::string defect = requestDefect(*message); !defect.empty() ||
                                                         !(defect = headerSyntaxDefect(*message)).empty()) {
            if (message->method() != "ACK")
                sip_reply(engine->m_sip.get(), msg, 400, defect.c_str());
            return true;
        }
        if (!servedRequestUriScheme(*message)) {
            if (message->method() != "ACK")
                sip_reply(engine->m_sip.get(), msg, 416, "Unsupported URI Scheme");
            return true;
        }
        const std::string method = message->method();
        if (method == "CANCEL") {
            // A CANCEL of a transaction we know was matched and answered by libre.
            sip_reply(engine->m_sip.get(), msg, 481, "Call/Transaction Does Not Exist");
            return true;
        }
        if (method == "ACK") {
            engine->acknowledged(*message);
            engine->queue(EngineEvent{MessageReceived{*message}});
            return true;
        }
        auto server = std::make_unique<LibreEngine::ServerTransaction>();
        server->engine = engine;
        server->message = *message;
        if (sip_strans_alloc(&server->transaction, engine->m_sip.get(), msg, &LibreEngineCallbacks::onCancel, server.get()) != 0) {
            sip_reply(engine->m_sip.get(), msg, 500, "Server Internal Error");
            return true;
        }
        server->request = static_cast<struct sip_msg *>(mem_ref(const_cast<struct sip_msg *>(msg)));
        // The caller hears at once that the INVITE arrived (RFC 3261 section 8.2.6.1), not
        // when the application's loop comes round.
        if (method == "INVITE")
            sip_treplyf(&server->transaction, nullptr, engine->m_sip.get(), msg, false, 100, "Trying",
                        "Content-Length: 0\r\n\r\n");
        engine->m_servers.push_back(std::move(server));
        engine->queue(EngineEvent{MessageReceived{*message}});
        return true;
    }

    // A response no client transaction took. Only a 2xx to an INVITE matters: the callee's
    // answer that crossed our CANCEL arrives after the transaction ended on the 487, and the
    // call still has to acknowledge it and hang up (RFC 6026). Anything else is dropped.
    static bool onStrayResponse(const struct sip_msg *msg, void *arg) {
        auto *engine = static_cast<LibreEngine *>(arg);
        if (msg->scode < 200 || msg->scode >= 300 || pl_strcmp(&msg->cseq.met, "INVITE") != 0)
            return false;
        if (const std::string defect = framingOf(msg); !defect.empty()) {
            LibreLog::write(LogLevel::Warning, "Answer dropped: " + defect);
            return true;
        }
        if (const auto message = toMessage(msg); message && !engine->acknowledgeAgain(*message))
            engine->queue(EngineEvent{MessageReceived{*message}});
        return true;
    }

    // libre has picked the transport and writes its Via: our Contact follows on the same
    // transport and address, so the peer's requests come back where we listen.
    static int writeContact(enum sip_transp tp, const struct sa *src, struct mbuf *mb,
                            const LibreEngine::ClientTransaction *client) {
        if (client->contact.empty())
            return 0;
        const char *transport = tp == SIP_TRANSP_TCP ? "tcp" : tp == SIP_TRANSP_TLS ? "tls" : "udp";
        const std::string value = contactForTransport(client->contact, transport, printedAddress(src));
        return mbuf_printf(mb, "Contact: %s\r\n", value.c_str());
    }

    // Our 2xx still has no ACK: send it again, or give the session up after 64*T1.
    static void onAnswerTimer(void *arg) {
        auto *sent = static_cast<LibreEngine::SentAnswer *>(arg);
        LibreEngine *engine = sent->engine;
        sent->elapsedMs += sent->intervalMs;
        const uint64_t limitMs = 64 * uint64_t(engine->m_t1Ms);
        if (sent->elapsedMs >= limitMs) {
            LibreLog::write(LogLevel::Warning, "No ACK for our answer to INVITE " + std::to_string(sent->cseq) +
                                           ": the call is ended");
            engine->queue(EngineEvent{AnswerUnacknowledged{sent->callId}});
            engine->m_sentAnswers.remove_if([sent](const auto &item) { return item.get() == sent; });
            return;
        }
        sent->wire->pos = 0;
        sip_send(engine->m_sip.get(), nullptr, sent->transport, &sent->destination, sent->wire);
        sent->intervalMs = std::min<uint64_t>(sent->intervalMs * 2, kT2Ms);
        sent->intervalMs = std::min(sent->intervalMs, limitMs - sent->elapsedMs);
        tmr_start(&sent->timer, sent->intervalMs, &LibreEngineCallbacks::onAnswerTimer, sent);
    }

    static void onResponse(int err, const struct sip_msg *msg, void *arg) {
        auto *client = static_cast<LibreEngine::ClientTransaction *>(arg);
        // A 503 whose next servers were all passed over: libre ends the request with both.
        if (err && msg && msg->scode >= 200)
            err = 0;
        // An answer came over the connection, or libre ended the request: the connection's
        // closing says nothing more of it.
        client->engine->m_connections->forget(client);
        if (!err && msg) {
            if (const std::string defect = framingOf(msg); !defect.empty()) {
                // Discarded unread (RFC 3261 section 18.3), as a request would be refused. A
                // 2xx to an INVITE over UDP comes again until we acknowledge it; any other
                // final answer ended libre's transaction, and ends ours as unanswered.
                LibreLog::write(LogLevel::Warning, client->message.method() + " answer dropped: " + defect);
                const bool comesAgain = msg->scode >= 200 && msg->scode < 300 && msg->tp == SIP_TRANSP_UDP &&
                                        client->message.method() == "INVITE";
                if (msg->scode >= 200 && !comesAgain && !client->done) {
                    client->done = true;
                    client->engine->queue(EngineEvent{RequestFailed{client->message, true}});
                }
                return;
            }
        }
        if (client->done) {
            // A 2xx after the transaction took the first one: a retransmission (acknowledged
            // again here), or the answer of another branch of a forking proxy, which the
            // core's session acknowledges and ends (RFC 3261 section 13.2.2.4).
            if (!err && msg && msg->scode >= 200 && msg->scode < 300)
                if (const auto message = toMessage(msg); message && !client->engine->acknowledgeAgain(*message))
                    client->engine->queue(EngineEvent{MessageReceived{*message}});
            return;
        }
        if (err || !msg) {
            client->request = nullptr;
            if (client->target.empty()) {
                // No server took it: each was passed over or failed it.
                client->engine->unsent(*client);
                return;
            }
            client->done = true;
            client->engine->failedAt(*client);
            LibreLog::write(LogLevel::Warning, client->message.method() + " failed: " + std::to_string(err));
            client->engine->queue(EngineEvent{RequestFailed{client->message, err == ETIMEDOUT}});
            return;
        }
        const auto message = toMessage(msg);
        if (!message)
            return;
        if (msg->scode >= 200) {
            client->done = true;
            client->finalCode = msg->scode;
        }
        if (msg->scode >= 200 && msg->scode < 300 && client->message.method() == "REGISTER")
            client->engine->keepFlowAlive(client->message, msg);
        client->engine->queue(EngineEvent{MessageReceived{*message}});
    }

    // The peer cancelled an INVITE we have not answered; libre has sent the 200 to the
    // CANCEL, the core answers the INVITE (487).
    static void onCancel(void *arg) {
        auto *server = static_cast<LibreEngine::ServerTransaction *>(arg);
        const SipMessage &invite = server->message;
        SipMessage cancel = SipMessage::request("CANCEL", invite.requestUri());
        for (const char *name : {"Via", "Max-Forwards", "From", "To", "Call-ID"})
            for (const auto &value : invite.headers(name))
                cancel.addHeader(name, value);
        cancel.addHeader("CSeq", std::to_string(invite.cseqNumber()) + " CANCEL");
        server->engine->queue(EngineEvent{MessageReceived{cancel}});
    }

    static void onFlowLost(int err, void *arg) {
        auto *flow = static_cast<LibreEngine::Flow *>(arg);
        if (flow->lost)
            return;
        flow->lost = true;
        LibreLog::write(LogLevel::Warning, "The flow of registration " + flow->callId + " is lost: " + std::to_string(err));
        flow->engine->queue(EngineEvent{FlowFailed{flow->callId}});
    }

    // libre is about to send a request to its resolved next hop; a TLS connection it opens for
    // that in this step belongs to the hop's host.
    static int onSend(enum sip_transp tp, const struct sa *, const struct sa *, struct mbuf *, void *arg) {
        const auto *hop = static_cast<const LibreEngine::Hop *>(arg);
        if (hop && tp == SIP_TRANSP_TLS && hop->engine->m_tls)
            hop->engine->m_tls->connecting(hop->host, hop->port);
        return 0;
    }
    static int onSendRequest(enum sip_transp tp, const struct sa *src, const struct sa *dst, struct mbuf *mb,
                             void *arg) {
        auto *client = static_cast<LibreEngine::ClientTransaction *>(arg);
        if (const int passed = client->engine->passOver(*client, tp, dst))
            return passed;
        onSend(tp, src, dst, mb, &client->hop);
        if (tp == SIP_TRANSP_TCP || tp == SIP_TRANSP_TLS)
            client->engine->m_connections->sent(client, dst);
        return writeContact(tp, src, mb, client);
    }

    // The connection the request went out on closed before any answer came: the peer never
    // answers it there, so it fails now as unsent, not after Timer F.
    static void onConnectionClosed(LibreEngine *engine, const void *request) {
        for (const auto &client : engine->m_clients) {
            if (client.get() != request || client->done)
                continue;
            // A transport failure (RFC 3263 section 4.3): the request goes to the next server
            // as a new transaction. A REGISTER fails at once instead: a registrar ending an
            // idle connection as it came is no failed server, and the account sends it again
            // over a new connection itself.
            if (client->message.method() != "REGISTER") {
                LibreLog::write(LogLevel::Warning, client->message.method() + " " +
                                                       std::to_string(client->message.cseqNumber()) +
                                                       " failed: its connection closed before any answer; trying the next server");
                engine->failOver(*client, true);
                return;
            }
            client->done = true;
            const std::string name = client->message.method() + " " + std::to_string(client->message.cseqNumber());
            LibreLog::write(LogLevel::Warning, name + " failed: its connection closed before any answer");
            // libre calls no handler of a request released before its end.
            if (client->request)
                mem_deref(client->request);
            client->request = nullptr;
            engine->queue(EngineEvent{RequestFailed{client->message, false, true}});
            return;
        }
    }

    static void onTrace(bool tx, enum sip_transp, const struct sa *, const struct sa *, const uint8_t *pkt,
                        size_t len, void *arg) {
        auto *engine = static_cast<LibreEngine *>(arg);
        if (!engine || !pkt)
            return;
        if (auto message = SipMessage::parse(std::string(reinterpret_cast<const char *>(pkt), len))) {
            if (!tx && !message->isRequest() && message->statusCode() == 503)
                engine->serverUnavailable(*message);
            engine->queue(LibreEngine::Logged{tx, std::move(*message)});
        }
    }
};

std::unique_ptr<Engine> createLibreEngine(const LibreEngineOptions &options) {
    return LibreEngine::create(options);
}

std::unique_ptr<LibreEngine> LibreEngine::create(const Options &options) {
    std::unique_ptr<LibreEngine> engine(new LibreEngine());
    if (!engine->setUp(options))
        return nullptr;
    return engine;
}

bool LibreEngine::setUp(const Options &options) {
    m_loop = LibreLoop::acquire();
    if (!m_loop)
        return false;
    m_t1Ms = std::max(1, options.t1Ms);
    m_keepAliveSeconds = std::max(0, options.keepAliveSeconds);
    bool ok = false;
    m_loop->run([&] {
        struct sa servers[4];
        uint32_t count = 4;
        char domain[256] = {};
        if (dns_srv_get(domain, sizeof domain, servers, &count) != 0 || count == 0) {
            sa_set_str(&servers[0], "127.0.0.1", 53);
            count = 1;
        }
        if (dnsc_alloc(m_dns.out(), nullptr, servers, count) != 0) {
            LibreLog::write(LogLevel::Error, "The DNS client failed to start");
            return;
        }
        if (sip_alloc(m_sip.out(), m_dns.get(), 32, 32, 32, options.userAgent.c_str(), nullptr, this) != 0) {
            LibreLog::write(LogLevel::Error, "The SIP stack failed to start");
            return;
        }
        sip_set_trace_handler(m_sip.get(), &LibreEngineCallbacks::onTrace);
        LibrePreDecoder::setHeadRewrite(this, [this](const std::string &head) { return cancelWithOurTag(head); });
        LibrePreDecoder::setUnreachableReport(this, [this](const struct sa *destination) { unreachable(destination); });
        m_connections = std::make_unique<LibreConnectionWatch>(
            [this](const void *request) { LibreEngineCallbacks::onConnectionClosed(this, request); });
        if (!LibrePreDecoder::inPlace())
            LibreLog::write(LogLevel::Warning, "Messages libre cannot read are not screened: its socket calls do not "
                                               "reach the pre-decoder");
        m_bindAddress = options.bindAddress;
        struct sa parsed;
        if (!m_bindAddress.empty() && sa_set_str(&parsed, m_bindAddress.c_str(), 0) != 0) {
            LibreLog::write(LogLevel::Error, "Bad bind address: " + m_bindAddress);
            return;
        }
        m_wantedPort[0] = options.udpPort;
        m_wantedPort[1] = options.tcpPort;
        m_wantedPort[2] = options.tlsPort;
        if (options.tlsPort != 0)
            m_tls = LibreTls::create({options.caFile, options.verifyCertificates, options.verifyHostName});
        // Without any address the transports wait on the loopback one, and the engine says it
        // is unreachable until the host has an address.
        std::string address = currentAddress();
        m_reachable = !address.empty();
        if (address.empty())
            address = "127.0.0.1";
        ok = bindTransports(address);
        if (ok && sip_listen(m_listener.out(), m_sip.get(), true, &LibreEngineCallbacks::onRequest, this) != 0)
            ok = false;
        // Listed after libre's own transaction layer, so it only sees what that left.
        if (ok && sip_listen(m_strayListener.out(), m_sip.get(), false, &LibreEngineCallbacks::onStrayResponse,
                             this) != 0)
            ok = false;
    });
    LibreLog::flush();
    if (!ok) {
        tearDown();
        return false;
    }
    // The devices are read once here, so that the core starts with them.
    m_userAgent = options.userAgent;
    m_sound = PulseDeviceMonitor::start(options.userAgent, 3000);
    // A device plugged or unplugged reaches the core at once, not at its next turn.
    if (m_sound)
        m_sound->setChangeHandler([this] { wakeOwner(); });
    // So does a change of the host's links, addresses or routes; between changes the core
    // sleeps instead of turning each second to read the subscription.
    if (m_addressWatch.isSubscribed())
        m_loop->run([this] {
            m_addressListened = fd_listen(m_addressWatch.fd(), FD_READ, &LibreEngine::onAddressMessage, this) == 0;
        });
    return true;
}

LibreEngine::~LibreEngine() {
    tearDown();
}

void LibreEngine::tearDown() {
    m_sound.reset();
    if (!m_loop)
        return;
    m_loop->run([&] {
        if (m_addressListened.exchange(false))
            fd_close(m_addressWatch.fd());
        endMix();
        m_media.clear();
        m_sentAnswers.clear();
        m_sentAcks.clear();
        m_flows.clear();
        for (auto &server : m_servers) {
            if (server->transaction)
                mem_deref(server->transaction);
            mem_deref(server->request);
        }
        m_servers.clear();
        m_connections.reset();
        for (auto &client : m_clients)
            if (client->request)
                mem_deref(client->request);
        m_clients.clear();
        LibrePreDecoder::setHeadRewrite(this, nullptr);
        LibrePreDecoder::setUnreachableReport(this, nullptr);
        m_answeredInvites.clear();
        m_strayListener.reset();
        m_listener.reset();
        if (m_sip)
            sip_close(m_sip.get(), true);
        m_sip.reset();
        LibrePreDecoder::sweep();
        m_ackHops.clear();
        m_tls.reset();
        m_dns.reset();
    });
    LibreLog::flush();
    m_loop.reset();
}

void LibreEngine::queue(Item item) {
    std::lock_guard lock(m_queueMutex);
    // Only events wake the owner: a logged message alone leaves nothing to do.
    const bool wakes = std::holds_alternative<EngineEvent>(item) && !m_wakeAsked && m_wake;
    m_queue.push_back(std::move(item));
    if (wakes) {
        m_wakeAsked = true;
        // Under the queue lock, so that setWakeUp() never returns while the old one runs.
        m_wake();
    }
}

void LibreEngine::wakeOwner() {
    std::lock_guard lock(m_queueMutex);
    if (m_wake && !m_wakeAsked) {
        m_wakeAsked = true;
        m_wake();
    }
}

int64_t LibreEngine::msUntilDue() const {
    {
        // Its wake-up may have been spent on a turn that could not poll (one asked from a local
        // event loop inside a callback): what waits is due now, not at the next look.
        std::lock_guard lock(m_queueMutex);
        if (std::any_of(m_queue.begin(), m_queue.end(), [](const Item &item) { return std::holds_alternative<EngineEvent>(item); }))
            return 0;
    }
    // Listened to, the subscription wakes the core itself: only the look of every minute is due.
    const auto now = std::chrono::steady_clock::now();
    const auto next = !m_addressListened ? m_nextWatch : m_addressTold ? now : m_nextFullLook;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
    return std::max<int64_t>(0, wait.count());
}

void LibreEngine::setWakeUp(std::function<void()> wake) {
    std::lock_guard lock(m_queueMutex);
    m_wake = std::move(wake);
    m_wakeAsked = false;
}

void LibreEngine::sweep() {
    LibrePreDecoder::sweep();
    std::erase_if(m_clients, [this](const auto &client) {
        if (!client->done || client->request)
            return false;
        m_connections->forget(client.get());
        return true;
    });
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_sentAcks, [now](const SentAck &sent) { return sent.until <= now; });
    std::erase_if(m_answeredInvites, [now](const AnsweredInvite &answered) { return answered.until <= now; });
    std::erase_if(m_ackHops, [now](const auto &hop) { return hop->until <= now; });
    std::erase_if(m_flows, [](const auto &flow) { return flow->lost; });
    for (auto it = m_servers.begin(); it != m_servers.end();) {
        if ((*it)->finalSent && !(*it)->transaction) {
            mem_deref((*it)->request);
            it = m_servers.erase(it);
        } else {
            ++it;
        }
    }
}

std::string LibreEngine::contactHost(const std::string &transport) const {
    const std::string &wanted = m_contact[transportIndex(transport)];
    if (!wanted.empty())
        return wanted;
    for (const auto &any : m_contact)
        if (!any.empty())
            return any;
    return {};
}

void LibreEngine::sendRequest(const SipMessage &request) {
    m_loop->run([&] {
        sweep();
        transmit(request);
    });
}

struct mbuf *LibreEngine::wireBody(const SipMessage &request, const std::string &contact) {
    struct mbuf *body = mbuf_alloc(1024);
    bool contactKept = false;
    for (const auto &[name, value] : request.allHeaders()) {
        // libre writes the Via of the transport it picked, and the length.
        const std::string lower = lowerAscii(name);
        if (lower == "via" || lower == "v" || lower == "content-length" || lower == "l")
            continue;
        if (!contact.empty() && !contactKept && (lower == "contact" || lower == "m")) {
            contactKept = true;
            continue;
        }
        mbuf_write_str(body, name.c_str());
        mbuf_write_str(body, ": ");
        mbuf_write_str(body, value.c_str());
        mbuf_write_str(body, "\r\n");
    }
    const std::string content = request.body();
    mbuf_printf(body, "Content-Length: %zu\r\n\r\n", content.size());
    mbuf_write_mem(body, reinterpret_cast<const uint8_t *>(content.data()), content.size());
    body->pos = 0;
    return body;
}

void LibreEngine::transmit(const SipMessage &request) {
    const std::string method = request.method();
    if (method == "BYE") {
        // A session we end ourselves no longer waits for the ACK of our answer.
        m_sentAnswers.remove_if([&](const auto &sent) { return sent->callId == request.callId(); });
    }
    if (method == "CANCEL") {
        // libre matches the CANCEL to its INVITE transaction itself.
        for (const auto &client : m_clients)
            if (!client->done && client->request && client->message.method() == "INVITE" &&
                client->message.callId() == request.callId() &&
                client->message.cseqNumber() == request.cseqNumber())
                sip_request_cancel(client->request);
        return;
    }
    if (method == "ACK") {
        // The ACK of a refused INVITE belongs to libre's INVITE transaction.
        for (const auto &client : m_clients)
            if (client->message.method() == "INVITE" && client->message.callId() == request.callId() &&
                client->message.cseqNumber() == request.cseqNumber() && client->finalCode >= 300)
                return;
    }
    const std::string hop = nextHop(request);
    struct pl hopText;
    pl_set_str(&hopText, hop.c_str());
    struct uri route;
    if (uri_decode(&route, &hopText) != 0) {
        LibreLog::write(LogLevel::Warning, method + " not sent: bad destination " + hop);
        if (method != "ACK")
            queue(EngineEvent{RequestFailed{request, false}});
        return;
    }
    Hop next{this, plText(route.host), route.port ? route.port : (transportOf(hop) == "tls" ? 5061 : 5060),
             transportOf(hop) == "tls", std::chrono::steady_clock::now() + std::chrono::milliseconds(kTransactionTimeoutMs)};
    // The Contact of a request in a transaction is written once libre has picked the transport.
    const std::string contact = method == "ACK" ? std::string() : request.header("Contact");
    struct mbuf *body = wireBody(request, contact);
    const std::string target = request.requestUri();
    int err = 0;
    if (method == "ACK") {
        m_ackHops.push_back(std::make_unique<Hop>(next));
        err = sip_request(nullptr, m_sip.get(), false, method.c_str(), int(method.size()), target.c_str(),
                          int(target.size()), &route, body, 0, &LibreEngineCallbacks::onSend, nullptr,
                          m_ackHops.back().get());
        const std::string toTag = SipMessage::tagOf(request.header("To"));
        const bool kept = std::any_of(m_sentAcks.begin(), m_sentAcks.end(), [&](const SentAck &sent) {
            return sent.ack.callId() == request.callId() && sent.ack.cseqNumber() == request.cseqNumber() &&
                   sent.toTag == toTag;
        });
        if (!kept)
            m_sentAcks.push_back({request, toTag,
                                  std::chrono::steady_clock::now() + std::chrono::milliseconds(64 * m_t1Ms)});
    } else {
        auto client = std::make_unique<ClientTransaction>();
        client->engine = this;
        client->message = request;
        client->hop = next;
        client->contact = contact;
        ClientTransaction &started = *m_clients.emplace_back(std::move(client));
        err = sip_request(&started.request, m_sip.get(), true, method.c_str(), int(method.size()), target.c_str(),
                          int(target.size()), &route, body, 0, &LibreEngineCallbacks::onSendRequest,
                          &LibreEngineCallbacks::onResponse, &started);
        if (err && !started.done) {
            started.request = nullptr;
            if (started.target.empty() && (started.skippedFailed || started.skippedUnavailable))
                unsent(started);
            else {
                started.done = true;
                queue(EngineEvent{RequestFailed{request, false}});
            }
        }
    }
    mem_deref(body);
    if (m_tls)
        m_tls->sent();
    if (err)
        LibreLog::write(LogLevel::Warning, method + " not sent to " + hop + ": " + std::to_string(err));
}

void LibreEngine::awaitAck(const SipMessage &response, const struct sip_msg *invite) {
    auto sent = std::make_unique<SentAnswer>();
    sent->engine = this;
    sent->callId = response.callId();
    sent->cseq = response.cseqNumber();
    const std::string wire = response.toString();
    sent->wire = mbuf_alloc(wire.size());
    mbuf_write_mem(sent->wire, reinterpret_cast<const uint8_t *>(wire.data()), wire.size());
    sip_reply_addr(&sent->destination, invite, true);
    sent->transport = invite->tp;
    // Over a reliable transport nothing is sent again; only the wait for the ACK runs.
    sent->intervalMs = invite->tp == SIP_TRANSP_UDP ? uint64_t(m_t1Ms) : 64 * uint64_t(m_t1Ms);
    tmr_init(&sent->timer);
    tmr_start(&sent->timer, sent->intervalMs, &LibreEngineCallbacks::onAnswerTimer, sent.get());
    m_sentAnswers.push_back(std::move(sent));
}

void LibreEngine::dropFlows() {
    m_flows.clear();
}

void LibreEngine::keepFlowAlive(const SipMessage &request, const struct sip_msg *ok) {
    const std::string callId = request.callId();
    // A refresh replaces the registration's keep-alive; a withdrawal ends it. libre calls no
    // handler of a keep-alive we release.
    std::erase_if(m_flows, [&](const auto &flow) { return flow->callId == callId && !flow->lost; });
    if (request.header("Expires") == "0")
        return;
    // UDP has no connection: STUN keep-alives only to a registrar that says it supports them.
    const auto message = toMessage(ok);
    auto lists = [&](const char *name) {
        return message && lowerAscii(message->header(name)).find("outbound") != std::string::npos;
    };
    const bool reliable = ok->tp == SIP_TRANSP_TCP || ok->tp == SIP_TRANSP_TLS;
    if (!reliable && !lists("Require") && !lists("Supported"))
        return;
    uint32_t interval = uint32_t(m_keepAliveSeconds);
    if (interval == 0 && message)
        interval = uint32_t(std::max(0, std::atoi(message->header("Flow-Timer").c_str())));
    // RFC 5626 section 4.4.1's intervals when the registrar names none (libre waits 80 to 100 %
    // of it, at random).
    if (interval == 0)
        interval = reliable ? 120 : 25;
    auto flow = std::make_unique<Flow>();
    flow->engine = this;
    flow->callId = callId;
    if (reliable && interval < LibreFlowPinger::kLibreShortest) {
        // libre would ping every 20 s at least: a shorter Flow-Timer is kept here.
        flow->pinger = LibreFlowPinger::start(&ok->src, interval, &LibreEngineCallbacks::onFlowLost, flow.get());
        if (flow->pinger) {
            m_flows.push_back(std::move(flow));
            return;
        }
        LibreLog::write(LogLevel::Warning, "The flow of registration " + callId +
                                               " is not screened: kept alive at libre's shortest interval");
    }
    if (const int err = sip_keepalive_start(&flow->keepAlive, m_sip.get(), ok, interval,
                                            &LibreEngineCallbacks::onFlowLost, flow.get())) {
        LibreLog::write(LogLevel::Warning, "No keep-alive on the flow of registration " + callId + ": " + std::to_string(err));
        return;
    }
    m_flows.push_back(std::move(flow));
}

void LibreEngine::acknowledged(const SipMessage &ack) {
    m_sentAnswers.remove_if([&](const auto &sent) {
        return sent->callId == ack.callId() && sent->cseq == ack.cseqNumber();
    });
}

bool LibreEngine::acknowledgeAgain(const SipMessage &response) {
    if (response.statusCode() < 200 || response.statusCode() >= 300 || response.cseqMethod() != "INVITE")
        return false;
    const std::string toTag = SipMessage::tagOf(response.header("To"));
    const auto now = std::chrono::steady_clock::now();
    for (const auto &sent : m_sentAcks)
        if (sent.until > now && sent.ack.callId() == response.callId() &&
            sent.ack.cseqNumber() == response.cseqNumber() && sent.toTag == toTag) {
            const SipMessage ack = sent.ack; // transmit() may touch the list
            transmit(ack);
            return true;
        }
    return false;
}

LibreEngine::ServerTransaction *LibreEngine::serverTransaction(const SipMessage &message, const std::string &method) {
    // The response carries the request's Vias: the top one (its branch and sent-by) names the
    // transaction (RFC 3261 section 17.2.3); two copies of one INVITE through different
    // branches share Call-ID and CSeq and are still two transactions.
    const std::string via = topVia(message);
    for (const auto &server : m_servers)
        if (!server->finalSent && server->message.method() == method && topVia(server->message) == via &&
            server->message.callId() == message.callId() && server->message.cseqNumber() == message.cseqNumber())
            return server.get();
    return nullptr;
}

void LibreEngine::sendResponse(const SipMessage &response) {
    m_loop->run([&] {
        sweep();
        // A response to a CANCEL (libre answered it) or to an ACK has no transaction here.
        auto *server = serverTransaction(response, response.cseqMethod());
        if (!server)
            return;
        const std::string wire = response.toString();
        struct mbuf *mb = mbuf_alloc(wire.size());
        mbuf_write_mem(mb, reinterpret_cast<const uint8_t *>(wire.data()), wire.size());
        mb->pos = 0;
        struct sa destination;
        sip_reply_addr(&destination, server->request, true);
        const int code = response.statusCode();
        const int err = sip_strans_reply(&server->transaction, m_sip.get(), server->request, &destination, uint16_t(code), mb);
        mem_deref(mb);
        if (!err && response.cseqMethod() == "INVITE")
            rememberAnswerTag(response);
        if (!err && code >= 200 && code < 300 && response.cseqMethod() == "INVITE")
            awaitAck(response, server->request);
        if (code >= 200 || err) {
            server->finalSent = true;
            // libre keeps a completed transaction itself; ours is over.
            server->transaction = nullptr;
        }
        if (err)
            LibreLog::write(LogLevel::Warning, "Response " + std::to_string(code) + " not sent: " + std::to_string(err));
    });
}

void LibreEngine::resend(ClientTransaction &client) {
    // As transmit() writes it; libre gives the new transaction a new branch and resolves the
    // next hop again, and onSendRequest passes over the servers that failed it.
    const SipMessage &request = client.message;
    const std::string hop = nextHop(request);
    struct pl hopText;
    pl_set_str(&hopText, hop.c_str());
    struct uri route;
    int err = uri_decode(&route, &hopText);
    if (!err) {
        struct mbuf *body = wireBody(request, client.contact);
        const std::string method = request.method();
        const std::string target = request.requestUri();
        client.skippedFailed = client.skippedUnavailable = false;
        err = sip_request(&client.request, m_sip.get(), true, method.c_str(), int(method.size()), target.c_str(),
                          int(target.size()), &route, body, 0, &LibreEngineCallbacks::onSendRequest,
                          &LibreEngineCallbacks::onResponse, &client);
        mem_deref(body);
    }
    if (err && !client.done) {
        client.request = nullptr;
        unsent(client);
    }
}

void LibreEngine::rememberAnswerTag(const SipMessage &response) {
    const std::string tag = SipMessage::tagOf(response.header("To"));
    if (tag.empty())
        return;
    const std::string branch = topBranch(response);
    auto it = std::find_if(m_answeredInvites.begin(), m_answeredInvites.end(), [&](const AnsweredInvite &answered) {
        return answered.callId == response.callId() && answered.cseq == response.cseqNumber() && answered.branch == branch;
    });
    if (it == m_answeredInvites.end())
        it = m_answeredInvites.insert(m_answeredInvites.end(), {response.callId(), response.cseqNumber(), branch, tag});
    it->toTag = tag;
    if (response.statusCode() >= 200)
        it->until = std::chrono::steady_clock::now() + std::chrono::milliseconds(64 * m_t1Ms);
}

std::string LibreEngine::cancelWithOurTag(const std::string &head) const {
    if (m_answeredInvites.empty() || head.compare(0, 7, "CANCEL ") != 0)
        return {};
    const auto cancel = SipMessage::parse(head);
    if (!cancel || !SipMessage::tagOf(cancel->header("To")).empty())
        return {};
    const std::string branch = topBranch(*cancel);
    for (const auto &answered : m_answeredInvites)
        if (answered.callId == cancel->callId() && answered.cseq == cancel->cseqNumber() && answered.branch == branch)
            return LibrePreDecoder::withHeaderValue(head, "To", 't', cancel->header("To") + ";tag=" + answered.toTag);
    return {};
}

void LibreEngine::poll(std::vector<EngineEvent> &events) {
    watchAddress();
    LibreLog::flush();
    std::vector<Item> items;
    {
        std::lock_guard lock(m_queueMutex);
        items.swap(m_queue);
        m_wakeAsked = false;
    }
    for (auto &item : items) {
        if (auto *logged = std::get_if<Logged>(&item))
            logMessage(logged->outgoing, logged->message);
        else
            events.push_back(std::move(std::get<EngineEvent>(item)));
    }
}

} // namespace tavrel
