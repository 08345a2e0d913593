import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The participants of the call's conference, the local participant last. An administrator gets
// a remove button on every other row and the "Add participants" footer, and an admin switch
// where the conference has admin rights to give (not one hosted here); everyone sees who is an
// administrator. An invitation refused or not answered goes with invitationFailed.
ListView {
    id: root

    property var call: null
    // The local participant: the conference's own at first, then the latest row made for it,
    // so that its admin flag follows the conference's reports.
    property var me: conferenceMe()
    function conferenceMe(): var {
        return call && call.core && call.core.conference && call.core.conference.core ? call.core.conference.core.me : null
    }
    readonly property bool isMeAdmin: me && me.core ? me.core.isAdmin : false
    property bool displayNameCapitalization: true

    signal addParticipantRequested()
    signal invitationFailed(string address, string reason)

    // Another call starts again from its conference's local participant, not the last call's.
    onCallChanged: me = Qt.binding(() => conferenceMe())

    objectName: "participantListView"
    spacing: Utils.getSizeWithScreenRatio(8)
    rightMargin: Utils.getSizeWithScreenRatio(5)
    clip: true
    currentIndex: -1
    visible: count > 0
    Accessible.role: Accessible.List
    Accessible.name: Utils.textOr(qsTr("participant_list_accessible_name"), "participant_list_accessible_name", "Participants")

    model: ParticipantProxy {
        id: participantModel

        currentCall: root.call
        onInvitationFailed: (address, reason) => root.invitationFailed(address, reason)
    }

    Control.ScrollBar.vertical: ScrollBar {
        id: scrollbar

        objectName: "participantListScrollBar"
        anchors.top: root.top
        anchors.bottom: root.bottom
        anchors.right: root.right
        policy: root.contentHeight > root.height ? Control.ScrollBar.AlwaysOn : Control.ScrollBar.AlwaysOff
    }

    delegate: Item {
        id: participantRow

        required property var modelData
        required property int index
        readonly property var participantCore: modelData ? modelData.core : null
        readonly property bool isMe: participantCore ? participantCore.isMe : false
        readonly property bool rowIsAdmin: participantCore ? participantCore.isAdmin : false
        readonly property string displayName: participantCore ? String(participantCore.displayName ?? "") : ""
        readonly property bool controlsActive: root.isMeAdmin && !isMe
        readonly property bool adminSwitchActive: controlsActive && participantModel.adminRightsOffered

        objectName: "participantRow"
        height: Utils.getSizeWithScreenRatio(56)
        width: root.width

        // After the rows' bindings settle: their controls read the flag that this changes.
        function takeMe(): void {
            if (!isMe)
                return
            // Held by the closure: a rebuild may have destroyed this row by then.
            const list = root
            const participant = modelData
            Qt.callLater(() => {
                if (participant)
                    list.me = participant
            })
        }
        onIsMeChanged: takeMe()
        Component.onCompleted: takeMe()

        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: scrollbar.width + Utils.getSizeWithScreenRatio(5)
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                id: participantAvatar

                objectName: "participantAvatar"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                _address: participantRow.participantCore ? String(participantRow.participantCore.sipAddress ?? "") : ""
                // The letters of the name the row shows.
                displayNameVal: participantRow.displayName
                shadowEnabled: false
                secured: friendSecurityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
            }
            Text {
                objectName: "participantName"
                Layout.fillWidth: true
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                privacySensitive: true
                identityText: participantRow.displayName
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                font.capitalization: root.displayNameCapitalization ? Font.Capitalize : Font.MixedCase
            }
            Item {
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(26)

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(10)

                    Text {
                        objectName: "participantAdminMark"
                        visible: root.isMeAdmin || participantRow.rowIsAdmin
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        horizontalAlignment: Text.AlignRight
                        text: Utils.textOr(qsTr("meeting_participant_is_admin_label"), "meeting_participant_is_admin_label", "Admin")
                        color: DefaultStyle.main2_600
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        font.weight: Font.Light
                    }
                    Switch {
                        id: adminSwitch

                        objectName: "participantAdminSwitch"
                        opacity: participantRow.adminSwitchActive ? 1 : 0
                        enabled: participantRow.adminSwitchActive
                        Accessible.name: UtilsCpp.maskPhone(Utils.textOr(qsTr("participant_admin_accessible_name"),
                                                                         "participant_admin_accessible_name", "%1 is administrator")
                                                            .arg(participantRow.displayName), SettingsCpp.privacyMode)
                        // Starts from the flag without a request; only the user's toggle asks.
                        Component.onCompleted: if (participantRow.rowIsAdmin) toggle()
                        onToggled: participantModel.setParticipantAdminStatus(participantRow.participantCore, checked)
                    }
                }
                SmallButton {
                    objectName: "participantRemoveButton"
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                    color: DefaultStyle.main2_100
                    leftPadding: Utils.getSizeWithScreenRatio(3)
                    rightPadding: Utils.getSizeWithScreenRatio(3)
                    topPadding: Utils.getSizeWithScreenRatio(3)
                    bottomPadding: Utils.getSizeWithScreenRatio(3)
                    style: ButtonStyle.hoveredBackground
                    icon.source: AppIcons.closeX
                    opacity: participantRow.controlsActive ? 1 : 0
                    enabled: participantRow.controlsActive
                    Accessible.name: UtilsCpp.maskPhone(Utils.textOr(qsTr("remove_participant_accessible_name"),
                                                                     "remove_participant_accessible_name", "Remove participant %1")
                                                        .arg(participantRow.displayName), SettingsCpp.privacyMode)
                    onClicked: participantModel.removeParticipant(participantRow.participantCore)
                }
            }
        }
    }

    footer: Item {
        width: root.width
        height: addButton.visible ? addButton.implicitHeight + Utils.getSizeWithScreenRatio(8) : 0

        MediumButton {
            id: addButton

            objectName: "addParticipantsButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            visible: root.isMeAdmin
            enabled: visible
            icon.source: AppIcons.plusCircle
            text: Utils.textOr(qsTr("meeting_add_participants_title"), "meeting_add_participants_title", "Add participants")
            style: ButtonStyle.tertiary
            Accessible.name: text
            onClicked: root.addParticipantRequested()
        }
    }
}
