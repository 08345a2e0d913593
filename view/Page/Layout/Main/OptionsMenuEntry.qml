import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// One row of the options menu: a 32 × 32 icon and its text across the menu's width; Up and Down
// move to the neighbouring shown rows.
IconLabelButton {
    id: root

    required property var menu

    icon.width: Utils.getSizeWithScreenRatio(32)
    icon.height: Utils.getSizeWithScreenRatio(32)
    Layout.fillWidth: true
    Accessible.name: text
    Keys.onUpPressed: event => menu.moveFrom(root, event)
    Keys.onDownPressed: event => menu.moveFrom(root, event)
}
