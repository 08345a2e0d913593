import QtQuick
import QtQuick.Controls.Basic as Control
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A square check box with a tick; its label, if any, is the user's own text beside it.
Control.CheckBox {
    id: root

    property bool keyboardFocus: FocusHelper.keyboardFocus

    hoverEnabled: enabled

    indicator: Item {
        implicitWidth: Utils.getSizeWithScreenRatio(20)
        implicitHeight: Utils.getSizeWithScreenRatio(20)
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        Rectangle {
            objectName: "box"
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(3)
            border.color: root.keyboardFocus ? DefaultStyle.main2_900 : root.hovered || root.activeFocus ? DefaultStyle.main1_700 : DefaultStyle.main1_500_main
            border.width: root.hovered || root.activeFocus || root.keyboardFocus ? Utils.getSizeWithScreenRatio(3) : Utils.getSizeWithScreenRatio(2)
            color: root.checked ? DefaultStyle.main1_500_main : "transparent"
            EffectImage {
                objectName: "tick"
                anchors.fill: parent
                visible: root.checked
                imageSource: AppIcons.check
                colorizationColor: DefaultStyle.grey_0
            }
        }
    }

    // The pointing hand while the pointer is over the control; passive, so presses, clicks
    // and hover still reach the control.
    HoverHandler {
        id: pointer
        objectName: "pointer"
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
