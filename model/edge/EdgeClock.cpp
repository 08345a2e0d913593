/*
 * Keeps time for the edge timers and, in manual mode, fires them itself as time is moved forward.
 */
#include "EdgeClock.h"

#include "EdgeTimer.h"


EdgeClock::EdgeClock(Mode mode, QObject *parent) : QObject(parent), m_mode(mode) {
    m_elapsed.start();
}

EdgeClock::~EdgeClock() {
    // A timer may outlive the clock, so its pointer back is cleared.
    for (EdgeTimer *timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

qint64 EdgeClock::now() const {
    return m_mode == Mode::Manual ? m_manualNow : m_elapsed.elapsed();
}

void EdgeClock::advance(qint64 ms) {
    if (m_mode != Mode::Manual || ms < 0)
        return;
    const qint64 target = m_manualNow + ms;
    for (;;) {
        EdgeTimer *next = nullptr;
        // The list is searched again after each firing, since a handler may start or stop timers.
        // A repeating timer of 10 ms advanced by 25 fires at 10 and 20, and the clock ends at 25.
        for (EdgeTimer *timer : std::as_const(m_timers))
            if (timer->m_active && timer->m_due <= target && (!next || timer->m_due < next->m_due))
                next = timer;
        if (!next)
            break;
        m_manualNow = qMax(m_manualNow, next->m_due);
        if (next->m_singleShot)
            next->m_active = false;
        else
            next->m_due = m_manualNow + qMax(1, next->m_interval);
        // The timer's state is settled before the signal, so a handler can restart it.
        emit next->timeout();
    }
    m_manualNow = target;
}
