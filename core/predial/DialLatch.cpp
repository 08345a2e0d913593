#include "DialLatch.h"

#include "core/call/CallList.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DialLatch::DialLatch(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    // A safety time-out the user may count on: not cut short by timer coalescing.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(DefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &DialLatch::release);
}

QString DialLatch::keyFor(const QString &target) {
    const QString number = RemotePartyFormatter::dialNumber(target);
    return number.isEmpty() ? target.trimmed() : number;
}

void DialLatch::setTimeoutMs(int timeoutMs) {
    if (timeoutMs == m_timer.interval() || timeoutMs < 0)
        return;
    m_timer.setInterval(timeoutMs);
    emit timeoutMsChanged();
}

void DialLatch::setCalls(CallList *calls) {
    if (calls == m_calls)
        return;
    for (const auto &connection : std::as_const(m_callConnections))
        disconnect(connection);
    m_callConnections.clear();
    m_calls = calls;
    if (calls) {
        m_callConnections << connect(calls, &CallList::callEnded, this, &DialLatch::onCallEnded)
                          << connect(calls, &CallList::callCreateFailed, this, &DialLatch::releaseFailed);
    }
    emit callsChanged();
}

bool DialLatch::holds(const QString &target) const {
    return !m_target.isEmpty() && keyFor(target) == m_target;
}

bool DialLatch::take(const QString &target) {
    Thread::mustBeInMainThread(u"[DialLatch] take"_s);
    const QString key = keyFor(target);
    if (key.isEmpty() || key == m_target)
        return false;
    setTarget(key);
    return true;
}

void DialLatch::release() {
    setTarget(QString());
}

void DialLatch::releaseFailed(const QString &target) {
    if (m_target.isEmpty())
        return;
    if (target.trimmed().isEmpty() || keyFor(target) == m_target)
        release();
}

void DialLatch::followText(const QString &text) {
    if (!m_target.isEmpty() && keyFor(text) != m_target)
        release();
}

void DialLatch::setTarget(const QString &target) {
    // Every new key restarts the time-out; the free latch runs none.
    if (target.isEmpty())
        m_timer.stop();
    else
        m_timer.start();
    if (target == m_target)
        return;
    m_target = target;
    emit targetChanged();
}

void DialLatch::onCallEnded(const QString &callId) {
    if (m_target.isEmpty() || !m_calls)
        return;
    // The list still has the row when it reports the end.
    if (const auto call = m_calls->findCallByCallId(callId); call && holds(call->getRemoteAddress()))
        release();
}
