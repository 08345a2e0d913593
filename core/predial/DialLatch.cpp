#include "DialLatch.h"

#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "tool/number/ConfiguredCountry.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/predial/DestinationZones.h"
#include "tool/thread/Thread.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DialLatch::DialLatch(QObject *parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    // A safety time-out the user may count on: not cut short by timer coalescing.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(DefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &DialLatch::onTimeout);
}

QString DialLatch::keyFor(const QString &target) {
    // As the call is placed: a number typed with separators ("030 123456") goes out as its
    // digits, and the same number may come back in the call's address in another form; the
    // line's country makes the national and the international form one.
    QString number = DestinationZones::fromStoredAddress(target);
    if (number.isEmpty())
        number = RemotePartyFormatter::dialNumber(target); // a service code
    if (number.isEmpty())
        return target.trimmed();
    const QString international = DestinationZones::normalize(number, ConfiguredCountry::get());
    return international.isEmpty() ? number : international;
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

void DialLatch::onTimeout() {
    // The time-out stands for a request that was lost; a call that shows is followed to its end,
    // and looked at again a time-out later should its end have gone unheard.
    if (callUpTo(m_target))
        m_timer.start();
    else
        release();
}

bool DialLatch::callUpTo(const QString &key) const {
    if (key.isEmpty() || !m_calls)
        return false;
    using State = TavrelEnums::CallState;
    const auto calls = m_calls->getSharedList<CallCore>();
    return std::any_of(calls.cbegin(), calls.cend(), [&key](const QSharedPointer<CallCore> &call) {
        if (!call)
            return false;
        const State state = call->getState();
        return state != State::End && state != State::Error && state != State::Released &&
               keyFor(call->getRemoteAddress()) == key;
    });
}

void DialLatch::onCallEnded(const QString &callId) {
    if (m_target.isEmpty() || !m_calls)
        return;
    // The list still has the row when it reports the end.
    if (const auto call = m_calls->findCallByCallId(callId); call && holds(call->getRemoteAddress()))
        release();
}
