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

void ParticipantDeviceCore::setIdentity(const QString &displayName, const QString &address, bool isMe) {
    m_displayName = displayName;
    m_address = address;
    m_isMe = isMe;
}

#define PARTICIPANT_DEVICE_SETTER(name, member, signal)                                                                \
    void ParticipantDeviceCore::name(decltype(member) value) {                                                         \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal();                                                                                                 \
    }
PARTICIPANT_DEVICE_SETTER(setSpeaking, m_speaking, isSpeakingChanged)
PARTICIPANT_DEVICE_SETTER(setPaused, m_paused, isPausedChanged)
PARTICIPANT_DEVICE_SETTER(setMuted, m_muted, isMutedChanged)
PARTICIPANT_DEVICE_SETTER(setVideoEnabled, m_video, videoEnabledChanged)
PARTICIPANT_DEVICE_SETTER(setState, m_state, stateChanged)
PARTICIPANT_DEVICE_SETTER(setSecurityLevel, m_securityLevel, securityLevelChanged)
#undef PARTICIPANT_DEVICE_SETTER
