import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The bordered card with rounded corners and inner padding around a block of content. The
// border stays one pixel at every screen ratio.
Control.Control {
    id: root

    property color backgroundColor: DefaultStyle.surfaceCard ?? DefaultStyle.grey_100
    property color borderColor: DefaultStyle.borderDefault ?? DefaultStyle.hairline
    property real borderWidth: 1

    padding: Utils.getSizeWithScreenRatio(DefaultStyle.spaceMd ?? 16)
    background: Rectangle {
        objectName: "paneBackground"
        anchors.fill: parent
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius ?? 8)
        color: root.backgroundColor
        border.color: root.borderColor
        border.width: root.borderWidth
    }
}
