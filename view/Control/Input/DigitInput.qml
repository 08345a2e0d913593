import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A box for one digit, slightly narrower than high: large centred digit, no caret, an
// underline while focused. The validator and the overwrite mode keep it to one digit.
Control.TextField {
    id: root

    property real inputSize: Utils.getSizeWithScreenRatio(100)
    property bool isError: false

    width: inputSize * 0.9
    height: inputSize
    color: activeFocus ? DefaultStyle.main2_900 : DefaultStyle.main2_500_main
    validator: RegularExpressionValidator {
        regularExpression: /[0-9]/
    }
    horizontalAlignment: TextInput.AlignHCenter
    verticalAlignment: TextInput.AlignVCenter
    overwriteMode: true
    // Invisible, yet it keeps an empty box one digit wide.
    placeholderText: "0"
    placeholderTextColor: "transparent"
    cursorDelegate: Item {}
    font.family: DefaultStyle.defaultFont
    font.pixelSize: Math.trunc(inputSize / 2)
    font.weight: Utils.getSizeWithScreenRatio(300)

    background: Item {
        anchors.fill: parent
        Rectangle {
            objectName: "box"
            width: root.inputSize * 0.9
            height: root.inputSize
            radius: root.inputSize * 0.15
            border.width: Utils.getSizeWithScreenRatio(1)
            border.color: root.isError ? DefaultStyle.danger_500_main
                                       : root.activeFocus ? DefaultStyle.main1_500_main : DefaultStyle.main2_500_main
        }
        Rectangle {
            objectName: "underline"
            color: DefaultStyle.main1_500_main
            height: Utils.getSizeWithScreenRatio(1)
            width: root.inputSize * 0.67
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Utils.getSizeWithScreenRatio(root.inputSize / 8)
            visible: root.activeFocus
        }
    }
}
