import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A selectable card: radio indicator with a bold title, explanatory text and a picture, framed
// in its accent colour while selected. The pointer can check it but never uncheck it.
Control.RadioButton {
    id: root

    property string title: ""
    property string contentText: ""
    property string imgUrl: ""
    property color color

    hoverEnabled: true

    MouseArea {
        anchors.fill: parent
        hoverEnabled: false
        cursorShape: root.hovered ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (!root.checked)
                root.toggle()
        }
    }

    background: Rectangle {
        objectName: "card"
        color: DefaultStyle.grey_100
        radius: Utils.getSizeWithScreenRatio(20)
        border.color: root.checked ? root.color : "transparent"
    }

    indicator: RowLayout {
        x: Utils.getSizeWithScreenRatio(13)
        y: Utils.getSizeWithScreenRatio(8)
        spacing: Utils.getSizeWithScreenRatio(4)
        Rectangle {
            id: ring
            objectName: "ring"
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(16)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(16)
            radius: width / 2
            border.color: root.color
            Rectangle {
                objectName: "dot"
                x: ring.width / 4
                y: ring.height / 4
                width: ring.width / 2
                height: ring.height / 2
                radius: width / 2
                color: root.color
                visible: root.checked
            }
        }
        Text {
            objectName: "title"
            visible: root.title !== ""
            text: root.title
            color: DefaultStyle.main2_900
            font.bold: true
            font.pixelSize: Utils.getSizeWithScreenRatio(16)
        }
        Button {
            objectName: "info"
            padding: 0
            background: Item {}
            icon.source: AppIcons.info
            icon.width: Utils.getSizeWithScreenRatio(2)
            icon.height: Utils.getSizeWithScreenRatio(2)
            width: Utils.getSizeWithScreenRatio(2)
            height: Utils.getSizeWithScreenRatio(2)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(2)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(2)
        }
    }

    contentItem: Item {}

    ColumnLayout {
        anchors.top: root.indicator.bottom
        anchors.left: root.left
        anchors.right: root.right
        anchors.bottom: root.bottom
        anchors.leftMargin: Utils.getSizeWithScreenRatio(13)
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(10)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
            Text {
                objectName: "content"
                Layout.fillHeight: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(220)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
                verticalAlignment: Quick.Text.AlignVCenter
                text: root.contentText
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
            }
            Image {
                Layout.fillHeight: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(100)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
                fillMode: Image.PreserveAspectFit
                source: root.imgUrl
            }
        }
    }
}
