import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// PLACEHOLDER of the chat pages' conversation view, until the chat pages land (chat is off by
// default): it takes the call and the chat, offers an empty header content and, when its host
// asks, a back button; without a conversation it says so instead of showing an empty pane.
FocusScope {
    id: root

    property var call: null
    property var chat: null
    property bool backButtonVisible: false
    readonly property alias callHeaderContent: headerContent

    signal backButtonPressed()

    RowLayout {
        id: header

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Utils.getSizeWithScreenRatio(12)
        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
        spacing: Utils.getSizeWithScreenRatio(8)

        RoundButton {
            objectName: "chatBackButton"
            visible: root.backButtonVisible
            focus: root.backButtonVisible
            style: ButtonStyle.noBackground
            icon.source: AppIcons.leftArrow
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            Accessible.name: qsTr("Back")
            onClicked: root.backButtonPressed()
        }
        Item {
            id: headerContent

            Layout.fillWidth: true
            implicitHeight: 0
        }
    }
    Text {
        objectName: "chatEmptyText"
        visible: !root.chat
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - Utils.getSizeWithScreenRatio(32))
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("No conversation yet")
        font.pixelSize: Typography.p1.pixelSize
        font.weight: Typography.p1.weight
        color: DefaultStyle.textSecondary
    }
}
