// The scene graph node that shows a video item's frames as pictures, where the scene graph does
// not draw with OpenGL (the software one); GUI thread, or the render thread while it waits.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSGNode>
#include <memory>

class QQuickWindow;
class QSGImageNode;
class QSGRectangleNode;
class QSGTexture;

// A black backdrop under the picture (a recording's bands left and right or above and below),
// and the picture itself, one texture at a time: each frame's texture replaces and frees the last.
class VideoFrameNode : public QSGNode {
public:
    explicit VideoFrameNode(QQuickWindow *window);
    ~VideoFrameNode() override;

    // Shows the frame over target (item coordinates), with black over the rest of area when
    // backdrop is set; a null frame shows nothing.
    void show(const QImage &frame, const QRectF &target, const QRectF &area, bool backdrop);

private:
    QQuickWindow *m_window;
    QSGRectangleNode *m_backdrop = nullptr; // children of this node, deleted with it
    QSGImageNode *m_picture = nullptr;
    std::unique_ptr<QSGTexture> m_texture;
};
