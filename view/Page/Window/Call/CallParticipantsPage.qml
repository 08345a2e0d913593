import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The participants page of a meeting: the participant list, and the picker that invites more.
// It sets the panel's titles itself and closes when the window leaves the conference.
Control.Control {
    id: participantControl

    readonly property var panel: mainWindow.rightPanel

    function listTitle(): string {
        return Utils.textOr(qsTr("conference_participants_list_title"), "conference_participants_list_title", "Participants (%1)")
            .arg(participantList.count)
    }
    function selectedSubtitle(count: int): string {
        return Utils.textOr(qsTr("group_call_participant_selected", "", count), "group_call_participant_selected",
                            count === 1 ? "%1 selected participant" : "%1 selected participants").arg(count)
    }
    function copyMeetingNumber(): void {
        const uri = mainWindow.conference && mainWindow.conference.core ? mainWindow.conference.core.uri : ""
        const party = UtilsCpp.formatRemoteParty(uri)
        if (party.dialNumber && party.dialNumber !== "" && party.primaryText && UtilsCpp.copyToClipboard(party.primaryText))
            mainWindow.showInformationPopup(Utils.textOr(qsTr("number_copied_to_clipboard_toast"), "number_copied_to_clipboard_toast", "Number copied"),
                                            Utils.textOr(qsTr("number_copied_to_clipboard_message"), "number_copied_to_clipboard_message",
                                                         "The number has been copied to the clipboard"), true)
        else
            mainWindow.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                            Utils.textOr(qsTr("number_copy_to_clipboard_error"), "number_copy_to_clipboard_error",
                                                         "Error copying number"), false)
    }

    // The invitees go to the window, which puts each to the pre-dial gate in turn: the page
    // closes when the window moves to an invited party's call, the invitations go on.
    function inviteThroughGate(addresses: var): void {
        mainWindow.invitations.inviteThroughGate(addresses, mainWindow.call)
    }

    objectName: "participantListPanel"
    width: panel.contentLoader.width
    Keys.onEscapePressed: event => {
        panel.visible = false
        event.accepted = true
    }

    Connections {
        target: mainWindow
        function onConferenceChanged() {
            if (!mainWindow.conference && participantControl.visible)
                participantControl.panel.visible = false
        }
    }
    Connections {
        target: participantControl.panel
        function onReturnRequested() {
            if (participantsStack.depth > 1)
                participantsStack.pop()
        }
        function onValidateRequested() {
            if (participantsStack.depth < 2)
                return
            participantControl.inviteThroughGate(participantsStack.selectedParticipants)
            participantsStack.pop()
        }
    }

    contentItem: Control.StackView {
        id: participantsStack

        property var selectedParticipants: []

        width: participantControl.width
        height: participantControl.panel.contentItemHeight
        implicitHeight: participantControl.panel.contentItemHeight
        initialItem: participantList
        onCurrentItemChanged: {
            participantControl.panel.headerStack.currentIndex = depth - 1
            if (depth === 1) {
                participantControl.panel.headerSubtitleText = ""
                participantControl.panel.headerTitleText = participantControl.listTitle()
            }
        }

        ParticipantListView {
            id: participantList

            objectName: "participantListView"
            call: mainWindow.call
            width: participantsStack.width
            rightMargin: 0
            onVisibleChanged: {
                if (!visible)
                    return
                participantControl.panel.customHeaderButtons = [optionsButton.createObject(null)]
                participantControl.panel.headerTitleText = participantControl.listTitle()
            }
            // Not while the picker lies over the list: its own title stays.
            onCountChanged: {
                if (participantsStack.depth === 1)
                    participantControl.panel.headerTitleText = participantControl.listTitle()
            }
            onAddParticipantRequested: participantsStack.push(addParticipantComponent)
            onInvitationFailed: (address, reason) => mainWindow.invitations.invitationFailed(address, reason)
            // While the page is open its rows show the invitations the window makes.
            Component.onCompleted: mainWindow.invitations.shownList = model
            Component.onDestruction: {
                if (mainWindow.invitations.shownList === model)
                    mainWindow.invitations.shownList = null
            }
        }
    }
    Component {
        id: addParticipantComponent

        AddParticipantsForm {
            id: addParticipantLayout

            searchBarColor: DefaultStyle.grey_0
            searchBarBorderColor: DefaultStyle.grey_200
            objectName: "callAddParticipantsForm"
            // The same count with other addresses changes the invitees too.
            onSelectedParticipantsChanged: {
                // The count's binding may not have followed yet: the list itself is counted.
                participantControl.panel.headerSubtitleText = participantControl.selectedSubtitle(selectedParticipants.length)
                participantsStack.selectedParticipants = selectedParticipants
            }
            Component.onCompleted: {
                participantControl.panel.headerTitleText = Utils.textOr(qsTr("meeting_schedule_add_participants_title"),
                                                                        "meeting_schedule_add_participants_title", "Add participants")
                participantControl.panel.headerSubtitleText = participantControl.selectedSubtitle(selectedParticipantsCount)
                participantsStack.selectedParticipants = selectedParticipants
            }
        }
    }
    Component {
        id: optionsButton

        PopupButton {
            popUpTitle: Utils.textOr(qsTr("conference_participants_options_accessible_name"), "conference_participants_options_accessible_name",
                                     "Participant list options")
            popup.contentItem: IconLabelButton {
                style: ButtonStyle.noBackground
                icon.source: AppIcons.shareNetwork
                text: Utils.textOr(qsTr("conference_share_link_title"), "conference_share_link_title", "Share meeting link")
                Accessible.name: text
                onClicked: participantControl.copyMeetingNumber()
            }
        }
    }
}
