// The empty renderer the video item hands Qt while the SDK has none; render thread.
#pragma once

#include <QOpenGLFramebufferObject>
#include <QQuickFramebufferObject>

class CameraDummy : public QQuickFramebufferObject::Renderer {
public:
    void render() override {}
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *) override {}
};
