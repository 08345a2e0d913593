import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A round icon button with a caption underneath.
ColumnLayout {
    id: root

    property string label: ""
    property alias button: button
    property alias text: caption

    spacing: Utils.getSizeWithScreenRatio(8)

    Button {
        id: button
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(56)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(56)
        topPadding: Utils.getSizeWithScreenRatio(16)
        bottomPadding: Utils.getSizeWithScreenRatio(16)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(16)
        radius: Utils.getSizeWithScreenRatio(40)
        style: ButtonStyle.grey
        contentImageColor: DefaultStyle.main2_600
        Accessible.name: root.label
    }
    Text {
        id: caption
        Layout.alignment: Qt.AlignHCenter
        text: root.label
        font.pixelSize: Typography.p1.pixelSize
        font.weight: Typography.p1.weight
    }
}
