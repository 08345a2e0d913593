// The chat-room helpers: parameters of a room, and finding or making the room of a call, of an
// address or of a group; SDK thread.
#include "ToolModel.h"

#include "model/call/CallModel.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"

#include "sdk/ChatRoom.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "sdk/Participant.h"
#include "tool/Utils.h"

using namespace Qt::StringLiterals;

namespace {
std::shared_ptr<tavrel::Core> chatCoreOf(const std::shared_ptr<tavrel::Call> &call) {
    if (call && call->getCore())
        return call->getCore();
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}

std::shared_ptr<tavrel::Address> chatCleanCopy(const std::shared_ptr<const tavrel::Address> &address) {
    if (!address)
        return nullptr;
    auto copy = address->clone();
    copy->clean();
    return copy;
}

QString chatUriText(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? Utils::coreStringToAppString(address->asStringUriOnly()) : QString();
}

void rememberCreated(const std::shared_ptr<tavrel::ChatRoom> &room) {
    if (const auto coreModel = CoreModel::getInstance(); coreModel && room)
        coreModel->lastCreatedChatRoom = room;
}

// A found room that failed to be made is deleted and counts as none, so that it is made again.
std::shared_ptr<tavrel::ChatRoom> keepUsable(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &room,
                                             const QString &prefix) {
    if (!room) {
        qInfo().noquote() << prefix + u"Did not find existing chat"_s;
        return nullptr;
    }
    qInfo().noquote() << prefix + u"Found existing chat"_s;
    if (room->getState() == tavrel::ChatRoom::State::CreationFailed) {
        qWarning().noquote() << prefix + u"Existing chat has state CreationFailed, delete and ignore it for research"_s;
        core->deleteChatRoom(room);
        return nullptr;
    }
    return room;
}
} // namespace

bool ToolModel::isEndToEndEncryptedChatAvailable() {
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto account = core ? core->getDefaultAccount() : nullptr;
    const auto params = account ? account->getParams() : nullptr;
    return core && core->vantaX3DhAvailable() && params && !params->getVantaServerUrl().empty() &&
           !params->getConferenceFactoryUri().empty();
}

std::shared_ptr<tavrel::ConferenceParams> ToolModel::getChatRoomParams(const std::shared_ptr<tavrel::Call> &call,
                                                                       const std::shared_ptr<tavrel::Address> &remoteAddress) {
    const auto core = chatCoreOf(call);
    if (!core)
        return nullptr;
    const auto log = call ? call->getCallLog() : nullptr;
    const auto local = log ? log->getLocalAddress() : nullptr;
    auto remote = remoteAddress;
    if (!remote && call && call->getRemoteAddress())
        remote = call->getRemoteAddress()->clone();
    auto account = findAccount(local);
    if (!account)
        account = core->getDefaultAccount();
    if (!account) {
        qWarning().noquote() << sLog().arg(u"failed to get account, return"_s);
        return nullptr;
    }
    auto params = core->createConferenceParams(call ? call->getConference() : nullptr);
    params->enableChat(true);
    params->enableGroup(false);
    params->setSubject(Utils::appStringToCoreString(tr("Dummy subject")));
    params->setAccount(account);
    params->enableAudio(false);
    params->enableVideo(false);
    const auto chatParams = params->getChatParams();
    if (!chatParams) {
        qWarning().noquote() << sLog().arg(u"failed to get chat params from conference params, return"_s);
        return nullptr;
    }
    chatParams->deactivateEphemeral();
    const auto accountParams = account->getParams();
    const bool mandatory = accountParams && accountParams->getInstantMessagingEncryptionMandatory();
    const auto settings = SettingsModel::getInstance();
    const std::string defaultDomain = settings ? Utils::appStringToCoreString(settings->getDefaultDomain()) : std::string();
    auto endToEnd = [&]() {
        chatParams->setBackend(tavrel::ChatParams::Backend::ServerBased);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::EndToEnd);
    };
    if (mandatory) {
        const std::string domain = remote ? remote->getDomain() : std::string();
        if (remote && domain == defaultDomain && domain == accountParams->getDomain()) {
            qInfo().noquote() << sLog().arg(u"Account is in secure mode & domain matches, requesting E2E encryption"_s);
            endToEnd();
            return params;
        }
        qInfo().noquote() << sLog().arg(u"Account is in secure mode, can't chat with SIP address of different domain"_s);
        return nullptr;
    }
    if (isEndToEndEncryptedChatAvailable()) {
        qInfo().noquote() << sLog().arg(u"Account is in interop mode but VANTA is available, requesting E2E encryption"_s);
        endToEnd();
    } else {
        qInfo().noquote() << sLog().arg(u"Account is in interop mode and VANTA is not available, disabling E2E encryption"_s);
        chatParams->setBackend(tavrel::ChatParams::Backend::Basic);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::None);
    }
    return params;
}

std::shared_ptr<tavrel::ChatRoom> ToolModel::lookupCurrentCallChat(const std::shared_ptr<CallModel> &callModel) {
    const auto call = callModel ? callModel->getCall() : nullptr;
    if (!call)
        return nullptr;
    // A conference's own chat room, none searched for when it has none.
    if (const auto conference = callModel->getConference())
        return conference->getChatRoom();
    const auto params = getChatRoomParams(call, nullptr);
    const auto core = chatCoreOf(call);
    if (!params || !core)
        return nullptr;
    const auto remote = chatCleanCopy(call->getRemoteAddress());
    const auto log = call->getCallLog();
    const auto local = chatCleanCopy(log ? log->getLocalAddress() : nullptr);
    qInfo().noquote() << sLog().arg(u"Looking for chat with local address"_s) << chatUriText(local) << "and participant" << chatUriText(remote);
    const auto room = core->searchChatRoom(params, local, nullptr, {remote});
    return keepUsable(core, room, sLog().arg(QString()));
}

std::shared_ptr<tavrel::ChatRoom> ToolModel::createCurrentCallChat(const std::shared_ptr<CallModel> &callModel) {
    const auto call = callModel ? callModel->getCall() : nullptr;
    if (!call)
        return nullptr;
    std::list<std::shared_ptr<tavrel::Address>> participants;
    if (const auto conference = callModel->getConference()) {
        for (const auto &participant : conference->getParticipantList())
            if (participant && participant->getAddress())
                participants.push_back(chatCleanCopy(participant->getAddress()));
    } else {
        participants.push_back(chatCleanCopy(call->getRemoteAddress()));
    }
    const auto params = getChatRoomParams(call, nullptr);
    if (!params) {
        qWarning().noquote() << sLog().arg(u"failed to create chatroom params for call with"_s) << chatUriText(call->getRemoteAddress());
        return nullptr;
    }
    const auto room = chatCoreOf(call)->createChatRoom(params, participants);
    rememberCreated(room);
    return room;
}

std::shared_ptr<tavrel::ChatRoom> ToolModel::lookupChatForAddress(const std::shared_ptr<tavrel::Address> &address) {
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto account = core ? core->getDefaultAccount() : nullptr;
    const auto identity = account && account->getParams() ? account->getParams()->getIdentityAddress() : nullptr;
    if (!identity || !address)
        return nullptr;
    const auto local = chatCleanCopy(identity);
    const auto params = getChatRoomParams(nullptr, address);
    if (!params)
        return nullptr;
    address->clean();
    qInfo().noquote() << u"Looking for chat with local address"_s << chatUriText(local) << "and participant" << chatUriText(address);
    const auto room = core->searchChatRoom(params, local, nullptr, {address});
    return keepUsable(core, room, QString());
}

std::shared_ptr<tavrel::ChatRoom> ToolModel::createChatForAddress(const std::shared_ptr<tavrel::Address> &address) {
    if (!address)
        return nullptr;
    const auto params = getChatRoomParams(nullptr, address);
    if (!params) {
        qWarning().noquote() << sLog().arg(u"failed to create chatroom params for address"_s) << chatUriText(address);
        return nullptr;
    }
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return nullptr;
    const auto room = core->createChatRoom(params, {address->clone()});
    rememberCreated(room);
    return room;
}

std::shared_ptr<tavrel::ChatRoom> ToolModel::createGroupChatRoom(const QString &subject,
                                                                 const std::list<std::shared_ptr<tavrel::Address>> &participants) {
    qInfo().noquote() << u"ToolModel: create group chat with subject"_s << subject;
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto account = core ? core->getDefaultAccount() : nullptr;
    if (!account)
        return nullptr;
    auto params = core->createConferenceParams(nullptr);
    params->enableChat(true);
    params->enableGroup(true);
    params->setSubject(Utils::appStringToCoreString(subject));
    params->setAccount(account);
    const auto chatParams = params->getChatParams();
    if (!chatParams) {
        qWarning().noquote() << sLog().arg(u"failed to get chat params from conference params, return"_s);
        return nullptr;
    }
    const auto accountParams = account->getParams();
    if (accountParams && accountParams->getInstantMessagingEncryptionMandatory()) {
        qInfo().noquote() << sLog().arg(u"Account is in secure mode & domain matches, requesting E2E encryption"_s);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::EndToEnd);
    } else if (isEndToEndEncryptedChatAvailable()) {
        qInfo().noquote() << sLog().arg(u"Account is in interop mode but VANTA is available, requesting E2E encryption"_s);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::EndToEnd);
    } else {
        qInfo().noquote() << sLog().arg(u"Account is in interop mode and VANTA is not available, disabling E2E encryption"_s);
        params->setSecurityLevel(tavrel::Conference::SecurityLevel::None);
    }
    chatParams->setBackend(tavrel::ChatParams::Backend::ServerBased);
    chatParams->deactivateEphemeral();
    const auto room = core->createChatRoom(params, participants);
    if (!room)
        qWarning().noquote() << u"[ToolModel] Failed to create group chat"_s;
    rememberCreated(room);
    return room;
}

MentionTargets ToolModel::getMentionTargets(const std::shared_ptr<tavrel::ChatRoom> &room) {
    MentionTargets targets;
    if (!room)
        return targets;
    for (const auto &participant : room->getParticipants()) {
        const auto address = participant ? participant->getAddress() : nullptr;
        if (!address)
            continue;
        MentionTarget target{Utils::coreStringToAppString(address->getUsername()),
                             Utils::coreStringToAppString(address->asStringUriOnly()), QString()};
        const auto contact = findFriendByAddress(address);
        if (const auto own = contact ? contact->getAddress() : nullptr)
            target.displayName = Utils::coreStringToAppString(own->getDisplayName());
        targets << target;
    }
    return targets;
}
