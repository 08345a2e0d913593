// The QML handle of a call's screen-sharing source; GUI thread.
#pragma once

#include "core/media/VideoSourceDescriptorCore.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QSharedPointer>

class VideoSourceDescriptorGui : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(VideoSourceDescriptorCore *core READ getCore CONSTANT)

public:
    // Owned by the QML engine once handed to it; core may be null.
    explicit VideoSourceDescriptorGui(QSharedPointer<VideoSourceDescriptorCore> core);
    VideoSourceDescriptorCore *getCore() const { return m_core.data(); }
    QSharedPointer<VideoSourceDescriptorCore> getSharedCore() const { return m_core; }

private:
    QSharedPointer<VideoSourceDescriptorCore> m_core;
};
