#include "ParticipantDeviceModel.h"

ParticipantDeviceModel::ParticipantDeviceModel(std::shared_ptr<tavrel::ParticipantDevice> device, QObject *parent)
    : QObject(parent), m_device(std::move(device)) {}
