#include "VideoFrameNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

VideoFrameNode::VideoFrameNode(QQuickWindow *window) : m_window(window) {
    m_backdrop = window->createRectangleNode();
    m_backdrop->setColor(Qt::black);
    m_backdrop->setFlag(QSGNode::OwnedByParent);
    appendChildNode(m_backdrop);
}

VideoFrameNode::~VideoFrameNode() {
    // The children go first (QSGNode's destructor would delete them after the texture).
    removeAllChildNodes();
    delete m_picture;
    delete m_backdrop;
}

void VideoFrameNode::show(const QImage &frame, const QRectF &target, const QRectF &area, bool backdrop) {
    m_backdrop->setRect(backdrop ? area : QRectF());
    if (frame.isNull() || target.isEmpty()) {
        if (m_picture)
            m_picture->setRect(QRectF());
        return;
    }
    std::unique_ptr<QSGTexture> texture(m_window->createTextureFromImage(frame));
    if (!texture)
        return;
    if (!m_picture) {
        // Made with the first picture: an image node is never drawn without a texture.
        m_picture = m_window->createImageNode();
        m_picture->setFiltering(QSGTexture::Linear);
        // The texture is ours: it goes when the next frame's replaced it.
        m_picture->setOwnsTexture(false);
        m_picture->setFlag(QSGNode::OwnedByParent);
        appendChildNode(m_picture);
    }
    m_picture->setTexture(texture.get());
    m_picture->setRect(target);
    m_picture->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    m_texture = std::move(texture); // the previous frame's texture goes here
}
