#include "PatternRenderer.h"

#include <QOpenGLPaintDevice>
#include <QPainter>

QImage PatternRenderer::frameImage(tavrel::VideoPattern &pattern, uint64_t frame) {
    if (pattern.isFed()) {
        // A decoded picture at its own size; black until the source has one.
        const auto picture = pattern.shownPicture();
        if (!picture || picture->width < 1 || picture->height < 1 ||
            picture->rgba.size() < size_t(picture->width) * size_t(picture->height) * 4) {
            QImage black(kFrameWidth, kFrameHeight, QImage::Format_RGBA8888);
            black.fill(Qt::black);
            return black;
        }
        const QImage image(picture->rgba.data(), picture->width, picture->height, picture->width * 4,
                           QImage::Format_RGBA8888);
        return image.copy(); // detached from the picture, which the source may drop after this scope
    }
    const std::vector<uint8_t> pixels = pattern.render(frame, kFrameWidth, kFrameHeight);
    QImage image(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4, QImage::Format_RGBA8888);
    return image.copy(); // detached from the buffer, which goes at the end of this scope
}

QRectF PatternRenderer::shownRect(const tavrel::VideoPattern &pattern, const QSizeF &frame, const QSizeF &area) {
    if (!pattern.isFed() || frame.isEmpty())
        return QRectF(QPointF(0, 0), area);
    const QSizeF fitted = frame.scaled(area, Qt::KeepAspectRatio);
    return QRectF(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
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
    if (m_pattern->isFed())
        painter.fillRect(QRect(QPoint(0, 0), fbo->size()), Qt::black);
    painter.drawImage(shownRect(*m_pattern, frame.size(), fbo->size()).toRect(), frame);
    painter.end(); // the next frame comes with the item's own repaint timer
}
