/*
 * Deletes the calls between the default account and one party from the core's history, and reports
 * which call ids went and which stayed. The party text, the account identity and the parsed
 * address are checked in turn, and a missing one ends the work with an empty result before
 * anything is deleted.
 */
#include "PartyHistoryRemoval.h"

#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "tool/Utils.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace CallHistory {

PartyRemoval removePartyHistory(const std::shared_ptr<tavrel::Core> &core, const QString &party) {
    PartyRemoval result;
    const QString text = party.trimmed();
    if (text.isEmpty()) {
        qWarning().noquote() << u"[CallHistory]: no party given: no history removed"_s;
        return result;
    }
    // Each step passes null on, so the one test of identity also covers a missing core, account or
    // parameters, and core can be used freely after it.
    const auto account = core ? core->getDefaultAccount() : nullptr;
    const auto params = account ? account->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    if (!identity) {
        qWarning().noquote() << u"[CallHistory]: no account identity: no history removed"_s;
        return result;
    }
    const auto address = ToolModel::interpretUrl(text);
    if (!address) {
        qWarning().noquote() << u"[CallHistory]: the party is no address: no history removed"_s;
        return result;
    }
    for (const auto &log : core->getCallHistory(address, identity)) {
        const std::string callId = log->getCallId();
        core->removeCallLog(log);
        const QString id = Utils::coreStringToAppString(callId);
        // A log without an id is listed as kept, under an empty text, because its removal cannot
        // be confirmed.
        if (!callId.empty() && !core->findCallLogFromCallId(callId))
            result.removed << id;
        else
            result.kept << id;
    }
    if (!result.kept.isEmpty())
        qWarning().noquote() << u"[CallHistory]: %1 call logs of the party stayed in the history"_s.arg(
                                    result.kept.size());
    return result;
}

} // namespace CallHistory
