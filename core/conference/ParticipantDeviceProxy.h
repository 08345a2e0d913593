// The devices of a call's conference, as the conference lists them, for the device list; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: the conference object's device handles,
// followed as the conference reports them. The conferences issue completes it.
#pragma once

#include "core/call/CallGui.h"
#include "core/conference/ParticipantRows.h"

#include <QPointer>

class ConferenceCore;

class ParticipantDeviceProxy : public ParticipantRows {
    Q_OBJECT
    Q_PROPERTY(CallGui *currentCall READ currentCall WRITE setCurrentCall NOTIFY currentCallChanged)

public:
    explicit ParticipantDeviceProxy(QObject *parent = nullptr);

    CallGui *currentCall() const { return m_call; }
    void setCurrentCall(CallGui *call);

signals:
    void currentCallChanged();

private:
    void followConference();
    void rebuild();

    QPointer<CallGui> m_call;
    QPointer<CallCore> m_callCore;
    QPointer<ConferenceCore> m_conference;
    QMetaObject::Connection m_callConnection;
    QMetaObject::Connection m_conferenceConnection;
};
