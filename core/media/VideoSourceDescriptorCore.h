// A call's screen-sharing source as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the media-and-devices issue: it holds the SDK-side model of the source
// and shows nothing of it yet. The screen-sharing picker completes it behind the same operations.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/VideoSourceDescriptor.h"

#include <QObject>
#include <QSharedPointer>
#include <memory>

class VideoSourceDescriptorModel;

class VideoSourceDescriptorCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // SDK thread. descriptor may be null (no source); moved to the application's thread.
    static QSharedPointer<VideoSourceDescriptorCore> create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor);
    ~VideoSourceDescriptorCore() override;

    // Used in the SDK thread only.
    std::shared_ptr<VideoSourceDescriptorModel> getModel() const { return m_model; }

private:
    VideoSourceDescriptorCore() = default;

    std::shared_ptr<VideoSourceDescriptorModel> m_model;
};
