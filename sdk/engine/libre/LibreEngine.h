// The real network engine over libre's SIP transport and transaction layers; SDK thread.
#pragma once

#include "sdk/engine/Engine.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/SoundDeviceSource.h"
#include "sdk/engine/TargetVerdicts.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "sdk/engine/libre/LibreRef.h"
#include "sdk/engine/libre/NetlinkAddressWatch.h"

#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

class LibreLoop;
class LibreMediaStream;
class PulseDeviceMonitor;
class LibreTls;
class LibreConnectionWatch;
class AudioDeviceBridge;
class CallRecording;
class MediaCounterBoard;
class ConferenceMix;
class FramePump;

// The core builds the messages; libre carries them over UDP, TCP or TLS and owns the
// transactions (retransmission, Timer F, the ACK of a refused INVITE, CANCEL matching); what
// RFC 3261 leaves to the transaction user around a 2xx to an INVITE (sending ours again until
// its ACK, acknowledging the peer's again) is done here, below the core. libre
// writes the Via itself, so the core's Via is replaced on the wire. Everything libre reports
// runs on its loop thread and is only queued there; poll() hands it over in arrival order,
// and writes each message sent or received to the "mirello" log domain before the core sees
// it.
class LibreEngine : public Engine, public MediaEngine, public SoundDeviceSource {
public:
    using Options = LibreEngineOptions;

    // Null, with a log line, when the stack or no transport can start.
    static std::unique_ptr<LibreEngine> create(const Options &options);
    ~LibreEngine() override;

    void setClock(std::shared_ptr<Clock> clock) override { m_clock = std::move(clock); }
    void sendRequest(const SipMessage &request) override;
    void sendResponse(const SipMessage &response) override;
    void poll(std::vector<EngineEvent> &events) override;
    // Called on libre's thread (or the media's) for the first event after each poll().
    void setWakeUp(std::function<void()> wake) override;
    // 0 while an event waits for poll(), else until the next look at the host's address (the
    // only thing due by time alone).
    int64_t msUntilDue() const override;
    // Whether the host has an address to send from: the bind address while it exists, else a
    // default source address. Looked at from poll() after the kernel told of a change of links,
    // addresses or routes, and once a minute (once a second without the subscription).
    bool isReachable() const override { return m_reachable; }
    std::string contactHost(const std::string &transport) const override;
    void sendDtmf(const std::string &callId, char digit, bool inBand) override;
    bool sendTelephoneEvent(const std::string &callId, char digit) override;
    // --- MediaEngine
    // SRTP with SDES keys; no DTLS-SRTP or ZRTP behind the stream.
    bool runsEncryption(MediaEncryption encryption) const override;
    std::vector<std::string> srtpSuites() const override;
    bool runsCodec(const std::string &codec) const override;
    int openMedia(const std::string &callId) override;
    void setLocalDescription(const std::string &callId, const std::string &sdp) override;
    void setRemoteDescription(const std::string &callId, const std::string &sdp) override;
    std::string localDescription(const std::string &callId) const override;
    void closeMedia(const std::string &callId) override;
    bool mediaCounters(const std::string &callId, Counters &out) const override;
    void setAudioRoute(const std::string &callId, const AudioRoute &route) override;
    bool takeMediaReport(const std::string &callId, Report &out) override;
    void setRecording(const std::string &callId, bool on) override;
    bool recordedAudio(const std::string &callId, std::vector<int16_t> &pcm, int &rate) const override;
    bool pollSoundDevices(std::vector<Device> &devices) override;
    std::unique_ptr<AudioDeviceIo> openDeviceAudio(const std::string &name, bool capture) override;
    bool setPlayedFile(const std::string &callId, std::shared_ptr<PlayedFile> file) override;
    void setLocalMix(const std::vector<MixMember> &members, bool localIn) override;
    std::map<std::string, float> localMixLevels() const override;

private:
    struct Hop;
    struct Flow;
    struct ClientTransaction;
    struct ServerTransaction;
    struct SentAnswer;
    struct SentAck;
    struct Logged {
        bool outgoing;
        SipMessage message;
    };
    using Item = std::variant<EngineEvent, Logged>;

    LibreEngine() = default;
    bool setUp(const Options &options);
    void tearDown();
    void queue(Item item);
    // Wakes the owner for something poll()'s caller picks up besides the queue (the sound
    // devices), unless woken already since the last poll().
    void wakeOwner();
    // Under the loop lock: forgets the transactions libre is done with.
    void sweep();
    ServerTransaction *serverTransaction(const SipMessage &message, const std::string &method);
    // Under the loop lock: hands the request to libre (a transaction unless it is an ACK).
    void transmit(const SipMessage &request);
    // Under the loop lock: our 2xx to an INVITE waits for its ACK, retransmitted over UDP.
    void awaitAck(const SipMessage &response, const struct sip_msg *invite);
    // Under the loop lock (libre's callbacks): the 2xx to a REGISTER starts the keep-alive of
    // the flow it came over (RFC 5626 section 4.4), in place of that registration's last one.
    void keepFlowAlive(const SipMessage &request, const struct sip_msg *ok);
    // Under the loop lock (libre's callbacks): an ACK of an INVITE ends the wait for it.
    void acknowledged(const SipMessage &ack);
    // The address SIP and the calls' session descriptions name now: the bind address while an
    // interface holds it, else the host's default source address; empty when it has none.
    std::string currentAddress() const;
    // SDK thread: follows the host's address; a new one moves the transports there
    // (rebind()) and is reported, and so is reachability when it changes.
    void watchAddress();
    // On the loop thread: the kernel sent something to the address subscription.
    static void onAddressMessage(int flags, void *arg);
    // Under the loop lock: the SIP transports on the address, their ports kept where free; the
    // connections and keep-alives of the old address go with it.
    bool bindTransports(const std::string &address);
    // Under the loop lock: forgets every flow's keep-alive without a word to the core.
    void dropFlows();
    // Under the loop lock (libre's callbacks): a 2xx to an INVITE that we acknowledged already is
    // a retransmission (our ACK was lost): acknowledged again, never a new answer. True when so.
    bool acknowledgeAgain(const SipMessage &response);

    // libre's callbacks, on the loop thread.
    friend struct LibreEngineCallbacks;

    std::shared_ptr<LibreLoop> m_loop;
    std::shared_ptr<Clock> m_clock = Clock::steady();
    std::unique_ptr<LibreTls> m_tls;
    // Under the loop lock: the connections our requests went out on, until each is answered.
    std::unique_ptr<LibreConnectionWatch> m_connections;
    std::unique_ptr<PulseDeviceMonitor> m_sound; // null without a sound server
    LibreRef<struct dnsc> m_dns;
    LibreRef<struct sip> m_sip;
    LibreRef<struct sip_lsnr> m_listener;
    LibreRef<struct sip_lsnr> m_strayListener;
    std::string m_contact[3]; // udp, tcp, tls; empty when off
    int m_wantedPort[3] = {};  // as the options ask: 0 off, -1 any free port
    std::string m_bindAddress; // as configured; empty: follow the default source address
    std::string m_address;     // the address the transports are bound to now
    bool m_reachable = true;
    std::chrono::steady_clock::time_point m_nextWatch{};
    // The host's address is looked at again only when the kernel told of a change since the
    // last look, and once a minute whatever it told. The loop thread listens on the
    // subscription, reads what comes and wakes the core (m_addressTold); without that listening
    // the SDK thread reads the subscription itself once a second.
    NetlinkAddressWatch m_addressWatch;
    std::atomic_bool m_addressListened{false};
    std::atomic_bool m_addressTold{false};
    std::chrono::steady_clock::time_point m_nextFullLook{};
    // Where the RTP sockets are bound: the configured bind address, else every address, so
    // that a running call keeps its ports when the host's address changes.
    std::string m_mediaAddress;
    std::string m_userAgent;    // the name the sound server shows for our streams
    // SDK thread: the sound server's devices as last polled, and the routes the calls asked for.
    std::vector<Device> m_devices;
    std::map<std::string, AudioRoute> m_routes;

    // Touched under the loop lock only.
    std::list<std::unique_ptr<ClientTransaction>> m_clients;
    std::list<std::unique_ptr<ServerTransaction>> m_servers;
    std::list<std::unique_ptr<SentAnswer>> m_sentAnswers; // our 2xx to INVITEs without their ACK yet
    std::list<SentAck> m_sentAcks;                        // our ACKs of 2xx, kept for 64*T1
    std::list<std::unique_ptr<Hop>> m_ackHops;            // where ACKs libre may still be sending go
    std::list<std::unique_ptr<Flow>> m_flows;             // the registrations' flows kept alive
    // The To tag of our answers to each INVITE that came in, for the 200 to its CANCEL (RFC 3261
    // section 9.2), kept for 64*T1 after the final answer.
    struct AnsweredInvite {
        std::string callId;
        int cseq = 0;
        std::string branch;
        std::string toTag;
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    };
    std::list<AnsweredInvite> m_answeredInvites;
    // Under the loop lock: the CANCEL's header part with the To tag of our answers to its INVITE
    // (libre answers it 200 with the CANCEL's To); empty when no tag is known or one is there.
    std::string cancelWithOurTag(const std::string &head) const;
    void rememberAnswerTag(const SipMessage &response);

    // What each server did (Retry-After, failures), across requests; under the loop lock.
    TargetVerdicts m_verdicts;
    // The request's text after its start line and Via, for sip_request: its headers but the
    // Via, the length and (one written at the wire) the Contact, then the length and the body.
    static struct mbuf *wireBody(const SipMessage &request, const std::string &contact);
    // Under the loop lock (libre's send hook, transport an enum sip_transp): an error when the
    // server is to be passed over (libre then tries the next one); otherwise the request goes
    // there, and a server it went to before failed it.
    int passOver(ClientTransaction &client, int transport, const struct sa *destination);
    // Under the loop lock: the server the request went to ended it with an error.
    void failedAt(ClientTransaction &client);
    // Under the loop lock: the request as a new transaction to the servers that have not failed it.
    void resend(ClientTransaction &client);
    // Under the loop lock: the server the request went to failed it by transport; the next one.
    void failOver(ClientTransaction &client, bool connectionClosed);
    // Under the loop lock: no server took the request; tried once more with the ones that
    // failed other requests, else answered 503 for those that asked to wait, else failed.
    void unsent(ClientTransaction &client);
    // Under the loop lock (the wire trace): a 503 with Retry-After keeps its server from requests.
    void serverUnavailable(const SipMessage &response);
    // Under the loop lock: an ICMP error came for a datagram sent to the destination.
    void unreachable(const struct sa *destination);
    int m_keepAliveSeconds = 0;
    int m_t1Ms = 500;
    // The audio of each call by Call-ID: its stream once opened, and the last descriptions.
    struct CallMedia {
        std::shared_ptr<AudioDeviceBridge> audio; // the sound device, once the stream runs
        std::unique_ptr<LibreMediaStream> stream;
        std::string local, remote;
        AudioRoute route; // with the server's device names
        std::shared_ptr<CallRecording> recording; // once the call was recorded
        bool mixed = false; // its sound goes through the conference mix, not its own device
    };
    std::map<std::string, CallMedia> m_media;
    // Each stream's counters by call, read from any thread without the loop lock; the map is
    // changed on the SDK thread only.
    mutable std::mutex m_boardsMutex;
    std::map<std::string, std::shared_ptr<MediaCounterBoard>> m_boards;
    std::shared_ptr<MediaCounterBoard> boardOf(const std::string &callId) const;
    // Under the loop lock: applies the exchange once the stream and both descriptions exist.
    void applyMedia(CallMedia &media);
    // Under the loop lock: opens the call's sound device streams and applies the route.
    void routeAudio(CallMedia &media);
    // The route's devices, mute, gains and voice processing on an open device.
    static void applyRoute(AudioDeviceBridge &audio, const AudioRoute &route);
    // The server's name of the device users see under the name; empty when unknown.
    std::string serverDeviceName(const std::string &name, unsigned int capability) const;

    mutable std::mutex m_queueMutex;
    std::vector<Item> m_queue;
    std::function<void()> m_wake; // under m_queueMutex, as is whether it was called since poll()
    bool m_wakeAsked = false;

    // The conference mix (LibreEngineMix.cpp), under the loop lock: the mix, our device in it
    // and the pump that drives that device (stopped first).
    void mixIn(const std::string &callId, CallMedia &media);
    void mixOut(const std::string &callId, CallMedia &media);
    void endMix();
    std::shared_ptr<ConferenceMix> m_mix;
    std::shared_ptr<AudioDeviceBridge> m_mixAudio;
    std::unique_ptr<FramePump> m_mixPump;
};

} // namespace tavrel
