#include "EdgeTimer.h"

#include "EdgeClock.h"

EdgeTimer::EdgeTimer(EdgeClock *clock, QObject *parent) : QObject(parent), m_clock(clock) {
    if (m_clock && m_clock->isManual())
        m_clock->attach(this);
    connect(&m_timer, &QTimer::timeout, this, &EdgeTimer::timeout);
}

EdgeTimer::~EdgeTimer() {
    if (m_clock && m_clock->isManual())
        m_clock->detach(this);
}

void EdgeTimer::start() {
    if (m_clock && m_clock->isManual()) {
        m_active = true;
        m_due = m_clock->now() + qMax(0, m_interval);
        return;
    }
    m_timer.setSingleShot(m_singleShot);
    m_timer.start(m_interval);
}

void EdgeTimer::stop() {
    m_active = false;
    m_timer.stop();
}

bool EdgeTimer::isActive() const {
    if (m_clock && m_clock->isManual())
        return m_active;
    return m_timer.isActive();
}
