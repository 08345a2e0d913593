import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the module's rounded card until the display components bring theirs (the
// detail layout then uses it instead): a control with padding, a filled and bordered background.
Control.Control {
    id: root

    property color backgroundColor: DefaultStyle.surfaceCard
    property color borderColor: DefaultStyle.borderDefault
    property real borderWidth: 1

    padding: Utils.getSizeWithScreenRatio(DefaultStyle.spaceMd)
    background: Rectangle {
        anchors.fill: parent
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
        color: root.backgroundColor
        border.color: root.borderColor
        border.width: root.borderWidth
    }
}
