// The QML handle of a screen-sharing source; GUI thread.
// MINIMAL PLACEHOLDER of the media-and-devices issue: it only holds its core.
#pragma once

#include "core/media/VideoSourceDescriptorCore.h"

#include <QObject>
#include <QSharedPointer>

class VideoSourceDescriptorGui : public QObject {
    Q_OBJECT
    Q_PROPERTY(VideoSourceDescriptorCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine once handed to it; core may be null.
    explicit VideoSourceDescriptorGui(QSharedPointer<VideoSourceDescriptorCore> core);
    VideoSourceDescriptorCore *getCore() const { return m_core.data(); }
    QSharedPointer<VideoSourceDescriptorCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<VideoSourceDescriptorCore> m_core;
};
