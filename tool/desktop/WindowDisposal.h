// Deletes a Qt Quick window only after the GUI thread has run what its render thread posted for
// its last frames; GUI thread.
#pragma once

class QWindow;

// A signal emitted off the GUI thread on a window with QML connections (the render thread's frame,
// synchronising and rendering signals; QML's 64-bit connection mask lets through more than the
// ones named in QML) reaches QML through a small object that Qt's QML engine posts to the GUI
// thread and that deletes itself once run. When the window is gone by then, the object is never
// freed (Qt 6.4): a leak report at exit. A window given to deleteLater() while shown can go before
// the objects of its last frames run, as can any window when a wait of Qt Test serves the
// deferred deletions ahead of the other posted events.
class WindowDisposal {
public:
    // Hides the window, so that its render thread draws it no more (the threaded render loop waits
    // for its current frame), then asks for its deletion from behind the events already posted to
    // the GUI thread, so that those of its last frames run while it exists.
    static void deleteAfterLastFrame(QWindow *window);
};
