import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A menu-row button: a small icon followed by a one-line label.
Button {
    id: root

    property bool inverseLayout: false
    property bool centerContent: false

    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)
    textSize: Typography.p1.pixelSize
    textWeight: Typography.p1.weight
    radius: Utils.getSizeWithScreenRatio(5)
    spacing: Utils.getSizeWithScreenRatio(5)
    shadowEnabled: activeFocus || hovered
    style: ButtonStyle.hoveredBackground

    contentItem: RowLayout {
        spacing: root.spacing
        layoutDirection: root.inverseLayout ? Qt.RightToLeft : Qt.LeftToRight
        Item {
            visible: root.centerContent
            Layout.fillWidth: true
        }
        EffectImage {
            objectName: "icon"
            Layout.preferredWidth: root.icon.width
            Layout.preferredHeight: root.icon.height
            imageSource: root.icon.source
            colorizationColor: root.pressed ? root.pressedImageColor : root.hovered ? root.hoveredImageColor : root.contentImageColor
        }
        Text {
            objectName: "label"
            text: root.text
            textFormat: Quick.Text.PlainText
            maximumLineCount: 1
            wrapMode: Quick.Text.WrapAnywhere
            elide: Quick.Text.ElideRight
            verticalAlignment: Quick.Text.AlignVCenter
            horizontalAlignment: root.centerContent ? Quick.Text.AlignHCenter : Quick.Text.AlignLeft
            Layout.fillWidth: !root.centerContent
            Layout.preferredWidth: root.centerContent ? implicitWidth : -1
            color: root.pressed ? root.pressedTextColor : root.hovered ? root.hoveredTextColor : root.textColor
            font.family: DefaultStyle.defaultFont
            font.pixelSize: root.textSize
            font.weight: root.boldOnHover ? Font.Bold : root.textWeight
            font.capitalization: root.capitalization
            font.underline: root.underline
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
