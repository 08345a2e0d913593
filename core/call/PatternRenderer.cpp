#include "PatternRenderer.h"

#include <QOpenGLPaintDevice>
#include <QPainter>

QImage PatternRenderer::frameImage(tavrel::VideoPattern &pattern, uint64_t frame) {
    const std::vector<uint8_t> pixels = pattern.render(frame, kFrameWidth, kFrameHeight);
    QImage image(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4, QImage::Format_RGBA8888);
    return image.copy(); // detached from the buffer, which goes at the end of this scope
}

QOpenGLFramebufferObject *PatternRenderer::createFramebufferObject(const QSize &size) {
    return new QOpenGLFramebufferObject(size);
}

void PatternRenderer::render() {
    QOpenGLFramebufferObject *fbo = framebufferObject();
    if (!fbo || !m_pattern)
        return;
    const QImage frame = frameImage(*m_pattern, m_pattern->nextFrame());
    QOpenGLPaintDevice device(fbo->size());
    QPainter painter(&device);
    // The painter draws into the framebuffer top-down; the item's vertical mirroring, made for
    // the SDK's bottom-up renderers, then shows it upright.
    painter.drawImage(QRect(QPoint(0, 0), fbo->size()), frame);
    painter.end(); // the next frame comes with the item's own repaint timer
}
