// The QML handle of a conference participant's device: holds its core, owned by the QML engine; GUI thread.
#pragma once

#include "core/conference/ParticipantDeviceCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class ParticipantDeviceGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(ParticipantDeviceCore *core READ getCore CONSTANT)

public:
    // Moved to the GUI thread when made in the SDK thread.
    explicit ParticipantDeviceGui(QSharedPointer<ParticipantDeviceCore> core);
    ~ParticipantDeviceGui() override;
    ParticipantDeviceCore *getCore() const { return m_core.data(); }
    QSharedPointer<ParticipantDeviceCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<ParticipantDeviceCore> m_core;
};
