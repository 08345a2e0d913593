#include "ParticipantCore.h"

#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantCore)

QSharedPointer<ParticipantCore> ParticipantCore::create(const std::shared_ptr<tavrel::Participant> &participant,
                                                        bool isLocal) {
    if (!participant)
        return nullptr;
    Thread::mustBeInTavrelThread(u"ParticipantCore::create"_s);
    QString sipAddress, username, displayName;
    bool isMe = isLocal;
    if (const auto address = participant->getAddress()) {
        sipAddress = Utils::coreStringToAppString(address->asStringUriOnly());
        username = Utils::coreStringToAppString(address->getUsername());
        displayName = ToolModel::getDisplayName(address);
        isMe = isLocal || ToolModel::isMe(address);
    }
    return create(sipAddress, displayName, username, isMe, participant->isAdmin());
}

QSharedPointer<ParticipantCore> ParticipantCore::create(const QString &sipAddress, const QString &displayName,
                                                        const QString &username, bool isMe, bool isAdmin) {
    QSharedPointer<ParticipantCore> core(new ParticipantCore(isAdmin), &QObject::deleteLater);
    core->m_sipAddress = sipAddress;
    core->m_displayName = displayName;
    core->m_username = username;
    core->m_isMe = isMe;
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

ParticipantCore::ParticipantCore(bool admin) : m_admin(admin) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}
