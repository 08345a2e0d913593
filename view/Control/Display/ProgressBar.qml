import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A horizontal pill with a filled bar and a percentage label, which sits inside the bar while
// it fits there and in the centre of the track otherwise.
Control.ProgressBar {
    id: root

    property color backgroundColor: DefaultStyle.main2_100
    property color innerColor: DefaultStyle.info_500_main
    property color innerTextColor: centeredText ? DefaultStyle.info_500_main : DefaultStyle.grey_0
    property bool innerTextVisible: true
    // Halves round upwards: 0.125 gives 13%.
    property string innerText: Math.floor(value * 100 + 0.5) + "%"
    // Of the whole control, padding included.
    property real barWidth: visualPosition * width
    property bool centeredText: textSize.advanceWidth >= barWidth

    padding: Utils.getSizeWithScreenRatio(3)

    TextMetrics {
        id: textSize
        text: root.innerText
        font.pixelSize: Utils.getSizeWithScreenRatio(10)
        font.weight: Utils.getSizeWithScreenRatio(700)
        font.bold: true
    }

    background: Rectangle {
        objectName: "track"
        anchors.fill: parent
        color: root.backgroundColor
        radius: Utils.getSizeWithScreenRatio(50)
    }
    contentItem: Item {
        id: content
        objectName: "content"
        Rectangle {
            id: bar
            objectName: "bar"
            width: root.barWidth
            height: content.height
            radius: Utils.getSizeWithScreenRatio(50)
            color: root.innerColor
        }
        Text {
            objectName: "innerText"
            parent: root.centeredText ? content : bar
            anchors.fill: parent
            visible: root.innerTextVisible
            text: root.innerText
            horizontalAlignment: Quick.Text.AlignHCenter
            verticalAlignment: Quick.Text.AlignVCenter
            color: root.innerTextColor
            maximumLineCount: 1
            font.pixelSize: Utils.getSizeWithScreenRatio(10)
            font.weight: Utils.getSizeWithScreenRatio(700)
        }
    }
}
