// What a test of the real engine keeps of its core: the call states and received digits as the
// application's listener gets them (test thread), and every SDK log line (any thread, under the
// mutex), which goes to the test's output when the test failed.
#pragma once

#include "sdk/Call.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/MediaEngine.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EngineJournal : public tavrel::CoreListener,
                      public tavrel::LoggingServiceListener,
                      public std::enable_shared_from_this<EngineJournal> {
public:
    // Takes the SDK's log, at debug level, from now on.
    void startListening();
    // A core of the real engine on the tests' configuration (realEngineConfig), started with
    // this journal listening; nullptr when it did not start.
    std::shared_ptr<tavrel::Core> startedCore(const QString &rootCa = {});
    // Stops the core (when there is one) and lets its last events through before dropping it
    // and the call that came in last, then stops taking the log; when the test failed, the log goes to its output.
    void stop(std::shared_ptr<tavrel::Core> &core);
    // Turns the core's loop once: true once the state was reached, or a call failed.
    bool reached(tavrel::Core &core, tavrel::Call::State state);
    bool seen(tavrel::Call::State state) const;

    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &, const std::string &domain,
                             tavrel::LogLevel level, const std::string &message) override;
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &,
                            tavrel::Call::State state, const std::string &) override;
    void onDtmfReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, int dtmf) override;

    std::vector<tavrel::Call::State> calls;
    // The call that came in last, and the message of the last call's end or error.
    std::shared_ptr<tavrel::Call> incoming;
    QString endMessage;
    QString digits;
    std::mutex mutex;
    std::vector<std::string> log;
};

// Turns the core's loop once, then reads the call's media counters as the engine keeps them.
tavrel::MediaEngine::Counters mediaCounters(tavrel::Core &core, const std::shared_ptr<tavrel::Call> &call);
