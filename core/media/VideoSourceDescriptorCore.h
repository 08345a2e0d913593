// A call's screen-sharing source as the UI sees it: the chosen screen index or window id; GUI thread (made in the SDK thread).
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/VideoSourceDescriptor.h"

#include <QObject>
#include <QSharedPointer>
#include <memory>

class VideoSourceDescriptorModel;

// A QML write is a request: the shown value changes when the model's answer arrives. After any
// setter a screen index of 0 or more and a non-zero window id never stand together.
class VideoSourceDescriptorCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(int screenSharingIndex READ getScreenSharingIndex WRITE lSetScreenIndex NOTIFY screenIndexChanged)
    Q_PROPERTY(qulonglong windowId READ getWindowId WRITE lSetWindowId NOTIFY windowIdChanged)

public:
    // SDK thread. descriptor may be null (no source); moved to the application's thread.
    static QSharedPointer<VideoSourceDescriptorCore> create(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor);
    ~VideoSourceDescriptorCore() override;

    void setSelf(const QSharedPointer<VideoSourceDescriptorCore> &me);
    // Handed to the call model in the SDK thread.
    std::shared_ptr<VideoSourceDescriptorModel> getModel() const { return m_model; }

    int getScreenSharingIndex() const { return m_screenIndex; }
    qulonglong getWindowId() const { return m_windowId; }
    // GUI thread: apply what the model reports.
    void setScreenSharingDisplay(int index);
    void setWindowId(quint64 windowId);

signals:
    void lSetScreenIndex(int index);
    void lSetWindowId(qulonglong windowId);
    void screenIndexChanged();
    void windowIdChanged();

private:
    explicit VideoSourceDescriptorCore(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor);

    int m_screenIndex = -1;
    quint64 m_windowId = 0;
    std::shared_ptr<VideoSourceDescriptorModel> m_model;
    QSharedPointer<SafeConnection<VideoSourceDescriptorCore, VideoSourceDescriptorModel>> m_link;
};
