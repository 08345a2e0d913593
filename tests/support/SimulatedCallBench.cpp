/*
 * Builds a core with one account and drives it by hand: the loop is turned once after the account
 * is added and after each call is placed, so the caller gets a core that has already acted on that
 * step.
 */
#include "tests/support/SimulatedCallBench.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"

using namespace tavrel;

SimulatedCallBench::SimulatedCallBench(std::shared_ptr<Config> config, const std::shared_ptr<CoreListener> &listener) {
    core = Factory::get()->createCoreWithConfig(config ? std::move(config) : Factory::get()->createConfig(""), nullptr);
    // The clock and the listener are in place before start(), so both cover what starting does.
    TestControl::useManualClock(core);
    if (listener)
        core->addListener(listener);
    core->start();
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@example.org"));
    params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
    core->addAccount(core->createAccount(params));
    core->iterate();
}

std::shared_ptr<SimulatedCallParty> SimulatedCallBench::party(const std::string &user,
                                                              const SimulatedCallParty::Script &script) {
    auto p = TestControl::party(core, user);
    // Set on every request: asking again without a script applies a default-built one.
    p->setScript(script);
    return p;
}

std::shared_ptr<SimulatedCallParty> SimulatedCallBench::answeringParty(const std::string &user) {
    SimulatedCallParty::Script answer;
    answer.onInvite = SimulatedCallParty::OnInvite::Answer;
    return party(user, answer);
}

std::shared_ptr<Call> SimulatedCallBench::callTo(const std::string &user, std::shared_ptr<CallParams> params) {
    auto call = core->inviteAddressWithParams(Address::parse("sip:" + user + "@sip.example.org"), params);
    core->iterate();
    return call;
}

std::shared_ptr<Call> SimulatedCallBench::callFrom(const std::shared_ptr<SimulatedCallParty> &p,
                                                   const SimulatedCallParty::Headers &headers) {
    // The Call-ID ties the party's call to the core's; the lookup follows the turn in which the
    // core can take the invite.
    const std::string callId = p->call("alice", "example.org", headers);
    core->iterate();
    return core->getCallByCallid(callId);
}
