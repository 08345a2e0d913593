// One device of a conference participant on the SDK side; SDK thread.
// MINIMAL PLACEHOLDER of the conferences issue: it only holds the SDK device (may be null) and
// hands the video item's renderer to it. The conferences issue completes it.
#pragma once

#include "sdk/ParticipantDevice.h"

#include <QObject>
#include <memory>

class ParticipantDeviceModel : public QObject {
    Q_OBJECT

public:
    explicit ParticipantDeviceModel(std::shared_ptr<tavrel::ParticipantDevice> device, QObject *parent = nullptr);
    std::shared_ptr<tavrel::ParticipantDevice> getDevice() const { return m_device; }

private:
    std::shared_ptr<tavrel::ParticipantDevice> m_device;
};
