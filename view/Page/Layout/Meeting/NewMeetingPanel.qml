import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The meetings page's panel in which a meeting not stored yet is filled in and created: the
// form in creation mode under a header with Back and Create, the checks before saving, and the
// progress and outcome that follow the meeting's scheduler. Pushed on the page's left stack:
// meetingPage is the page (its addParticipantsValidated signal), container that stack.
// Cancel in the progress popup calls the creation off until the scheduler has started; once it
// allocates or updates, Cancel only leaves the panel and the creation goes on.
FocusScope {
    id: root

    property var conferenceInfoGui: null
    property var meetingPage: null
    readonly property var core: conferenceInfoGui ? conferenceInfoGui.core : null
    property var container: meetingPage && meetingPage.leftPanelStackView ? meetingPage.leftPanelStackView : null
    // Set once the user called the creation off: later scheduler reports say nothing.
    property bool creationCalledOff: false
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
    function create(): void {
        if (!core)
            return
        if (core.subject === "" || core.participantCount === 0) {
            UtilsCpp.showInformationPopup(text("information_popup_error_title", "Error"),
                                          text("meeting_schedule_mandatory_field_not_filled_toast",
                                               "Please fill the title and select at least one participant"), false)
            return
        }
        if (core.duration <= 0) {
            UtilsCpp.showInformationPopup(text("information_popup_error_title", "Error"),
                                          text("meeting_schedule_duration_error_toast",
                                               "The end of the conference must be more recent than its beginning"), false)
            return
        }
        creationCalledOff = false
        core.save()
        showProgress(() => root.callOff())
    }
    function showProgress(cancelAction: var): void {
        const window = mainWindow()
        if (window)
            window.showLoadingPopup(text("meeting_schedule_creation_in_progress", "Creation in progress…"), true, cancelAction)
    }
    // The back end remembers a call-off made before the meeting exists and drops it once made;
    // the popup has closed itself, the panel stays.
    function callOff(): void {
        if (!core)
            return
        creationCalledOff = true
        core.lCancelCreation()
        root.enabled = true
    }

    objectName: "createConf"

    Connections {
        target: root.core

        function onConferenceSchedulerStateChanged(): void {
            const state = root.core.schedulerState
            const window = root.mainWindow()
            if (!root.creationCalledOff) {
                if (state === TavrelEnums.ConferenceSchedulerState.Ready) {
                    if (root.meetingPage)
                        root.meetingPage.createdMeeting = root.conferenceInfoGui
                    root.pop()
                    UtilsCpp.showInformationPopup(root.text("meeting_schedule_title", "New meeting"),
                                                  root.text("meeting_info_created_toast", "Meeting successfully created"), true)
                    if (window)
                        window.closeLoadingPopup()
                } else if (state === TavrelEnums.ConferenceSchedulerState.AllocationPending
                           || state === TavrelEnums.ConferenceSchedulerState.Updating) {
                    root.showProgress(() => root.pop())
                } else if (state === TavrelEnums.ConferenceSchedulerState.Error) {
                    UtilsCpp.showInformationPopup(root.text("information_popup_error_title", "Error"),
                                                  root.text("meeting_failed_to_schedule_toast", "Failed to create meeting!"), false)
                    if (window)
                        window.closeLoadingPopup()
                } else if (window) {
                    window.closeLoadingPopup()
                }
            }
            root.enabled = !root.creationCalledOff && state !== TavrelEnums.ConferenceSchedulerState.AllocationPending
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
        anchors.fill: parent
        spacing: Utils.getSizeWithScreenRatio(33)

        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: Utils.getSizeWithScreenRatio(35)
            spacing: Utils.getSizeWithScreenRatio(5)

            Button {
                id: backButton

                objectName: "newMeetingBackButton"
                focus: true
                style: ButtonStyle.noBackground
                icon.source: AppIcons.leftArrow
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                Accessible.name: root.text("panel_back_accessible_name", "Back")
                KeyNavigation.right: createButton
                KeyNavigation.down: meetingForm
                onClicked: {
                    if (root.core)
                        root.core.undo()
                    root.pop()
                }
            }
            Text {
                objectName: "newMeetingTitle"
                Layout.fillWidth: true
                text: root.text("meeting_schedule_title", "New meeting")
                color: DefaultStyle.main2_700
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                font.pixelSize: Typography.h3.pixelSize
                font.weight: Typography.h3.weight
                Accessible.role: Accessible.Heading
            }
            Item {
                Layout.fillWidth: true
            }
            SmallButton {
                id: createButton

                objectName: "newMeetingCreateButton"
                style: ButtonStyle.main
                text: root.text("create", "Create")
                KeyNavigation.left: backButton
                KeyNavigation.down: meetingForm
                onClicked: root.create()
            }
        }
        Control.ScrollView {
            id: scrollView

            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: meetingForm.height
            contentWidth: availableWidth
            Control.ScrollBar.horizontal.policy: Control.ScrollBar.AlwaysOff
            Control.ScrollBar.vertical: ScrollBar {
                parent: scrollView
                anchors.top: scrollView.top
                anchors.bottom: scrollView.bottom
                anchors.right: scrollView.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                visible: scrollView.contentHeight > scrollView.height
            }

            MeetingForm {
                id: meetingForm

                objectName: "newMeetingForm"
                width: scrollView.availableWidth - Utils.getSizeWithScreenRatio(35)
                isCreation: true
                conferenceInfoGui: root.conferenceInfoGui
                onAddParticipantsRequested: {
                    if (root.container)
                        root.container.push(addParticipants, {
                            "conferenceInfoGui": root.conferenceInfoGui,
                            "container": root.container,
                            "overridenWidth": root.container.width,
                            "meetingPage": root.meetingPage
                        })
                }
            }
        }
    }
}
