import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The module's tooltip: the Basic tooltip with a 600 ms delay and the dark card look. Its text
// is shown as written: a peer's name or a server's text with markup in it is never rendered as
// rich text (no remote pictures, no links), unless the host sets another textFormat.
Control.ToolTip {
    id: root

    property int textFormat: Quick.Text.PlainText

    delay: 600
    clip: true
    padding: Utils.getSizeWithScreenRatio(DefaultStyle.spaceSm ?? 8)
    background: Rectangle {
        objectName: "tooltipBackground"
        opacity: 0.96
        color: DefaultStyle.surfaceElevated ?? DefaultStyle.grey_100
        border.width: 1
        border.color: DefaultStyle.borderDefault ?? DefaultStyle.grey_200
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm ?? 6)
    }
    // Qt's own text: the module's defaults and masking do not apply to a tooltip.
    contentItem: Quick.Text {
        objectName: "tooltipText"
        text: root.text
        textFormat: root.textFormat
        color: DefaultStyle.textIvory ?? DefaultStyle.main2_900
        width: root.background ? root.background.width : implicitWidth
        wrapMode: Quick.Text.Wrap
        elide: Quick.Text.ElideRight
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p4 ? Typography.p4.pixelSize : Utils.getSizeWithScreenRatio(11)
        font.weight: Typography.p4 ? Typography.p4.weight : Font.Medium
    }
}
