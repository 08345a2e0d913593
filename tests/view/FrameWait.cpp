/*
 * Forwards a frame wait to SceneFrames; a null item gives false at once.
 */
#include "FrameWait.h"

#include "tests/support/SceneFrames.h"

#include <QQuickItem>

bool FrameWait::waitForRendering(QQuickItem *item, int timeoutMs) {
    return item && SceneFrames::waitForNextFrame(item->window(), timeoutMs);
}
