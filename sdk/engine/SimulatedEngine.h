// The engine over the in-process simulated network; SDK thread.
#pragma once

#include "sdk/engine/Engine.h"
#include "sdk/engine/SimulatedNetwork.h"

#include <deque>
#include <map>
#include <memory>

namespace tavrel {

// Answers arrive at the next poll() after the request was sent, never inside sendRequest(),
// as they would from a real network. A request without answer fails with a timeout once the
// clock passes the transaction timer. Reachability changes of the network are reported as
// events at the next poll().
class SimulatedEngine : public Engine {
public:
    explicit SimulatedEngine(std::shared_ptr<SimulatedNetwork> network = std::make_shared<SimulatedNetwork>());
    ~SimulatedEngine() override;

    std::shared_ptr<SimulatedNetwork> network() const { return m_network; }

    void setClock(std::shared_ptr<Clock> clock) override { m_clock = std::move(clock); }
    void sendRequest(const SipMessage &request) override;
    void sendResponse(const SipMessage &response) override;
    void poll(std::vector<EngineEvent> &events) override;
    // Called on the SDK thread, from inside the call that queued the first event since the
    // last poll() (a request's answers, a party's message, a change of reachability), as the
    // real engine calls it from its thread.
    void setWakeUp(std::function<void()> wake) override { m_wake = std::move(wake); }
    int64_t msUntilDue() const override;
    bool isReachable() const override { return m_network->isReachable(); }
    std::string contactHost(const std::string &) const override { return "192.0.2.10:5061"; }
    void sendDtmf(const std::string &callId, char digit, bool inBand) override;
    // The simulated party hears the event while the network is up.
    bool sendTelephoneEvent(const std::string &callId, char digit) override;
    // One pattern per name, kept for the engine's life so that its counter runs on.
    std::shared_ptr<VideoPattern> videoSource(const std::string &name) override;
    bool hostsGroupChat() const override { return true; }
    bool allocatesMeetingsItself() const override { return true; }

private:
    bool tlsRefused(const SipMessage &request) const;
    void wakeOwner();

    struct Pending {
        int64_t dueMs;
        EngineEvent event;
    };
    struct Outstanding {
        SipMessage request;
        int64_t deadlineMs;
    };

    std::shared_ptr<SimulatedNetwork> m_network;
    std::shared_ptr<Clock> m_clock = Clock::steady();
    std::deque<Pending> m_inbox;
    std::deque<Outstanding> m_outstanding;
    bool m_lastReachable = true;
    std::map<std::string, std::shared_ptr<VideoPattern>> m_videoSources;
    std::function<void()> m_wake;
    bool m_wakeAsked = false; // since the last poll()
};

} // namespace tavrel
