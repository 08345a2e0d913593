/*
 * Wraps one SDK screen-sharing descriptor and translates between its opaque handle and a screen
 * index or window id. The getters read the descriptor and accept its absence, while the setters
 * create it on first need, write type and handle together, then emit videoDescriptorChanged. The
 * screen index is also kept in the model, because the descriptor holds just a handle.
 */
#include "VideoSourceDescriptorModel.h"

#include "tool/thread/Thread.h"

#include "sdk/Factory.h"

#include <cstdint>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(VideoSourceDescriptorModel)

VideoSourceDescriptorModel::VideoSourceDescriptorModel() = default;

VideoSourceDescriptorModel::VideoSourceDescriptorModel(std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor,
                                                       QObject *parent)
    : QObject(parent), m_descriptor(std::move(descriptor)) {
    // A fresh descriptor says Display too but names no screen: only a set one is read back.
    if (isScreenSharing() && m_descriptor->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Display)
        m_screenIndex = displayIndexOf(m_descriptor->getScreenSharingHandle());
}

// Inverse of the cast in setScreenSharingDisplay: index 2 is stored as handle 0x2 and read back as
// 2. An index of -1 is widened to all one bits, and its low 32 bits give -1 again.
int VideoSourceDescriptorModel::displayIndexOf(void *handle) {
    // The desktop tools answer a display handle unchanged as an integer; the index is its low part.
    return int(uint32_t(reinterpret_cast<uintptr_t>(handle)));
}

void *VideoSourceDescriptorModel::getScreenSharing() const {
    return m_descriptor ? m_descriptor->getScreenSharingHandle() : nullptr;
}

quint64 VideoSourceDescriptorModel::getWindowId() const {
    return quint64(reinterpret_cast<uintptr_t>(getScreenSharing()));
}

bool VideoSourceDescriptorModel::isScreenSharing() const {
    return m_descriptor && m_descriptor->getType() == tavrel::VideoSourceDescriptor::Type::ScreenSharing;
}

// Answers Display without a descriptor too, so isScreenSharing must be asked first to know whether
// anything is shared.
TavrelEnums::VideoSourceScreenSharingType VideoSourceDescriptorModel::getVideoSourceType() const {
    return TavrelEnums::fromTavrel(m_descriptor ? m_descriptor->getScreenSharingType()
                                                : tavrel::VideoSourceScreenSharingType::Display);
}

// The stored index survives a switch to a window, so the type decides whether it counts: after
// screen 1 and then a window, this gives -1 although m_screenIndex is still 1.
int VideoSourceDescriptorModel::getScreenSharingIndex() const {
    return m_descriptor && m_descriptor->getScreenSharingType() == tavrel::VideoSourceScreenSharingType::Display
               ? m_screenIndex
               : -1;
}

void VideoSourceDescriptorModel::ensureDescriptor() {
    if (!m_descriptor)
        m_descriptor = tavrel::Factory::get()->createVideoSourceDescriptor();
}

// Emits on each call, even when the index is unchanged, unlike the window setter.
void VideoSourceDescriptorModel::setScreenSharingDisplay(int index) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    ensureDescriptor();
    m_screenIndex = index;
    m_descriptor->setScreenSharing(tavrel::VideoSourceScreenSharingType::Display,
                                   reinterpret_cast<void *>(intptr_t(index)));
    emit videoDescriptorChanged();
}

void VideoSourceDescriptorModel::setScreenSharingWindow(void *handle) {
    Thread::mustBeInTavrelThread(log().arg(QString::fromUtf8(Q_FUNC_INFO)));
    // A descriptor created here has no window yet, so the comparison is skipped and the handle is
    // always written. For an existing one both type and handle must match: a display with index 2
    // has the same handle value as window 2.
    if (!m_descriptor)
        ensureDescriptor();
    else if (getVideoSourceType() == TavrelEnums::VideoSourceScreenSharingType::VideoSourceScreenSharingTypeWindow &&
             getScreenSharing() == handle)
        return;
    m_descriptor->setScreenSharing(tavrel::VideoSourceScreenSharingType::Window, handle);
    emit videoDescriptorChanged();
}

// Without a descriptor the current id reads as 0, so passing 0 then creates nothing and emits
// nothing.
void VideoSourceDescriptorModel::setWindowId(unsigned long long windowId) {
    if (windowId != getWindowId())
        setScreenSharingWindow(reinterpret_cast<void *>(uintptr_t(windowId)));
}
