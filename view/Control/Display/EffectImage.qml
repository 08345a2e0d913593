import QtQuick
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
    // The application's own icons come tinted from their image provider: a plain picture, drawn
    // in one batch with the others. A shader effect per icon is a pass of its own in every frame,
    // and on a software rasteriser each made it stop and wait for its workers, dozens of times in
    // a frame that only blinked the text cursor. Other pictures are tinted by the shader effect,
    // which the software scene graph does not draw: there they show as they are.
    readonly property bool effectsDrawn: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool tintedByProvider: useColor && String(imageSource).startsWith("image://internal/")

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
    // usable colour the shape is painted black. The overlay is a shader effect with its own
    // source proxy: made only for a picture it draws, not for the provider's icons, which come
    // tinted and are most of the icons on screen.
    Item {
        id: effect2
        objectName: "effect2"
        property bool effectEnabled: root.useColor
        property color color: effectEnabled && root.colorizationColor ? root.colorizationColor : "black"
        anchors.fill: image
        visible: root.useColor && root.effectsDrawn && !root.tintedByProvider

        ColorOverlayLoader {
            anchors.fill: parent
            active: effect2.visible
            overlaySource: image
            overlayColor: effect2.color
        }
    }
    // Made only while shown: each blur bakes its shaders when it is created.
    ShadowLoader {
        objectName: "shadow"
        anchors.fill: image
        z: -1
        active: root.shadowEnabled
        visible: root.shadowEnabled
        opacity: root.shadowEnabled ? 0.7 : 0.0
        shadowSource: image
        shadowColor: DefaultStyle.grey_1000
        shadowRadius: 0
        shadowHorizontalOffset: 0
        shadowVerticalOffset: 0
    }
}
