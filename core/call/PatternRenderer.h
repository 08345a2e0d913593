// The renderer of a video item whose source is a generated test pattern; render thread.
#pragma once

#include "sdk/engine/VideoPattern.h"

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QQuickFramebufferObject>
#include <memory>

// Draws the next frame of the pattern at each render. The frame is made at a fixed small
// size and scaled by the painter, so a large tile costs no more to fill than a small one.
class PatternRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit PatternRenderer(std::shared_ptr<tavrel::VideoPattern> pattern) : m_pattern(std::move(pattern)) {}

    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *) override {}

    // The frame as shown, upright, at the pattern's own size (a fed source's: its picture's): for
    // tests and the log.
    static QImage frameImage(tavrel::VideoPattern &pattern, uint64_t frame);
    // Where the frame goes in an area of that size: a recording's picture keeps its proportions,
    // centred (the rest is black); a generated pattern fills the area.
    static QRectF shownRect(const tavrel::VideoPattern &pattern, const QSizeF &frame, const QSizeF &area);
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 180;

private:
    std::shared_ptr<tavrel::VideoPattern> m_pattern;
};
