import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A warning strip of the call window's column: an optional icon, one line of text elided on
// the right and an optional button. Exposed as an alert named by its text.
Rectangle {
    id: root

    property url iconSource: ""
    property string text: ""
    property string buttonText: ""
    property string textObjectName: ""

    signal buttonClicked()

    implicitHeight: Utils.getSizeWithScreenRatio(42)
    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm)
    color: DefaultStyle.surfaceWarning
    border.width: Utils.getSizeWithScreenRatio(1)
    border.color: DefaultStyle.warning_500_main
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(14)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(12)
        spacing: Utils.getSizeWithScreenRatio(10)

        EffectImage {
            visible: String(root.iconSource) !== ""
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(18)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(18)
            imageSource: root.iconSource
            colorizationColor: DefaultStyle.warning_500_main
        }
        Text {
            objectName: root.textObjectName
            Layout.fillWidth: true
            verticalAlignment: Text.AlignVCenter
            text: root.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: DefaultStyle.warning_500_main
            font.pixelSize: Typography.b3.pixelSize
            font.weight: Typography.b3.weight
        }
        SmallButton {
            objectName: root.objectName + "Button"
            visible: root.buttonText !== ""
            style: ButtonStyle.secondary
            text: root.buttonText
            Accessible.name: text
            onClicked: root.buttonClicked()
        }
    }
}
