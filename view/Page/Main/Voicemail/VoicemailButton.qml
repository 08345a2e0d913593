import QtQuick
import QtQuick.Controls.Basic as Basic

// A button of the voicemail detail pane: its own text centred on a rounded rectangle, drawn at
// half opacity while disabled when `dimWhenDisabled`.
Basic.Button {
    id: root

    property color labelColor: "#F4F1E9"
    property color fillColor: "transparent"
    property color outlineColor: "transparent"
    property int labelSize: 13
    property bool labelBold: false
    property real cornerRadius: 8
    property bool dimWhenDisabled: false

    Accessible.name: text
    contentItem: Text {
        text: root.text
        color: root.labelColor
        font.pixelSize: root.labelSize
        font.bold: root.labelBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 8
        rightPadding: 8
    }
    background: Rectangle {
        radius: root.cornerRadius
        color: root.fillColor
        border.color: root.outlineColor
        opacity: root.dimWhenDisabled && !root.enabled ? 0.5 : 1
    }
}
