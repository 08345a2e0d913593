/*
 * Listens to one call and turns its first decisive state into at most one report: an answer ends
 * the watch silently, an end before that passes the error text on.
 */
#include "GroupCallInvitationWatch.h"

#include "model/call/CallModel.h"
#include "sdk/Call.h"
#include "sdk/ErrorInfo.h"

void GroupCallInvitationWatch::watch(const std::shared_ptr<tavrel::Call> &call, Failed failed) {
    if (!call || !failed)
        return;
    // Built with new because std::make_shared cannot reach the private constructor.
    call->addListener(std::shared_ptr<GroupCallInvitationWatch>(new GroupCallInvitationWatch(std::move(failed))));
}

void GroupCallInvitationWatch::onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state,
                                              const std::string &) {
    if (m_done || !call)
        return;
    // Answered: the party is in the call, whatever comes later is the call's own end.
    if (state == tavrel::Call::State::Connected || state == tavrel::Call::State::StreamsRunning) {
        m_done = true;
        return;
    }
    if (state != tavrel::Call::State::Error && state != tavrel::Call::State::End && state != tavrel::Call::State::Released)
        return;
    // Set before the callback, since End is followed by Released and would otherwise be reported
    // twice.
    m_done = true;
    const auto error = call->getErrorInfo();
    m_failed(CallModel::errorTextForAnswer(call->getReason(), error ? error->getProtocolCode() : 0));
}
