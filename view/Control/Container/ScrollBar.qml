import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The module's scroll bar: no padding of its own, a thin rounded handle that lightens while
// pressed or hovered. The owner sets the policy, the padding and whether it can be dragged.
Control.ScrollBar {
    id: root

    padding: 0
    contentItem: Rectangle {
        objectName: "scrollBarHandle"
        implicitWidth: Utils.getSizeWithScreenRatio(6)
        implicitHeight: Utils.getSizeWithScreenRatio(6)
        radius: Utils.getSizeWithScreenRatio(32)
        color: root.pressed || root.hovered ? DefaultStyle.textSecondary : DefaultStyle.borderDefault
    }
    background: Item {}
}
