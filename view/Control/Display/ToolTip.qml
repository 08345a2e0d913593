import Tavrel
import QtQuick
import QtQuick.Controls.Basic as Control
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Placeholder of the module's tooltip: the look, shown after its delay at its parent item.
Control.ToolTip {
    id: root

    delay: 600
    clip: true
    padding: Utils.getSizeWithScreenRatio(DefaultStyle.spaceSm)
    background: Rectangle {
        opacity: 0.96
        color: DefaultStyle.surfaceElevated
        border.width: 1
        border.color: DefaultStyle.borderDefault
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm)
    }
    contentItem: Text {
        text: root.text
        color: DefaultStyle.textIvory
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p4.pixelSize
        font.weight: Typography.p4.weight
    }
}
