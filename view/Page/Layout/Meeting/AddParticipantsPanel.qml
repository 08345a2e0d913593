import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The meetings page's participant picker: the picker form under a header with Back, the title,
// Apply and the count of picked addresses. It changes nothing itself: Apply hands the picked
// addresses to the page's addParticipantsValidated, and the panel beneath applies them and
// removes this one.
FocusScope {
    id: root

    // Width of the content column; 0 means the panel's own width.
    property int overridenWidth: 0
    property var container: null
    property var conferenceInfoGui: null
    property var meetingPage: null
    readonly property alias form: participantsForm

    function countText(count: int): string {
        return Utils.textOr(qsTr("group_call_participant_selected", "", count), "group_call_participant_selected",
                            count === 1 ? "%1 selected participant" : "%1 selected participants").arg(count)
    }

    objectName: "addParticipantsPanel"

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.overridenWidth !== 0 ? root.overridenWidth : root.width
        spacing: Utils.getSizeWithScreenRatio(18)

        ColumnLayout {
            Layout.preferredWidth: parent.width
            Layout.alignment: Qt.AlignHCenter
            spacing: Utils.getSizeWithScreenRatio(4)

            RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(10)

                Button {
                    id: backButton

                    objectName: "addParticipantsBackButton"
                    style: ButtonStyle.noBackgroundOrange
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    focus: !applyButton.enabled
                    Accessible.name: Utils.textOr(qsTr("panel_back_accessible_name"), "panel_back_accessible_name", "Back")
                    KeyNavigation.right: applyButton
                    KeyNavigation.down: participantsForm
                    onClicked: {
                        if (root.container)
                            root.container.pop()
                    }
                }
                Text {
                    objectName: "addParticipantsTitle"
                    Layout.fillWidth: true
                    text: Utils.textOr(qsTr("meeting_schedule_add_participants_title"), "meeting_schedule_add_participants_title",
                                       "Add participants")
                    color: DefaultStyle.main2_900
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    font.pixelSize: Utils.getSizeWithScreenRatio(18)
                    font.weight: Typography.h4.weight
                    Accessible.role: Accessible.Heading
                }
                SmallButton {
                    id: applyButton

                    objectName: "addParticipantsApplyButton"
                    style: ButtonStyle.main
                    enabled: participantsForm.selectedParticipantsCount > 0
                    focus: enabled
                    text: Utils.textOr(qsTr("meeting_schedule_add_participants_apply"), "meeting_schedule_add_participants_apply", "Apply")
                    KeyNavigation.left: backButton
                    KeyNavigation.down: participantsForm
                    onClicked: {
                        if (root.meetingPage)
                            root.meetingPage.addParticipantsValidated(participantsForm.selectedParticipants)
                    }
                }
            }
            Text {
                objectName: "addParticipantsCount"
                Layout.fillWidth: true
                Layout.leftMargin: backButton.width + Utils.getSizeWithScreenRatio(10)
                text: root.countText(participantsForm.selectedParticipantsCount)
                color: DefaultStyle.main2_500_main
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Utils.getSizeWithScreenRatio(300)
            }
        }
        AddParticipantsForm {
            id: participantsForm

            objectName: "addParticipantsForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            conferenceInfoGui: root.conferenceInfoGui
            participantscSrollBarRightMargin: 0
        }
    }
}
