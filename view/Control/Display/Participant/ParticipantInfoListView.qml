import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The participants of a conversation as a mention picker, the local participant last: a click
// on a row hands its user name to the host.
ListView {
    id: root

    property var chatGui: null
    property bool displayNameCapitalization: true
    property int delegateHoverRectangleRadius: 0

    signal participantClicked(string username)

    objectName: "participantInfoListView"
    spacing: Utils.getSizeWithScreenRatio(5)
    clip: true
    currentIndex: -1
    height: contentHeight

    model: ParticipantInfoProxy {
        chat: root.chatGui
    }

    delegate: Item {
        id: infoRow

        required property var modelData
        readonly property var participantCore: modelData ? modelData.core : null

        objectName: "participantInfoRow"
        height: Utils.getSizeWithScreenRatio(56)
        width: root.width

        Rectangle {
            objectName: "participantInfoHover"
            anchors.fill: parent
            visible: rowMouse.containsMouse
            color: DefaultStyle.main2_200
            opacity: 0.5
            radius: root.delegateHoverRectangleRadius
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(18)
            anchors.rightMargin: Utils.getSizeWithScreenRatio(18)
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                objectName: "participantInfoAvatar"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                _address: infoRow.participantCore ? String(infoRow.participantCore.sipAddress ?? "") : ""
                // The letters of the name the row shows.
                displayNameVal: infoRow.participantCore ? String(infoRow.participantCore.displayName ?? "") : ""
                shadowEnabled: false
            }
            Text {
                objectName: "participantInfoName"
                Layout.fillWidth: true
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                privacySensitive: true
                identityText: infoRow.participantCore ? String(infoRow.participantCore.displayName ?? "") : ""
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                font.capitalization: root.displayNameCapitalization ? Font.Capitalize : Font.MixedCase
            }
            Item {
                Layout.fillWidth: true
            }
        }
        MouseArea {
            id: rowMouse

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: root.participantClicked(infoRow.participantCore ? String(infoRow.participantCore.username ?? "") : "")
        }
    }
}
