import QtQuick
import Qt5Compat.GraphicalEffects

// Placeholder of the module's recolourable image: draws imageSource centred at imageWidth by
// imageHeight, in colorizationColor while one is set, with an optional shadow.
Item {
    id: root

    property url imageSource
    property int fillMode: Image.PreserveAspectFit
    property var colorizationColor
    property bool useColor: colorizationColor !== undefined && colorizationColor !== null
    property real imageWidth: width
    property real imageHeight: height
    property bool shadowEnabled: false
    property bool retainWhileLoading: true
    readonly property bool isImageReady: image.status === Image.Ready
    readonly property int status: image.status

    Image {
        id: image
        anchors.centerIn: parent
        width: root.imageWidth
        height: root.imageHeight
        source: root.imageSource
        fillMode: root.fillMode
        sourceSize.width: Math.max(1, Math.round(root.imageWidth))
        sourceSize.height: Math.max(1, Math.round(root.imageHeight))
        smooth: true
        visible: !root.useColor
    }
    ColorOverlay {
        id: overlay
        anchors.fill: image
        source: image
        color: root.useColor ? root.colorizationColor : "transparent"
        visible: root.useColor
    }
    DropShadow {
        anchors.fill: image
        source: root.useColor ? overlay : image
        color: "#000000"
        opacity: 0.7
        radius: 0
        visible: root.shadowEnabled
        z: -1
    }
}
