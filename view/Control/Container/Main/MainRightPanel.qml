import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The frame of a page's right-hand panel: a header band whose soft shadow falls over the top of
// the content area below it. A click on an empty part of the content takes the focus there.
ColumnLayout {
    id: root

    property color panelColor: DefaultStyle.grey_100
    property alias headerContentItem: header.contentItem
    property alias content: contentControl.contentItem
    property alias header: header
    property int contentTopPadding: 0

    spacing: 0

    Control.Control {
        id: header
        objectName: "header"
        Layout.fillWidth: true
        z: contentControl.z + 1
        topPadding: Utils.getSizeWithScreenRatio(30)
        bottomPadding: Utils.getSizeWithScreenRatio(24)
        leftPadding: Utils.getSizeWithScreenRatio(32)
        rightPadding: Utils.getSizeWithScreenRatio(32)
        background: Item {
            anchors.fill: parent
            Rectangle {
                id: headerFill
                objectName: "headerFill"
                anchors.fill: parent
                color: DefaultStyle.grey_0
            }
            // Qt 6.4 has no MultiEffect: the compatibility drop shadow stands in.
            DropShadow {
                objectName: "headerShadow"
                anchors.fill: headerFill
                source: headerFill
                color: DefaultStyle.grey_1000
                radius: 32
                samples: 65
                opacity: 0.05
                verticalOffset: Utils.getSizeWithScreenRatio(10)
                horizontalOffset: 0
                z: -1
            }
        }
    }

    Control.Control {
        id: contentControl
        objectName: "contentControl"
        Layout.fillWidth: true
        Layout.fillHeight: true
        topPadding: root.contentTopPadding
        background: Rectangle {
            objectName: "contentFill"
            anchors.fill: parent
            color: root.panelColor
            MouseArea {
                anchors.fill: parent
                onClicked: contentControl.forceActiveFocus()
            }
        }
    }
}
