import QtQuick
import QtQuick.Layouts
import Tavrel

// Test fixture, not a product window: the three participant lists and an account's status pill
// side by side over what the test hands them, with what the lists emitted recorded.
Window {
    id: root

    property var call: null
    property var chat: null
    property var account: null
    property int addRequests: 0
    property var mentions: []
    readonly property alias participantList: participantList
    readonly property alias infoList: infoList
    readonly property alias deviceList: deviceList
    readonly property alias statusPill: statusPill

    width: 460
    height: 640
    visible: true
    color: DefaultStyle.grey_0

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        ParticipantListView {
            id: participantList

            Layout.fillWidth: true
            Layout.preferredHeight: 280
            call: root.call
            onAddParticipantRequested: root.addRequests++
        }
        ParticipantInfoListView {
            id: infoList

            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            chatGui: root.chat
            delegateHoverRectangleRadius: 20
            onParticipantClicked: username => {
                root.mentions.push(username)
                root.mentionsChanged()
            }
        }
        ParticipantDeviceListView {
            id: deviceList

            Layout.fillWidth: true
            call: root.call
        }
        ContactStatusPopup {
            id: statusPill

            objectName: "statusPill"
            account: root.account
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
