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

// True when the item is where it was across a frame drawn meanwhile and no stack view holding it
// is between pages: a control that a layout, a scroll or a transition still moves is aimed at
// only once it stands, or a click lands on whatever stood there (a sliding stack view takes no
// press at all).
bool standsStill(const QQuickItem *item, int timeoutMs = 2000);

// Lets Qt Quick's pixmap cache drop the pictures no item shows any more, then waits for a frame
// of the window, in which the scene graph frees the textures it made for them; false after the
// time-out. For a test about to close its last window: the software scene graph (the offscreen
// platform without OpenGL) frees a texture only when its picture leaves the cache while the
// graph still runs, and the cache keeps a picture for a while after its last item went (up to
// the program's exit), so every picture still cached when the last window closed left its
// texture and pixels allocated, a leak report at the end that no code of ours made.
bool dropCachedPictures(QQuickWindow *window, int timeoutMs = 5000);

} // namespace SceneFrames
