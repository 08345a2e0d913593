#include "ParticipantDeviceProxy.h"

#include "core/call/CallCore.h"
#include "core/conference/ConferenceCore.h"

ParticipantDeviceProxy::ParticipantDeviceProxy(QObject *parent) : ParticipantRows(parent) {
}

void ParticipantDeviceProxy::setCurrentCall(CallGui *call) {
    if (m_call == call)
        return;
    m_call = call;
    disconnect(m_callConnection);
    m_callCore = call ? call->getCore() : nullptr;
    if (m_callCore)
        m_callConnection =
            connect(m_callCore, &CallCore::conferenceChanged, this, &ParticipantDeviceProxy::followConference);
    followConference();
    emit currentCallChanged();
}

void ParticipantDeviceProxy::followConference() {
    disconnect(m_conferenceConnection);
    m_conference = m_callCore ? m_callCore->getConferenceCore().data() : nullptr;
    if (m_conference)
        m_conferenceConnection = connect(m_conference, &ConferenceCore::participantDevicesChanged, this,
                                         &ParticipantDeviceProxy::rebuild);
    rebuild();
}

void ParticipantDeviceProxy::rebuild() {
    QList<QObject *> rows;
    if (m_conference)
        for (const QVariant &device : m_conference->getParticipantDevices())
            if (QObject *object = device.value<QObject *>())
                rows << object;
    setRows(rows, false);
}
