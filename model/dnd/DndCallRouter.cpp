#include "DndCallRouter.h"

namespace Dnd {

DndCallRouter::DndCallRouter(const std::shared_ptr<tavrel::Core> &core, IncomingCallNotifier &notifier,
                             AutoAnswer autoAnswer)
    : m_core(core), m_notifier(notifier), m_autoAnswer(std::move(autoAnswer)) {}

void DndCallRouter::onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    if (!call || state != tavrel::Call::State::IncomingReceived)
        return;
    if (m_autoAnswer && m_autoAnswer(call))
        return;
    m_notifier.showIncomingCall(call);
}

} // namespace Dnd
