// A source behind the statistics and line-details ports whose replies the test hands out; test thread.
#pragma once

#include "core/agent/IAgentStatsSource.h"
#include "core/agent/ILineDetailsSource.h"

#include <QByteArray>
#include <QList>

#include <functional>

class FakeStatsSource : public IAgentStatsSource, public ILineDetailsSource {
public:
    using Reply = std::function<void(bool ok, const QByteArray &body)>;

    void fetch(Reply callback) override { waiting.append(std::move(callback)); }

    // Answers the oldest fetch still waiting; false when none waits.
    bool answer(bool ok, const QByteArray &body) {
        if (waiting.isEmpty())
            return false;
        ++answered;
        waiting.takeFirst()(ok, body);
        return true;
    }
    int fetches() const { return answered + int(waiting.size()); }

    QList<Reply> waiting;
    int answered = 0;
};
