import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The desktop window that announces received chat messages, one per screen: the conversation's
// avatar and name (masked under privacy mode for a one-to-one conversation), the sender in a
// group and at most two lines of the message. A click opens the conversation, which closes
// every window of it; the close button only dismisses.
Notification {
    id: root

    readonly property var chat: notificationData && notificationData.chat ? notificationData.chat : null
    readonly property string avatarUri: notificationData && notificationData.avatarUri ? String(notificationData.avatarUri) : ""
    readonly property bool isGroupChat: notificationData ? notificationData.isGroupChat === true : false
    // A group's subject is never masked.
    readonly property string chatRoomName: {
        const name = notificationData && notificationData.chatRoomName ? String(notificationData.chatRoomName) : ""
        return isGroupChat ? name : UtilsCpp.maskPhone(name, SettingsCpp.privacyMode)
    }
    readonly property string remoteAddress: notificationData && notificationData.remoteAddress ? String(notificationData.remoteAddress) : ""
    readonly property string message: notificationData && notificationData.message ? String(notificationData.message) : ""

    objectName: "messageNotification"
    radius: Utils.getSizeWithScreenRatio(10)
    backgroundColor: DefaultStyle.grey_600
    backgroundOpacity: 0.8
    overriddenWidth: Utils.getSizeWithScreenRatio(400)
    overriddenHeight: card.implicitHeight

    Connections {
        enabled: root.chat !== null
        target: root.chat ? root.chat.core : null
        ignoreUnknownSignals: true
        function onMessageOpen() {
            root.close()
        }
    }

    Popup {
        id: card
        objectName: "messageCard"
        visible: root.visible
        width: root.width
        closePolicy: Control.Popup.NoAutoClose
        leftPadding: Utils.getSizeWithScreenRatio(18)
        rightPadding: Utils.getSizeWithScreenRatio(18)
        topPadding: Utils.getSizeWithScreenRatio(32)
        bottomPadding: Utils.getSizeWithScreenRatio(18)

        // The header, the close button and the click area sit in the content item, spread over
        // the whole card: a popup's background lies beneath the popup item, which takes every
        // press made on it.
        background: Item {}

        contentItem: Item {
            implicitWidth: layout.implicitWidth
            implicitHeight: layout.implicitHeight
            Item {
                id: cardArea
                x: -card.leftPadding
                y: -card.topPadding
                width: card.width
                height: card.height
                MouseArea {
                    id: clickArea
                    objectName: "messageClickArea"
                    anchors.fill: parent
                    onClicked: {
                        UtilsCpp.openChat(root.chat)
                        root.close()
                    }
                }
                RowLayout {
                    anchors.top: parent.top
                    anchors.topMargin: Utils.getSizeWithScreenRatio(9)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Utils.getSizeWithScreenRatio(4)
                    Image {
                        source: AppIcons.logo
                        sourceSize.width: Utils.getSizeWithScreenRatio(12)
                        sourceSize.height: Utils.getSizeWithScreenRatio(12)
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(12)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(12)
                    }
                    Text {
                        objectName: "messageApplicationName"
                        text: typeof applicationName !== "undefined" && applicationName ? applicationName : Qt.application.name
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        font.weight: Typography.b3.weight
                        font.capitalization: Font.Capitalize
                    }
                }
                Button {
                    objectName: "messageCloseButton"
                    z: clickArea.z + 1
                    anchors.top: parent.top
                    anchors.topMargin: Utils.getSizeWithScreenRatio(9)
                    anchors.right: parent.right
                    anchors.rightMargin: Utils.getSizeWithScreenRatio(12)
                    width: Utils.getSizeWithScreenRatio(14)
                    height: Utils.getSizeWithScreenRatio(14)
                    padding: 0
                    background: Item {}
                    icon.source: AppIcons.closeX
                    icon.width: Utils.getSizeWithScreenRatio(14)
                    icon.height: Utils.getSizeWithScreenRatio(14)
                    contentImageColor: DefaultStyle.main2_900
                    Accessible.name: Utils.textOr(qsTr("close_accessible_name"), "close_accessible_name", "Close")
                    onPressed: root.close()
                }
            }
            ColumnLayout {
                id: layout
                anchors.fill: parent
                spacing: Utils.getSizeWithScreenRatio(9)
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(14)
                    Layout.fillWidth: true
                    Avatar {
                        objectName: "messageAvatar"
                        property var contactObj: UtilsCpp.findFriendByAddress(root.remoteAddress)
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(60)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(60)
                        Layout.alignment: Qt.AlignTop
                        contact: contactObj && contactObj.value ? contactObj.value : null
                        displayNameVal: root.avatarUri
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Text {
                            objectName: "messageRoomName"
                            text: root.chatRoomName
                            Layout.fillWidth: true
                            maximumLineCount: 1
                            color: DefaultStyle.main2_900
                            font.pixelSize: Typography.h4.pixelSize
                            font.weight: Typography.h4.weight
                            font.capitalization: Font.Capitalize
                        }
                        Text {
                            objectName: "messageSender"
                            visible: root.isGroupChat
                            text: UtilsCpp.maskPhone(root.remoteAddress, SettingsCpp.privacyMode)
                            Layout.fillWidth: true
                            maximumLineCount: 1
                            color: DefaultStyle.main2_600
                            font.pixelSize: Typography.p4.pixelSize
                            font.weight: Typography.p4.weight
                        }
                        Text {
                            objectName: "messageText"
                            text: root.message
                            Layout.fillWidth: true
                            maximumLineCount: 2
                            color: DefaultStyle.main2_600
                            font.pixelSize: Typography.p1s.pixelSize
                            font.weight: Typography.p1s.weight
                        }
                    }
                }
            }
        }
    }
}
