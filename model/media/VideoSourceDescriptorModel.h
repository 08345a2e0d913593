// One screen-sharing source on the SDK side: the SDK descriptor a call hands to its SDK call, and its changes; SDK thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/VideoSourceDescriptor.h"

#include <QObject>
#include <memory>

// Owned by its core through a shared pointer whose deleter is deleteLater. A screen travels as
// the handle holding its index (screen 0 is the null handle), a window as its X11 id.
class VideoSourceDescriptorModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    VideoSourceDescriptorModel();
    // descriptor may be null: no source (the camera).
    explicit VideoSourceDescriptorModel(std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor,
                                        QObject *parent = nullptr);

    std::shared_ptr<tavrel::VideoSourceDescriptor> getVideoSourceDescriptor() const { return m_descriptor; }
    void *getScreenSharing() const;
    quint64 getWindowId() const;
    bool isScreenSharing() const;
    TavrelEnums::VideoSourceScreenSharingType getVideoSourceType() const;
    // The last screen index set while the descriptor shares a display; -1 otherwise.
    int getScreenSharingIndex() const;
    void setScreenSharingDisplay(int index);
    void setScreenSharingWindow(void *handle);
    void setWindowId(unsigned long long windowId);

    // A display handle read back as a screen index: the low 32 bits of the handle itself.
    static int displayIndexOf(void *handle);

signals:
    void videoDescriptorChanged();

private:
    void ensureDescriptor();

    std::shared_ptr<tavrel::VideoSourceDescriptor> m_descriptor;
    int m_screenIndex = -1;
};
