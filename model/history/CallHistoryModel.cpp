/*
 * Removes one call log from the core together with what is stored about the call, and looks up the
 * chat room that belongs to it. The removal keeps a fixed order: the log goes first, the core is
 * asked whether it still finds it, and only then are the sweep and the voicemail service called.
 * Both operations do without a result when the core or the log is missing.
 */
#include "CallHistoryModel.h"

#include "model/core/CoreModel.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallHistoryModel)

CallHistoryModel::CallHistoryModel(const std::shared_ptr<tavrel::CallLog> &callLog, QObject *parent)
    : QObject(parent), m_callLog(callLog) {
    Thread::mustBeInTavrelThread(getClassName());
}

bool CallHistoryModel::removeCallHistory() {
    Thread::mustBeInTavrelThread(getClassName() + u"::removeCallHistory"_s);
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!m_callLog || !core) {
        qWarning().noquote() << log().arg(u"no call log or no core: nothing removed"_s);
        return false;
    }
    // Copied before the removal, since both the check and the voicemail service need the id
    // afterwards.
    const std::string callId = m_callLog->getCallId();
    qInfo().noquote() << log().arg(u"Removing call log: %1"_s.arg(Utils::coreStringToAppString(callId)));
    core->removeCallLog(m_callLog);
    // With an empty id the look-up could prove nothing, so success is not reported even though the
    // removal was asked for.
    if (callId.empty() || core->findCallLogFromCallId(callId)) {
        qWarning().noquote() << log().arg(u"the call log is still in the history after its removal"_s);
        return false;
    }
    // The sweep's reconciliation deletes the stored outcome of the call now gone.
    coreModel->sweepHistory();
    // A journal that cannot be deleted now stays the service's error; its reconciliation retries.
    if (const auto voicemail = coreModel->getVoicemailService())
        voicemail->removeOutcome(Utils::coreStringToAppString(callId));
    return true;
}

std::shared_ptr<tavrel::ChatRoom> CallHistoryModel::getChatRoom() const {
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core || !m_callLog)
        return nullptr;
    // A meeting's entry: the conference's own room its log keeps, not a room with the focus.
    if (const auto room = m_callLog->getChatRoomAddress()) {
        // The room's own address identifies it here, so the list of participants stays empty.
        auto params = core->createConferenceParams(nullptr);
        params->enableGroup(true);
        return core->searchChatRoom(params, m_callLog->getLocalAddress(), room, {});
    }
    if (!m_callLog->getRemoteAddress())
        return nullptr;
    // clean changes the address it is called on; working on a clone leaves the log's own address
    // as it was.
    auto remote = m_callLog->getRemoteAddress()->clone();
    remote->clean();
    return core->searchChatRoom(nullptr, m_callLog->getLocalAddress(), nullptr, {remote});
}
