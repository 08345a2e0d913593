import QtQuick
import Qt5Compat.GraphicalEffects

// The drop shadow a ShadowLoader shows, drawn as its loader's settings say.
DropShadow {
    readonly property var host: parent

    // The loader's place from the start: sized only after it was made, the effect keeps the
    // geometry of its first frame.
    anchors.fill: parent

    source: host ? host.shadowSource : null
    color: host ? host.shadowColor : "black"
    radius: host ? host.shadowRadius : 0
    samples: host ? host.shadowSamples : 9
    horizontalOffset: host ? host.shadowHorizontalOffset : 0
    verticalOffset: host ? host.shadowVerticalOffset : 0
}
