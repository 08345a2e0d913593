// A core on the simulated network and a manual clock, started with the account
// alice@example.org registered at example.org, and the calls it places to and takes from the
// network's parties; test thread.
#pragma once

#include "sdk/CallParams.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/engine/SimulatedCallParty.h"

#include <memory>
#include <string>

struct SimulatedCallBench {
    // Without a configuration, an empty one; the listener, when given, hears the core from its
    // start on.
    explicit SimulatedCallBench(std::shared_ptr<tavrel::Config> config = nullptr,
                                const std::shared_ptr<tavrel::CoreListener> &listener = nullptr);
    // The user's party on the simulated network, following the script from now on.
    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user,
                                                      const tavrel::SimulatedCallParty::Script &script = {});
    // A party that answers every call at once.
    std::shared_ptr<tavrel::SimulatedCallParty> answeringParty(const std::string &user);
    // A call to the user at sip.example.org, after one turn of the loop.
    std::shared_ptr<tavrel::Call> callTo(const std::string &user, std::shared_ptr<tavrel::CallParams> params = nullptr);
    // Our side of a call the party places to alice, after one turn of the loop.
    std::shared_ptr<tavrel::Call> callFrom(const std::shared_ptr<tavrel::SimulatedCallParty> &p,
                                           const tavrel::SimulatedCallParty::Headers &headers = {});

    std::shared_ptr<tavrel::Core> core;
};
