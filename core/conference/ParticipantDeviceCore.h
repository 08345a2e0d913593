// One device of a conference participant as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the conferences issue: whether the device is the local user's own, and
// its SDK-side model. The conferences issue completes it behind the same operations.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/ParticipantDevice.h"

#include <QObject>
#include <QSharedPointer>
#include <memory>

class ParticipantDeviceModel;

class ParticipantDeviceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // SDK thread; device may be null. Moved to the application's thread.
    static QSharedPointer<ParticipantDeviceCore> create(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                                        bool isLocal);
    ~ParticipantDeviceCore() override;

    bool isLocal() const { return m_isLocal; }
    // Used in the SDK thread only; never null, its device may be.
    std::shared_ptr<ParticipantDeviceModel> getModel() const { return m_model; }

private:
    ParticipantDeviceCore() = default;

    bool m_isLocal = false;
    std::shared_ptr<ParticipantDeviceModel> m_model;
};
