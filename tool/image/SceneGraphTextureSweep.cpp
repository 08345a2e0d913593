#include "SceneGraphTextureSweep.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

void SceneGraphTextureSweep::run() {
    // The renderer actually in use: QQuickWindow::graphicsApi() names the requested one, which the
    // platform may have replaced with the software renderer (no OpenGL, as on "offscreen").
    QQuickWindow sweeper;
    const QSGRendererInterface *renderer = sweeper.rendererInterface();
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    // One pixel: the frame is drawn into a backing store of the window's size.
    sweeper.resize(1, 1);
    // Empties the picture cache of the pictures nothing holds; the textures drawn from them are
    // queued for deletion in the render context every window shares.
    sweeper.releaseResources();
    // The software renderer grabs without showing the window; the grab's sync deletes the queue.
    sweeper.grabWindow();
}
