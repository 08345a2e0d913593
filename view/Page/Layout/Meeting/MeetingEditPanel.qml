import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The meetings page's panel in which a stored meeting is changed and saved: the subject in the
// header beside Back and Save, the form in edit mode beneath, the checks before saving and the
// progress and outcome that follow the meeting's scheduler. Pushed on the page's right stack
// over the meeting's details: meetingPage is the page (its selected meeting and its
// addParticipantsValidated signal), container that stack. Cancel in the progress popup reads
// the stored meeting back into the form; the update goes on and the panel stays.
FocusScope {
    id: root

    property var conferenceInfoGui: null
    property var meetingPage: null
    readonly property var core: conferenceInfoGui ? conferenceInfoGui.core : null
    // The title field and Save act on the page's selection, which is this panel's meeting.
    readonly property var selectedCore: meetingPage && meetingPage.selectedConference ? meetingPage.selectedConference.core : core
    property var container: meetingPage && meetingPage.rightPanelStackView ? meetingPage.rightPanelStackView : null
    readonly property alias form: meetingForm

    function text(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    function mainWindow(): var {
        return UtilsCpp.getMainWindow()
    }
    function pop(): void {
        if (container && container.currentItem === root)
            container.pop()
    }
    function save(): void {
        const meeting = selectedCore
        if (!meeting)
            return
        if (meeting.subject === "" || meeting.participantCount === 0) {
            UtilsCpp.showInformationPopup(text("information_popup_error_title", "Error"),
                                          text("meeting_schedule_mandatory_field_not_filled_toast",
                                               "Please fill the title and select at least one participant"), false)
            return
        }
        if (meeting.duration <= 0) {
            UtilsCpp.showInformationPopup(text("information_popup_error_title", "Error"),
                                          text("meeting_schedule_duration_error_toast",
                                               "The end of the conference must be more recent than its beginning"), false)
            return
        }
        meeting.save()
    }

    objectName: "editConf"

    Connections {
        target: root.core

        function onConferenceSchedulerStateChanged(): void {
            const state = root.core.schedulerState
            const window = root.mainWindow()
            root.enabled = state !== TavrelEnums.ConferenceSchedulerState.AllocationPending
            if (state === TavrelEnums.ConferenceSchedulerState.Ready) {
                if (window)
                    window.closeLoadingPopup()
                root.pop()
                UtilsCpp.showInformationPopup(root.text("saved", "Saved"), root.text("meeting_info_updated_toast", "Meeting updated"), true)
            } else if (state === TavrelEnums.ConferenceSchedulerState.AllocationPending
                       || state === TavrelEnums.ConferenceSchedulerState.Updating) {
                if (window)
                    window.showLoadingPopup(root.text("meeting_schedule_edit_in_progress", "Meeting update in progress…"), true,
                                            () => { if (root.core) root.core.undo() })
            } else if (state === TavrelEnums.ConferenceSchedulerState.Error) {
                UtilsCpp.showInformationPopup(root.text("information_popup_error_title", "Error"),
                                              root.text("meeting_failed_to_edit_toast", "Failed to update meeting !"), false)
                if (window)
                    window.closeLoadingPopup()
            }
        }
        function onSaveFailed(): void {
            const window = root.mainWindow()
            if (window)
                window.closeLoadingPopup()
        }
    }
    Connections {
        target: root.meetingPage

        function onAddParticipantsValidated(selectedParticipants: var): void {
            if (root.core)
                root.core.resetParticipants(selectedParticipants)
            if (root.container && root.container.currentItem !== root)
                root.container.pop()
        }
    }
    Component {
        id: addParticipants

        AddParticipantsPanel {}
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Utils.getSizeWithScreenRatio(393)
        spacing: 0

        Section {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter
            content: RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(16)

                Button {
                    id: backButton

                    objectName: "editMeetingBackButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Accessible.name: root.text("panel_back_accessible_name", "Back")
                    KeyNavigation.left: saveButton
                    KeyNavigation.right: titleField
                    KeyNavigation.up: meetingForm
                    KeyNavigation.down: meetingForm
                    onClicked: {
                        if (root.core)
                            root.core.undo()
                        root.pop()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Utils.getSizeWithScreenRatio(8)

                    EffectImage {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                        imageSource: AppIcons.videoconference
                        colorizationColor: DefaultStyle.main2_600
                    }
                    TextInput {
                        id: titleField

                        objectName: "editMeetingTitleField"
                        Layout.fillWidth: true
                        clip: true
                        activeFocusOnTab: true
                        maximumLength: meetingForm.subjectMaximumLength
                        color: DefaultStyle.main2_600
                        selectionColor: DefaultStyle.main1_500_main
                        selectedTextColor: DefaultStyle.grey_0
                        font.family: DefaultStyle.defaultFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(20)
                        font.weight: Typography.h4.weight
                        Accessible.role: Accessible.EditableText
                        Accessible.name: root.text("meeting_title_accessible_name", "Meeting title")
                        KeyNavigation.left: backButton
                        KeyNavigation.right: saveButton
                        KeyNavigation.up: meetingForm
                        KeyNavigation.down: meetingForm
                        Component.onCompleted: text = root.selectedCore ? root.selectedCore.subject : ""
                        onActiveFocusChanged: {
                            if (activeFocus)
                                selectAll()
                        }
                        onTextEdited: {
                            if (root.selectedCore)
                                root.selectedCore.subject = text
                        }
                    }
                    SmallButton {
                        id: saveButton

                        objectName: "editMeetingSaveButton"
                        focus: true
                        style: ButtonStyle.main
                        text: root.text("save", "Save")
                        KeyNavigation.left: titleField
                        KeyNavigation.right: backButton
                        KeyNavigation.up: meetingForm
                        KeyNavigation.down: meetingForm
                        onClicked: root.save()
                    }
                }
            }
        }
        MeetingForm {
            id: meetingForm

            objectName: "editMeetingForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            isCreation: false
            conferenceInfoGui: root.conferenceInfoGui
            onAddParticipantsRequested: {
                if (root.container)
                    root.container.push(addParticipants, {
                        "conferenceInfoGui": root.conferenceInfoGui,
                        "container": root.container,
                        "overridenWidth": Utils.getSizeWithScreenRatio(393),
                        "meetingPage": root.meetingPage
                    })
            }
        }
    }
}
