// One screen-sharing source on the SDK side: the SDK descriptor a call model hands to its call; SDK thread.
// MINIMAL PLACEHOLDER of the media-and-devices issue: it only holds its descriptor. The
// screen-sharing picker completes it behind the same operations.
#pragma once

#include "sdk/VideoSourceDescriptor.h"

#include <QObject>
#include <memory>

class VideoSourceDescriptorModel : public QObject {
    Q_OBJECT

public:
    // descriptor may be null: no source (the camera).
    explicit VideoSourceDescriptorModel(std::shared_ptr<tavrel::VideoSourceDescriptor> descriptor,
                                        QObject *parent = nullptr);
    std::shared_ptr<tavrel::VideoSourceDescriptor> getVideoSourceDescriptor() const { return m_descriptor; }
    // Sharing a display (index from 0) or a window (its id); a descriptor is made when there
    // is none. The other choice is cleared.
    void setScreen(int index);
    void setWindow(quint64 id);
    // -1 when the source is not a display; 0 when it is not a window.
    int screenIndex() const;
    quint64 windowId() const;

private:
    std::shared_ptr<tavrel::VideoSourceDescriptor> m_descriptor;
};
