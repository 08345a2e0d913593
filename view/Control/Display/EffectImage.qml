import QtQuick
import Qt5Compat.GraphicalEffects
import Tavrel

// The module's icon: draws imageSource centred at imageWidth by imageHeight, as it is or, given
// a colour, as its shape filled with that colour (its own transparency kept), with an optional
// hard shadow beneath. No implicit size: the host sizes it.
Item {
    id: root

    property url imageSource
    property var fillMode: Image.PreserveAspectFit
    property var colorizationColor
    property real imageWidth: width
    property real imageHeight: height
    property bool useColor: colorizationColor !== undefined && colorizationColor !== null
    property bool shadowEnabled: false
    property bool isImageReady: false
    // Qt 6.4's image has no such switch; the image provider answers at once, so a new source
    // shows without an empty frame all the same.
    property bool retainWhileLoading: true
    readonly property alias status: image.status
    // The software scene graph draws no shader effect: there the application's own icons come
    // tinted from their image provider instead, and any other picture shows as it is.
    readonly property bool effectsDrawn: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool tintedByProvider: useColor && !effectsDrawn && String(imageSource).startsWith("image://internal/")

    Image {
        id: image
        objectName: "image"
        anchors.centerIn: parent
        width: root.imageWidth
        height: root.imageHeight
        source: root.imageSource
        fillMode: root.fillMode
        // The provider renders at the drawn size in whole pixels, so SVG icons stay sharp.
        sourceSize.width: Math.floor(width)
        sourceSize.height: Math.floor(height)
        smooth: true
        visible: !root.useColor || (!root.effectsDrawn && !root.tintedByProvider)
        onStatusChanged: root.isImageReady = status === Image.Ready
    }
    Image {
        id: tinted
        objectName: "tinted"
        anchors.fill: image
        // "#" would start the URL's fragment.
        source: root.tintedByProvider ? String(root.imageSource) + (String(root.imageSource).includes("?") ? "&" : "?")
                                        + "color=" + String(effect2.color).replace("#", "%23") : ""
        fillMode: root.fillMode
        sourceSize: image.sourceSize
        smooth: true
        visible: root.tintedByProvider
    }
    // Colourisation at full strength: every pixel takes the colour, its alpha kept. Without a
    // usable colour the shape is painted black.
    ColorOverlay {
        id: effect2
        objectName: "effect2"
        property bool effectEnabled: root.useColor
        anchors.fill: image
        source: image
        color: effectEnabled && root.colorizationColor ? root.colorizationColor : "black"
        visible: root.useColor && root.effectsDrawn
    }
    DropShadow {
        id: shadow
        objectName: "shadow"
        anchors.fill: image
        source: image
        z: -1
        color: DefaultStyle.grey_1000
        radius: 0
        horizontalOffset: 0
        verticalOffset: 0
        opacity: root.shadowEnabled ? 0.7 : 0.0
        visible: root.shadowEnabled
    }
}
