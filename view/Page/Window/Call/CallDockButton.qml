import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A control of the call window's dock: a 48 by 48 checkable button with a 24 by 24 icon, its
// tooltip and, below it, a caption in the accent colour while checked (hidden from assistive
// technology, which hears the accessible name instead).
CheckableButton {
    id: root

    property string caption: ""
    property string toolTipText: ""

    implicitWidth: Utils.getSizeWithScreenRatio(48)
    implicitHeight: Utils.getSizeWithScreenRatio(48)
    Layout.preferredWidth: Utils.getSizeWithScreenRatio(48)
    Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
    radius: Utils.getSizeWithScreenRatio(8)
    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)
    ToolTip.text: toolTipText

    Text {
        objectName: root.objectName !== "" ? root.objectName + "Caption" : ""
        visible: root.caption !== ""
        anchors.top: parent.bottom
        anchors.topMargin: Utils.getSizeWithScreenRatio(3)
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.caption
        color: root.checked ? DefaultStyle.accent : DefaultStyle.textSecondary
        font.pixelSize: Utils.getSizeWithScreenRatio(10)
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }
}
