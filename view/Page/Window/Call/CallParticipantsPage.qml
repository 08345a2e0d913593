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
        return qsTr("%n selected participant(s)", "group_call_participant_selected", count)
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

    // Invitees wait here for the pre-dial gate, one at a time: an invitation calls the address
    // on our behalf, so a refused one is not invited and one to confirm waits for the answer.
    property var inviteQueue: []
    property string invitee: ""
    property bool inviting: false

    function inviteThroughGate(addresses: var): void {
        const queue = inviteQueue.slice()
        for (let i = 0; i < (addresses ? addresses.length : 0); ++i)
            if (String(addresses[i]).trim() !== "")
                queue.push(String(addresses[i]).trim())
        inviteQueue = queue
        inviteNext()
    }
    function inviteNext(): void {
        if (inviting || inviteDispatch.pending.id !== undefined)
            return
        inviting = true
        while (inviteQueue.length > 0) {
            const queue = inviteQueue.slice()
            invitee = queue.shift()
            inviteQueue = queue
            inviteDispatch.dial(invitee, true, {})
            if (inviteDispatch.pending.id !== undefined)
                break
        }
        if (inviteDispatch.pending.id === undefined)
            invitee = ""
        inviting = false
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
            onCountChanged: participantControl.panel.headerTitleText = participantControl.listTitle()
            onAddParticipantRequested: participantsStack.push(addParticipantComponent)
        }
    }
    DialGuard {
        id: inviteGuard

        preDial: mainWindow.preDial
    }
    DialDispatch {
        id: inviteDispatch

        objectName: "participantInviteDispatch"
        guard: inviteGuard
        placesCalls: false
        onDialled: target => {
            if (participantControl.invitee !== "" && participantList.model)
                participantList.model.addAddresses([participantControl.invitee])
        }
        // A question answered, decided or dropped: the next invitee's turn.
        onPendingChanged: {
            if (pending.id === undefined && !participantControl.inviting)
                Qt.callLater(participantControl.inviteNext)
        }
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            const dispatch = inviteDispatch
            const popup = mainWindow.showConfirmationLambdaPopup(title, text, "", answer => {
                if (dispatch)
                    dispatch.answer(questionId, answer === 1)
            }, rejectText, acceptText)
            // Closed without an answer (Escape): that invitee is dropped and the others go on.
            if (popup)
                popup.closed.connect(() => Qt.callLater(() => {
                    if (dispatch && dispatch.pending && dispatch.pending.id === questionId)
                        dispatch.dropPending()
                }))
        }
        onRefused: (title, text, retry) => mainWindow.showInformationPopup(title, text, false)
    }
    Component {
        id: addParticipantComponent

        AddParticipantsForm {
            id: addParticipantLayout

            searchBarColor: DefaultStyle.grey_0
            searchBarBorderColor: DefaultStyle.grey_200
            onSelectedParticipantsCountChanged: {
                participantControl.panel.headerSubtitleText = participantControl.selectedSubtitle(selectedParticipantsCount)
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
