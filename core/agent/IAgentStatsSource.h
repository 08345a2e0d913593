// Where the statistics object asks for the platform's statistics reply; GUI thread.
#pragma once

#include <QByteArray>

#include <functional>

class IAgentStatsSource {
public:
    // ok: the transfer succeeded with a 2xx status; body: the reply, empty when not ok.
    using Callback = std::function<void(bool ok, const QByteArray &body)>;

    virtual ~IAgentStatsSource() = default;
    // The callback runs later from the event loop, never inside fetch, exactly once unless the
    // source goes first.
    virtual void fetch(Callback callback) = 0;
};
