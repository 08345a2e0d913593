#include "VideoSourceDescriptorModel.h"

VideoSourceDescriptorModel::VideoSourceDescriptorModel(std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor,
                                                       QObject *parent)
    : QObject(parent), m_descriptor(std::move(descriptor)) {}

void VideoSourceDescriptorModel::setScreen(int index) {
    if (!m_descriptor)
        m_descriptor = tavrel::VideoSourceDescriptor::create();
    m_descriptor->setScreenSharing(tavrel::VideoSourceScreenSharingType::Display, index);
}

void VideoSourceDescriptorModel::setWindow(quint64 id) {
    if (!m_descriptor)
        m_descriptor = tavrel::VideoSourceDescriptor::create();
    // A window already chosen is not set again.
    if (m_descriptor->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Window &&
        quint64(m_descriptor->getScreenSharing()) == id)
        return;
    m_descriptor->setScreenSharing(tavrel::VideoSourceScreenSharingType::Window, int(id));
}

int VideoSourceDescriptorModel::screenIndex() const {
    return m_descriptor && m_descriptor->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Display
               ? m_descriptor->getScreenSharing()
               : -1;
}

quint64 VideoSourceDescriptorModel::windowId() const {
    return m_descriptor && m_descriptor->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Window &&
                   m_descriptor->getScreenSharing() > 0
               ? quint64(m_descriptor->getScreenSharing())
               : 0;
}
