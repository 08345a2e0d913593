// Waits on what a window's scene graph draws, for the screen tests; GUI thread.
#pragma once

class QQuickItem;
class QQuickWindow;

namespace SceneFrames {

// Asks the window for a frame and waits until one synchronised after this call is drawn, so
// that it shows what the test changed before it; false after the time-out (which only bounds a
// failure). The frames are heard through a queued connection: a spy connected directly, as
// QSignalSpy and TestCase's waitForRendering are, is written in the render thread while the
// test reads and frees it (a double free AddressSanitizer caught).
bool waitForNextFrame(QQuickWindow *window, int timeoutMs = 5000);

// True when the item is where it was across a frame drawn meanwhile: a control that a layout,
// a scroll or a transition still moves is aimed at only once it stands, or a click lands on
// whatever stood there.
bool standsStill(const QQuickItem *item, int timeoutMs = 2000);

} // namespace SceneFrames
