/*
 * Passes call states to the do-not-disturb handler by call key and acts on its verdict for a new
 * call. A declined call ends there; any other is offered to auto-answer first and reaches the
 * notifier only if that does not take it. The decline itself is queued, not run inside the SDK
 * callback.
 */
#include "DndCallRouter.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace Dnd {

DndCallRouter::DndCallRouter(const std::shared_ptr<tavrel::Core> &core, IncomingCallNotifier &notifier,
                             AutoAnswer autoAnswer)
    : m_port(core), m_handler(m_port), m_notifier(notifier), m_autoAnswer(std::move(autoAnswer)),
      m_declineContext(new QObject) {}

DndCallRouter::~DndCallRouter() {
    // Deleting the context drops the events queued for it, so no lambda runs with a dangling this.
    delete m_declineContext;
}

void DndCallRouter::onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    using State = tavrel::Call::State;
    if (!call)
        return;
    switch (state) {
    case State::IncomingReceived:
        onIncomingReceived(call);
        return;
    case State::Error:
    case State::End:
    case State::Released:
        m_handler.onCallEnded(callKey(call));
        return;
    case State::IncomingEarlyMedia:
        return; // it still rings
    default:
        // Every state not named above counts as no longer ringing.
        m_handler.onCallLeftRinging(callKey(call));
        return;
    }
}

void DndCallRouter::onIncomingReceived(const std::shared_ptr<tavrel::Call> &call) {
    const QString key = callKey(call);
    const IncomingRouting routing = m_handler.onIncomingReceived(key);
    if (routing.decline) {
        qInfo().noquote() << u"[DND] caller is not a favorite, declining with 486 Busy Here"_s;
        // Only the key is captured, so a waiting decline does not keep the call object alive.
        QMetaObject::invokeMethod(
            m_declineContext, [this, key] { m_handler.performDecline(key); }, Qt::QueuedConnection);
        return;
    }
    if (routing.favorite && !routing.ringtoneActive)
        qWarning().noquote() << u"[DND] favorite caller shown, but its ringtone could not start"_s;
    // An empty function would throw when called, hence the test before it.
    if (m_autoAnswer && m_autoAnswer(call))
        return;
    if (routing.showNotification)
        m_notifier.showIncomingCall(call);
    else
        qInfo().noquote() << u"[DND] incoming-call notification suppressed"_s;
}

} // namespace Dnd
