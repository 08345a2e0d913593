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
    // The chosen screen (-1: none) or window (0: none); a write is a request that the SDK
    // side answers with both values, the other one cleared.
    Q_PROPERTY(int screenSharingIndex READ getScreenSharingIndex WRITE lSetScreenIndex NOTIFY screenIndexChanged)
    Q_PROPERTY(quint64 windowId READ getWindowId WRITE lSetWindowId NOTIFY windowIdChanged)

public:
    // SDK thread. descriptor may be null (no source); moved to the application's thread.
    static QSharedPointer<VideoSourceDescriptorCore> create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor);
    ~VideoSourceDescriptorCore() override;

    int getScreenSharingIndex() const { return m_screenIndex; }
    quint64 getWindowId() const { return m_windowId; }
    void lSetScreenIndex(int index);
    void lSetWindowId(quint64 id);

    // Used in the SDK thread only.
    std::shared_ptr<VideoSourceDescriptorModel> getModel() const { return m_model; }

private:
    VideoSourceDescriptorCore() = default;

    // Takes both values as the SDK side now holds them.
    void setChoice(int screenIndex, quint64 windowId);

    std::shared_ptr<VideoSourceDescriptorModel> m_model;
    int m_screenIndex = -1;
    quint64 m_windowId = 0;

signals:
    void screenIndexChanged();
    void windowIdChanged();
};
