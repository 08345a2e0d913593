#include "ParticipantCore.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(ParticipantCore)

QSharedPointer<ParticipantCore> ParticipantCore::create(const std::shared_ptr<tavrel::Participant> &participant) {
    if (!participant)
        return nullptr;
    QSharedPointer<ParticipantCore> core(new ParticipantCore(participant->isAdmin()), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ParticipantCore::ParticipantCore(bool admin) : m_admin(admin) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}
