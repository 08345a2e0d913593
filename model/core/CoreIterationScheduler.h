// Runs a core's iterate() when something is due instead of on a fixed tick; SDK thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace tavrel {
class Core;
}

// The thread sleeps until the core has work: an event the engine queued (its wake-up, from
// any thread), work queued on the SDK thread outside iterate() (the core's own wake-up), or
// the earliest of the core's timers (Core::msUntilNextIteration), which keeps the steady pace
// while a call runs. After every turn, and whenever the thread is about to sleep (code on it
// may have armed a timer of the core without queuing anything), the next turn is planned again.
class CoreIterationScheduler : public QObject {
public:
    // Made on the SDK thread, where iterate() then runs.
    explicit CoreIterationScheduler(std::shared_ptr<tavrel::Core> core, QObject *parent = nullptr);
    ~CoreIterationScheduler() override;

    void start();
    // No turn runs after this; the core's wake-up handler is cleared.
    void stop();

    // The turns run so far.
    quint64 iterations() const { return m_iterations; }
    // The time the next turn is planned in, -1 when none is (asleep until woken).
    qint64 plannedInMs() const;
    // Called after each turn, on this object's thread: what the turn may have changed can be
    // looked at then instead of on a timer of its own.
    void setAfterTurn(std::function<void()> afterTurn) { m_afterTurn = std::move(afterTurn); }

private:
    // Any thread: a turn soon, queued on this object's thread, at most one queued at a time.
    void wake();
    void iterateNow();
    void plan();

    std::weak_ptr<tavrel::Core> m_core;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueAt = -1; // on m_clock, while m_timer runs
    quint64 m_iterations = 0;
    bool m_running = false;
    std::atomic<bool> m_turnQueued{false};
    QMetaObject::Connection m_aboutToBlock;
    std::function<void()> m_afterTurn;
};
