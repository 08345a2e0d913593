#include "ParticipantDeviceCore.h"

#include "model/conference/ParticipantDeviceModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceCore)

QSharedPointer<ParticipantDeviceCore>
ParticipantDeviceCore::create(const std::shared_ptr<tavrel::ParticipantDevice> &device, bool isLocal) {
    Thread::mustBeInTavrelThread(u"ParticipantDeviceCore::create"_s);
    QSharedPointer<ParticipantDeviceCore> core(new ParticipantDeviceCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    core->m_isLocal = isLocal;
    core->m_model = Utils::makeQObject_ptr<ParticipantDeviceModel>(device);
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ParticipantDeviceCore::~ParticipantDeviceCore() = default;
