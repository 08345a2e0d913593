import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel

// Test fixture, not a product window: the meeting form and its pickers alone, and the form
// panels on two stacks as the meetings page hosts them (the page's selection, its stacks and
// its addParticipantsValidated signal), in a window of the application's own kind.
AbstractWindow {
    id: root

    property var selectedConference: null
    // The meeting a creation just made, for the page to select once its list shows it.
    property var createdMeeting: null
    property alias leftPanelStackView: leftStack
    property alias rightPanelStackView: rightStack
    // The form or picker shown alone, and its width.
    property Item shown: null
    property int formWidth: 393
    readonly property Item formArea: formArea

    signal addParticipantsValidated(var selectedParticipants)

    function newMeeting(): var {
        return meetingComp.createObject(root)
    }
    function clear(): void {
        if (shown)
            shown.destroy()
        shown = null
        leftStack.clear()
        rightStack.clear()
        selectedConference = null
    }
    function showForm(meeting: var, creation: bool): var {
        clear()
        shown = formComp.createObject(formArea, { "conferenceInfoGui": meeting, "isCreation": creation })
        return shown
    }
    function showTimeBox(): var {
        clear()
        shown = timeBoxComp.createObject(formArea)
        return shown
    }
    function openNewMeeting(meeting: var): var {
        clear()
        leftStack.push(standInComp, { "objectName": "listLayout" }, Control.StackView.Immediate)
        selectedConference = meeting
        const panel = leftStack.push(createConfComp, { "conferenceInfoGui": meeting }, Control.StackView.Immediate)
        panel.forceActiveFocus()
        return panel
    }
    function openEdit(meeting: var): var {
        clear()
        rightStack.push(standInComp, { "objectName": "detailsStandIn" }, Control.StackView.Immediate)
        selectedConference = meeting
        const panel = rightStack.push(editConfComp, { "conferenceInfoGui": meeting }, Control.StackView.Immediate)
        panel.forceActiveFocus()
        return panel
    }

    objectName: "meetingFormTestWindow"
    width: 900
    height: 760
    visible: true
    color: DefaultStyle.grey_0

    Component {
        id: meetingComp

        ConferenceInfoGui {}
    }
    // What lies beneath a panel on the page's stacks: the list, the meeting's details.
    Component {
        id: standInComp

        Item {}
    }
    Component {
        id: formComp

        MeetingForm {
            width: root.formWidth
        }
    }
    Component {
        id: timeBoxComp

        TimeComboBox {
            width: 94
            height: 30
        }
    }
    Component {
        id: createConfComp

        NewMeetingPanel {
            meetingPage: root
        }
    }
    Component {
        id: editConfComp

        MeetingEditPanel {
            meetingPage: root
        }
    }

    Item {
        id: formArea

        x: 24
        y: 24
        width: root.formWidth
        height: root.height - 48
    }
    Control.StackView {
        id: leftStack

        objectName: "leftPanelStackView"
        x: 45
        y: 24
        width: 404 - 45
        height: root.height - 48
        clip: true
    }
    Control.StackView {
        id: rightStack

        objectName: "rightPanelStackView"
        x: 470
        y: 45
        width: 393
        height: root.height - 75
    }
}
