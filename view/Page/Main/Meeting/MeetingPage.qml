import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The meetings of the default account: on the left a stack holding the meetings list (or the
// new-meeting form over it), on the right the selected meeting's details (or its edit form).
// A change of the selection rebuilds the right side; the confirmation before a cancel or a
// deletion belongs to the page.
AbstractMainPage {
    id: root

    property var selectedConference: null
    property bool listHasNoItem: false
    readonly property alias leftPanelStackView: leftPanelStackView
    readonly property alias cancelAndDeleteConfDialog: cancelAndDeleteConfDialog
    readonly property var leftCurrentItem: leftPanelStackView.currentItem
    readonly property var rightCurrentItem: rightPanelStackView.currentItem
    readonly property var meetingList: leftCurrentItem && leftCurrentItem.objectName === "listLayout" ? leftCurrentItem.meetingList : null
    readonly property string searchText: meetingList ? meetingList.searchBarText : ""
    // The meeting last handed to a form: its invitations that did not go are told here.
    property var scheduledMeeting: null
    // A meeting the new-meeting panel just created: the list selects it once it holds it.
    property var createdMeeting: null
    // The selection the right side was last built for.
    property var shownConference: null

    signal addParticipantsValidated(var selectedParticipants)

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    function forceActiveFocus(reason: var): void {
        const panel = leftPanelStackView.currentItem
        if (panel && panel.newConfButton)
            panel.newConfButton.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    function newMeeting(): var {
        const meeting = Qt.createQmlObject("import Tavrel; ConferenceInfoGui {}", root)
        selectedConference = meeting
        scheduledMeeting = meeting
        return meeting
    }
    function createPreFilledMeeting(subject: string, addresses: var): void {
        const meeting = newMeeting()
        meeting.core.resetParticipants(addresses)
        meeting.core.subject = subject
        const panel = leftPanelStackView.push(createConf, { "conferenceInfoGui": meeting })
        if (panel)
            panel.forceActiveFocus()
    }
    function editConference(confInfoGui: var): void {
        if (confInfoGui === undefined || confInfoGui === null) {
            const meeting = newMeeting()
            const panel = leftPanelStackView.push(createConf, { "conferenceInfoGui": meeting })
            if (panel)
                panel.forceActiveFocus()
            return
        }
        selectedConference = confInfoGui
        scheduledMeeting = confInfoGui
        const panel = rightPanelStackView.push(editConf, { "conferenceInfoGui": confInfoGui })
        if (panel)
            panel.forceActiveFocus()
    }
    // Two handles of one meeting: the same object, or the same address (each reload of the
    // list makes new objects for the meetings it held).
    function sameMeeting(a: var, b: var): bool {
        if (!a || !b || !a.core || !b.core)
            return false
        return a.core === b.core || (a.core.uri !== "" && a.core.uri === b.core.uri)
    }
    // The list's selection becomes the page's, except a new handle of the meeting being edited:
    // the edit panel saves the object it edited, not the list's new one.
    function followListSelection(listSelection: var): void {
        if (rightCurrentItem && rightCurrentItem.objectName === "editConf" && sameMeeting(listSelection, selectedConference))
            return
        selectedConference = listSelection
    }
    // The right side follows the selection: emptied, then the details of a stored meeting,
    // unless the new-meeting form is open on the left. A new handle of the meeting already
    // shown keeps the panels, which read the page's selection.
    function showSelection(): void {
        const previous = shownConference
        shownConference = selectedConference
        if (rightPanelStackView.depth > 0 && sameMeeting(previous, selectedConference))
            return
        rightPanelStackView.clear()
        if (leftCurrentItem && leftCurrentItem.objectName === "createConf")
            return
        if (selectedConference && selectedConference.core && selectedConference.core.haveModel)
            rightPanelStackView.push(meetingDetail, {}, Control.StackView.Immediate)
    }

    objectName: "meetingPage"
    noItemButtonText: tr("meetings_add", "Create meeting")
    emptyListText: tr("meetings_list_empty", "No meeting")
    newItemIconSource: AppIcons.plusCircle
    rightPanelColor: selectedConference ? DefaultStyle.grey_0 : DefaultStyle.grey_100
    showDefaultItem: leftCurrentItem !== null && leftCurrentItem.objectName === "listLayout" && listHasNoItem
                     && searchText === "" && !(meetingList && meetingList.loading)
    rightPanelStackTopMargin: Utils.getSizeWithScreenRatio(45)
    rightPanelStackBottomMargin: Utils.getSizeWithScreenRatio(30)

    onSelectedConferenceChanged: showSelection()
    onNoItemButtonPressed: editConference()
    onVisibleChanged: {
        if (visible)
            return
        leftPanelStackView.clear()
        leftPanelStackView.push(listLayout, {}, Control.StackView.Immediate)
    }

    Connections {
        target: root.scheduledMeeting ? root.scheduledMeeting.core : null
        ignoreUnknownSignals: true
        function onInvitationsFailed(addresses) {
            const names = addresses.map(address => UtilsCpp.maskPhone(address, SettingsCpp.privacyMode)).join(", ")
            UtilsCpp.showInformationPopup(root.tr("information_popup_error_title", "Error"),
                                          root.tr("meeting_invitations_failed_toast", "These invitations were not sent: %1").arg(names),
                                          false)
        }
    }

    leftPanelContent: Control.StackView {
        id: leftPanelStackView

        objectName: "leftPanelStackView"
        clip: true
        initialItem: listLayout
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
    }

    Component {
        id: listLayout

        FocusScope {
            id: listPanel

            readonly property alias newConfButton: newConfButton
            readonly property alias meetingList: conferenceList
            readonly property alias searchBar: searchBar
            readonly property bool listIsEmpty: conferenceList.count === 0
                                                || (conferenceList.count === 1 && !conferenceList.haveCurrentDate)

            objectName: "listLayout"
            enabled: !(root.rightCurrentItem && root.rightCurrentItem.objectName === "editConf")

            onListIsEmptyChanged: root.listHasNoItem = listIsEmpty
            Component.onCompleted: root.listHasNoItem = listIsEmpty
            Control.StackView.onDeactivated: root.selectedConference = null
            Control.StackView.onActivated: {
                root.selectedConference = conferenceList.selectedConference
                if (root.createdMeeting) {
                    conferenceList.selectMeeting(root.createdMeeting)
                    root.createdMeeting = null
                }
            }

            Connections {
                target: conferenceList
                function onSelectedConferenceChanged() {
                    root.followListSelection(conferenceList.selectedConference)
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(16)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(39)
                    Layout.fillHeight: false

                    Text {
                        objectName: "meetingsTitle"
                        text: root.tr("meetings_list_title", "Meetings")
                        maximumLineCount: 1
                        color: DefaultStyle.main2_700
                        font.pixelSize: Typography.h2.pixelSize
                        font.weight: Typography.h2.weight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Layout.fillWidth: true
                    }
                    Button {
                        id: newConfButton

                        objectName: "newMeetingButton"
                        style: ButtonStyle.noBackground
                        icon.source: AppIcons.plusCircle
                        icon.width: Utils.getSizeWithScreenRatio(28)
                        icon.height: Utils.getSizeWithScreenRatio(28)
                        focus: true
                        Accessible.name: root.tr("new_meeting_acccessibility_label", "New meeting")
                        KeyNavigation.down: todayButton
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(28)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
                        onClicked: root.editConference()
                    }
                }
                RowLayout {
                    objectName: "meetingSearchRow"
                    readonly property bool shown: conferenceList.count !== 0 || searchBar.text.length !== 0

                    visible: shown
                    spacing: Utils.getSizeWithScreenRatio(11)
                    Layout.topMargin: Utils.getSizeWithScreenRatio(18)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(38)

                    Button {
                        id: todayButton

                        objectName: "goToTodayButton"
                        visible: parent.shown
                        style: ButtonStyle.noBackground
                        icon.source: AppIcons.calendar
                        Accessible.name: root.tr("meeting_scroll_to_today_accessible_name", "Go to today")
                        KeyNavigation.up: newConfButton
                        KeyNavigation.down: searchBar
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
                        Layout.preferredHeight: visible ? Utils.getSizeWithScreenRatio(32) : 0
                        onClicked: conferenceList.scrollToCurrentDate()
                    }
                    SearchBar {
                        id: searchBar

                        objectName: "meetingSearchBar"
                        visible: parent.shown
                        placeholderText: root.tr("meetings_search_hint", "Find meeting")
                        KeyNavigation.up: todayButton
                        KeyNavigation.down: conferenceList
                        Layout.fillWidth: true
                    }
                }
                Text {
                    objectName: "meetingEmptyText"
                    visible: conferenceList.count === 0 && !conferenceList.loading
                    text: searchBar.text.length !== 0 ? root.tr("list_filter_no_result_found", "No result…")
                                                      : root.tr("meetings_empty_list", "No meeting")
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Typography.h4.pixelSize
                    font.weight: Typography.h4.weight
                    Layout.topMargin: Utils.getSizeWithScreenRatio(137)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                MeetingListView {
                    id: conferenceList

                    searchBarText: searchBar.text
                    visible: count !== 0 || loading
                    Layout.topMargin: Utils.getSizeWithScreenRatio(14)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Keys.onPressed: event => {
                                        if (event.key === Qt.Key_Escape) {
                                            searchBar.forceActiveFocus(Qt.ShortcutFocusReason)
                                            event.accepted = true
                                        } else if (event.key === Qt.Key_Right && root.rightCurrentItem) {
                                            root.rightCurrentItem.forceActiveFocus(Qt.TabFocusReason)
                                            event.accepted = true
                                        }
                                    }
                    onMeetingDeletionRequested: (confInfo, canCancel) => {
                                                    cancelAndDeleteConfDialog.confInfoToDelete = confInfo
                                                    cancelAndDeleteConfDialog.cancel = canCancel
                                                    cancelAndDeleteConfDialog.open()
                                                }
                }
            }
        }
    }

    Component {
        id: createConf

        NewMeetingPanel {
            meetingPage: root
        }
    }
    Component {
        id: editConf

        MeetingEditPanel {
            meetingPage: root
        }
    }
    Component {
        id: meetingDetail

        MeetingDetails {
            page: root
        }
    }

    Dialog {
        id: cancelAndDeleteConfDialog

        property var confInfoToDelete: null
        property bool cancel: false

        signal cancelRequested()

        objectName: "cancelAndDeleteConfDialog"
        text: cancel ? root.tr("meeting_schedule_cancel_dialog_message", "Would you like to cancel and delete this meeting?")
                     : root.tr("meeting_schedule_delete_dialog_message", "Would you like to delete this meeting?")
        Accessible.name: text
        buttons: [
            BigButton {
                objectName: "cancelAndDeleteButton"
                visible: cancelAndDeleteConfDialog.cancel
                style: ButtonStyle.main
                text: root.tr("meeting_schedule_cancel_and_delete_action", "Cancel and delete")
                Accessible.name: text
                onClicked: {
                    cancelAndDeleteConfDialog.cancelRequested()
                    cancelAndDeleteConfDialog.accepted()
                    cancelAndDeleteConfDialog.close()
                }
            },
            BigButton {
                objectName: "deleteOnlyButton"
                style: ButtonStyle.main
                text: cancelAndDeleteConfDialog.cancel ? root.tr("meeting_schedule_delete_only_action", "Delete only")
                                                       : root.tr("meeting_schedule_delete_action", "Delete")
                Accessible.name: text
                onClicked: {
                    cancelAndDeleteConfDialog.accepted()
                    cancelAndDeleteConfDialog.close()
                }
            },
            BigButton {
                objectName: "deleteBackButton"
                style: ButtonStyle.secondary
                text: root.tr("back_action", "Back")
                Accessible.name: text
                onClicked: {
                    cancelAndDeleteConfDialog.rejected()
                    cancelAndDeleteConfDialog.close()
                }
            }
        ]
        onCancelRequested: {
            if (confInfoToDelete && confInfoToDelete.core)
                confInfoToDelete.core.lCancelConferenceInfo()
        }
        onAccepted: {
            if (root.selectedConference && confInfoToDelete && root.selectedConference.core === confInfoToDelete.core)
                root.selectedConference = null
            if (confInfoToDelete && confInfoToDelete.core)
                confInfoToDelete.core.lDeleteConferenceInfo()
        }
    }
}
