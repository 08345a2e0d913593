import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the agent statistics strip: a 44 px row that shows the agent's presence until
// the statistics themselves are shown here.
RowLayout {
    id: root

    property var stats: null
    property string presenceText: ""
    property color mutedColor: "#8A8882"
    property color presenceColor: mutedColor

    objectName: "agentStatsStrip"
    implicitHeight: 44
    spacing: Utils.getSizeWithScreenRatio(8)

    Rectangle {
        visible: root.presenceText !== ""
        implicitWidth: 8
        implicitHeight: 8
        radius: 4
        color: root.presenceColor
    }
    Text {
        objectName: "agentStatsPresence"
        visible: root.presenceText !== ""
        text: root.presenceText
        color: root.mutedColor
        font.pixelSize: Typography.p3.pixelSize
        textFormat: Text.PlainText
    }
    Item {
        Layout.fillWidth: true
    }
}
