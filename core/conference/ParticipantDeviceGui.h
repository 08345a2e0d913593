// The QML handle of a conference participant's device; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: it only holds its core.
#pragma once

#include "core/conference/ParticipantDeviceCore.h"

#include <QObject>
#include <QSharedPointer>

class ParticipantDeviceGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(ParticipantDeviceCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine once handed to it.
    explicit ParticipantDeviceGui(QSharedPointer<ParticipantDeviceCore> core);
    ParticipantDeviceCore *getCore() const { return m_core.data(); }

private:
    QSharedPointer<ParticipantDeviceCore> m_core;
};
