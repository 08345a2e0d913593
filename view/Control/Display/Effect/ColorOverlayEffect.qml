import QtQuick
import Qt5Compat.GraphicalEffects

// The colour overlay a ColorOverlayLoader shows, in its loader's colour.
ColorOverlay {
    readonly property var host: parent

    // The loader's place from the start: sized only after it was made, the effect keeps the
    // geometry of its first frame.
    anchors.fill: parent

    source: host ? host.overlaySource : null
    color: host ? host.overlayColor : "black"
}
