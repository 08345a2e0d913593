import QtQuick
import Tavrel

// A rectangle whose border is drawn as a gradient: the strip of the outer rectangle that the
// inner one, borderWidth smaller on every side, leaves visible.
Item {
    id: root

    property real borderWidth: 1
    property alias borderGradient: border.gradient
    property alias gradient: fill.gradient
    property alias color: fill.color
    property real radius: 0

    Rectangle {
        id: border
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: DefaultStyle.grey_0 }
            GradientStop { position: 1.0; color: DefaultStyle.grey_100 }
        }
        Rectangle {
            id: fill
            objectName: "fill"
            anchors.fill: parent
            anchors.margins: root.borderWidth
            radius: root.radius
        }
    }
}
