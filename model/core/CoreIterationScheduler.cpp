#include "model/core/CoreIterationScheduler.h"

#include "sdk/Core.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <algorithm>
#include <limits>

CoreIterationScheduler::CoreIterationScheduler(std::shared_ptr<tavrel::Core> core, QObject *parent)
    : QObject(parent), m_core(core) {
    m_timer.setParent(this); // moves with this object
    m_timer.setSingleShot(true);
    // A timer of the core is due at its millisecond, not up to 5 % later.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CoreIterationScheduler::iterateNow);
    m_clock.start();
}

CoreIterationScheduler::~CoreIterationScheduler() {
    stop();
}

void CoreIterationScheduler::start() {
    const auto core = m_core.lock();
    if (!core || m_running)
        return;
    m_running = true;
    // The handler names this object: a turn it queued is dropped with it, and stop() clears it.
    core->setWakeUpHandler([this] { wake(); });
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CoreIterationScheduler::plan,
                                 Qt::DirectConnection);
    wake();
}

void CoreIterationScheduler::stop() {
    if (!m_running)
        return;
    m_running = false;
    disconnect(m_aboutToBlock);
    m_timer.stop();
    m_dueAt = -1;
    if (const auto core = m_core.lock())
        core->setWakeUpHandler(nullptr);
}

qint64 CoreIterationScheduler::plannedInMs() const {
    if (m_turnQueued.load())
        return 0;
    return m_timer.isActive() ? std::max<qint64>(0, m_dueAt - m_clock.elapsed()) : -1;
}

void CoreIterationScheduler::wake() {
    if (m_turnQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &CoreIterationScheduler::iterateNow, Qt::QueuedConnection);
}

void CoreIterationScheduler::iterateNow() {
    m_turnQueued = false;
    m_timer.stop();
    m_dueAt = -1;
    const auto core = m_core.lock();
    if (!m_running || !core)
        return;
    ++m_iterations;
    core->iterate();
    if (m_afterTurn)
        m_afterTurn();
    plan();
}

void CoreIterationScheduler::plan() {
    const auto core = m_core.lock();
    if (!m_running || !core || m_turnQueued.load())
        return;
    const qint64 wait = core->msUntilNextIteration();
    if (wait < 0)
        return; // a turn still planned for a timer since gone costs one spare turn
    if (wait == 0) {
        wake();
        return;
    }
    const qint64 dueAt = m_clock.elapsed() + wait;
    // Only an earlier turn replaces the planned one: this runs whenever the thread is about
    // to sleep, and a later one would be planned again after the turn anyway.
    if (m_timer.isActive() && m_dueAt <= dueAt)
        return;
    m_dueAt = dueAt;
    m_timer.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}
