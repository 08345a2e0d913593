#include "VideoSourceDescriptorModel.h"

VideoSourceDescriptorModel::VideoSourceDescriptorModel(std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor,
                                                       QObject *parent)
    : QObject(parent), m_descriptor(std::move(descriptor)) {}
