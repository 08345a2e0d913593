import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The selected meeting of the meetings page: subject, address, date and zone, description and
// participants, with export, edit (organizer only), delete or cancel, call or copy the address,
// and Join through the call window's waiting room. A meeting may come from someone else's
// invitation: its texts are plain, names and address masked in privacy mode, and its address
// is called only through the window's gate.
FocusScope {
    id: root

    property var page: null
    readonly property var conference: page ? page.selectedConference : null
    readonly property var core: conference ? conference.core : null
    readonly property var leftPanel: page ? page.leftPanelStackView.currentItem : null
    readonly property string uri: core ? core.uri : ""
    readonly property alias joinButton: joinButton

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    function copyAddress(): void {
        if (UtilsCpp.copyToClipboard(root.uri))
            UtilsCpp.showInformationPopup(tr("saved", "Saved"), tr("meeting_address_copied_to_clipboard_toast", "Meeting URI copied"))
    }
    function callAddress(): void {
        meetingDial.call(root.uri)
    }

    objectName: "meetingDetail"

    MeetingDial {
        id: meetingDial

        dialDispatch: root.Window.window && root.Window.window.dialDispatch ? root.Window.window.dialDispatch : null
        onRefused: (title, text) => UtilsCpp.showInformationPopup(title, text, false)
    }

    ColumnLayout {
        id: meetingDetailsLayout

        objectName: "meetingDetailsLayout"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Utils.getSizeWithScreenRatio(30)
        anchors.horizontalCenter: parent.horizontalCenter
        width: Utils.getSizeWithScreenRatio(393)
        visible: root.conference !== null
        spacing: Utils.getSizeWithScreenRatio(16)

        Section {
            visible: root.conference !== null
            Layout.fillWidth: true
            content: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.fillWidth: true

                EffectImage {
                    imageSource: AppIcons.videoconference
                    colorizationColor: DefaultStyle.main2_600
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                }
                Text {
                    objectName: "meetingDetailSubject"
                    text: root.core ? root.core.subject : ""
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    font.pixelSize: Utils.getSizeWithScreenRatio(20)
                    font.weight: Typography.h4.weight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                }
                RoundButton {
                    id: calendarPlusButton

                    objectName: "calendarPlusButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.calendarPlus
                    Accessible.name: root.tr("export_conference_info_ics_tooltip", "Export to ICS")
                    ToolTip.text: Accessible.name
                    KeyNavigation.left: calendarPlusButton
                    KeyNavigation.right: calendarPlusButton
                    KeyNavigation.up: shareNetworkButton
                    KeyNavigation.down: joinButton
                    onClicked: if (root.core) root.core.exportConferenceToICS()
                }
                RoundButton {
                    id: editButton

                    property var isMeObj: root.core ? UtilsCpp.isMe(root.core.organizerAddress) : null

                    objectName: "editMeetingButton"
                    visible: root.conference !== null && isMeObj !== null && isMeObj.value === true
                    style: ButtonStyle.noBackgroundOrange
                    icon.source: AppIcons.pencil
                    Accessible.name: root.tr("meeting_edit_accessible_name", "Edit the meeting")
                    KeyNavigation.left: root.leftPanel
                    KeyNavigation.right: deletePopup
                    KeyNavigation.up: joinButton
                    KeyNavigation.down: shareNetworkButton
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    onClicked: if (root.page) root.page.editConference(root.conference)
                }
                PopupButton {
                    id: deletePopup

                    property var isMeObj: root.core ? UtilsCpp.isMe(root.core.organizerAddress) : null
                    // The organizer check has answered: canCancel is its finding, not the default.
                    readonly property bool organizerChecked: isMeObj !== null && isMeObj.answered
                    readonly property bool canCancel: isMeObj !== null && isMeObj.value === true && root.core !== null
                                                      && root.core.state !== TavrelEnums.ConferenceInfoState.Cancelled

                    objectName: "meetingOptionsButton"
                    contentImageColor: DefaultStyle.main2_900
                    popUpTitle: root.tr("meeting_options_accessible_name", "Meeting options")
                    Accessible.name: popUpTitle
                    KeyNavigation.left: editButton.visible ? editButton : root.leftPanel
                    KeyNavigation.right: root.leftPanel
                    KeyNavigation.up: joinButton
                    KeyNavigation.down: shareNetworkButton
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    popup.contentItem: IconLabelButton {
                        objectName: "meetingDetailDeleteButton"
                        style: ButtonStyle.hoveredBackgroundRed
                        icon.source: AppIcons.trashCan
                        text: root.tr("meeting_info_delete", "Delete meeting")
                        onClicked: {
                            if (root.conference && root.page) {
                                const dialog = root.page.cancelAndDeleteConfDialog
                                dialog.confInfoToDelete = root.conference
                                dialog.cancel = deletePopup.canCancel
                                dialog.open()
                            }
                            deletePopup.close()
                        }
                    }
                }
            }
        }
        Section {
            Layout.fillWidth: true
            content: ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(15)
                Layout.fillWidth: true

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    EffectImage {
                        imageSource: AppIcons.videoCamera
                        colorizationColor: DefaultStyle.main2_600
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    }
                    SmallButton {
                        id: linkButton

                        objectName: "meetingLinkButton"
                        text: UtilsCpp.maskPhone(root.uri, SettingsCpp.privacyMode)
                        underline: true
                        textSize: Typography.p1.pixelSize
                        textWeight: Typography.p1.weight
                        style: ButtonStyle.noBackground
                        Accessible.name: root.tr("meeting_call_address_accessible_name", "Call the meeting address")
                        KeyNavigation.left: shareNetworkButton
                        KeyNavigation.right: shareNetworkButton
                        KeyNavigation.up: deletePopup
                        KeyNavigation.down: joinButton
                        Layout.fillWidth: true
                        Keys.onPressed: event => {
                                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                                                root.callAddress()
                                                event.accepted = true
                                            }
                                        }
                        onClicked: root.callAddress()
                    }
                    RoundButton {
                        id: shareNetworkButton

                        objectName: "meetingCopyAddressButton"
                        style: ButtonStyle.noBackground
                        icon.source: AppIcons.shareNetwork
                        Accessible.name: root.tr("meeting_copy_address_accessible_name", "Copy the meeting address")
                        KeyNavigation.left: linkButton
                        KeyNavigation.right: linkButton
                        KeyNavigation.up: deletePopup
                        KeyNavigation.down: joinButton
                        onClicked: root.copyAddress()
                    }
                }
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    EffectImage {
                        imageSource: AppIcons.clock
                        colorizationColor: DefaultStyle.main2_600
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    }
                    Text {
                        objectName: "meetingDateLine"
                        text: root.core ? UtilsCpp.toDateString(root.core.dateTime) + " | " + UtilsCpp.toDateHourString(root.core.dateTime)
                                          + " - " + UtilsCpp.toDateHourString(root.core.endDateTime) : ""
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        font.capitalization: Font.Capitalize
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    EffectImage {
                        imageSource: AppIcons.globe
                        colorizationColor: DefaultStyle.main2_600
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    }
                    Text {
                        objectName: "meetingTimeZoneLine"
                        text: UtilsCpp.maskPhone(root.tr("meeting_schedule_timezone_title", "Timezone") + ": "
                                                 + (root.core && root.core.timeZoneModel
                                                    ? root.core.timeZoneModel.displayName + ", " + root.core.timeZoneModel.countryName : ""),
                                                 SettingsCpp.privacyMode)
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        font.capitalization: Font.Capitalize
                        Layout.fillWidth: true
                    }
                }
            }
        }
        Section {
            visible: root.core !== null && root.core.description.length !== 0
            Layout.fillWidth: true
            content: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.fillWidth: true

                EffectImage {
                    imageSource: AppIcons.note
                    colorizationColor: DefaultStyle.main2_600
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    objectName: "meetingDetailDescription"
                    text: root.core ? root.core.description : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    font.pixelSize: Utils.getSizeWithScreenRatio(14)
                    Layout.fillWidth: true
                }
            }
        }
        Section {
            visible: participantList.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumHeight: participantList.contentHeight + 1 + Utils.getSizeWithScreenRatio(15)
            content: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(393)
                Layout.fillHeight: true

                EffectImage {
                    imageSource: AppIcons.usersTwo
                    colorizationColor: DefaultStyle.main2_600
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    Layout.topMargin: Utils.getSizeWithScreenRatio(20)
                }
                ListView {
                    id: participantList

                    objectName: "meetingDetailParticipantList"
                    clip: true
                    model: root.core ? root.core.participants : []
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Control.ScrollBar.vertical: ScrollBar {
                        id: participantScrollBar

                        objectName: "participantScrollBar"
                        anchors.right: parent.right
                        visible: participantList.height < participantList.contentHeight
                    }
                    delegate: Item {
                        id: participantRow

                        required property var modelData
                        readonly property string address: modelData ? (modelData.address ?? "") : ""
                        property var displayNameObj: UtilsCpp.getDisplayName(address)

                        objectName: "meetingDetailParticipantRow"
                        height: Utils.getSizeWithScreenRatio(56)
                        width: participantList.width - participantScrollBar.width - Utils.getSizeWithScreenRatio(5)

                        RowLayout {
                            anchors.fill: parent
                            spacing: Utils.getSizeWithScreenRatio(8)

                            Avatar {
                                id: participantAvatar

                                _address: participantRow.address
                                shadowEnabled: false
                                secured: friendSecurityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            }
                            Text {
                                objectName: "meetingDetailParticipantName"
                                text: UtilsCpp.maskPhone(participantRow.displayNameObj && participantRow.displayNameObj.value
                                                         ? String(participantRow.displayNameObj.value) : "", SettingsCpp.privacyMode)
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                                font.capitalization: Font.Capitalize
                                Layout.fillWidth: true
                            }
                            Text {
                                objectName: "meetingOrganizerTag"
                                visible: root.core !== null && participantRow.address === root.core.organizerAddress
                                text: root.tr("meeting_info_organizer_label", "Organizer")
                                color: DefaultStyle.main2_600
                                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                                font.weight: Utils.getSizeWithScreenRatio(300)
                            }
                        }
                    }
                }
            }
        }
        BigButton {
            id: joinButton

            objectName: "meetingJoinButton"
            visible: root.core !== null && root.core.state !== TavrelEnums.ConferenceInfoState.Cancelled
            focus: true
            text: root.tr("meeting_info_join_title", "Join meeting")
            Accessible.name: text
            KeyNavigation.left: root.leftPanel
            KeyNavigation.right: root.leftPanel
            KeyNavigation.up: shareNetworkButton
            KeyNavigation.down: deletePopup
            Layout.fillWidth: true
            onClicked: {
                console.debug("[MeetingDetails] joining " + root.uri)
                const callsWindow = UtilsCpp.getOrCreateCallsWindow()
                if (!callsWindow)
                    return
                callsWindow.setupConference(root.conference)
                UtilsCpp.smartShowWindow(callsWindow)
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
