// Deletes the textures the software scene graph still keeps for pictures no item shows; GUI thread.
#pragma once

// The software renderer keeps one texture per picture it drew and deletes it only at the end of
// a frame's sync that follows the picture's release. Its render context neither deletes the rest
// when the last window goes nor when it is destroyed itself (Qt 6.4), so a picture still held by
// an item or by the picture cache at the end stays in memory past the application. The hardware
// renderers delete theirs with the last window and need nothing here.
class SceneGraphTextureSweep {
public:
    // Run once the windows are gone and before the GUI application is: the picture cache lets go
    // of the pictures no item holds any more, and one frame is synced on a window that is never
    // shown, which deletes their textures. Does nothing under a hardware renderer.
    static void run();
};
