import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// An admin edits a group's whole participant set at once: the current participants are picked
// in the contact picker, Apply sends the list and the conversation works out what to add and
// remove. The window waits until the conversation reports its participants changed, which
// ends the panel. The wait has a Cancel and a time limit: when the room never confirms, the
// user is told the change was not confirmed and the window is free again.
Rectangle {
    id: root

    property var chatGui: null
    property bool isDone: false
    // How long the window waits for the room to confirm an accepted change.
    property int confirmationTimeoutMs: 30000
    readonly property bool waiting: confirmationTimer.running

    signal done()

    function apply(): void {
        if (chatGui && chatGui.core)
            chatGui.core.participantsAddresses = participantsForm.selectedParticipants
    }
    function stopWaiting(): void {
        if (!confirmationTimer.running)
            return
        confirmationTimer.stop()
        mainWindow.closeLoadingPopup()
    }

    color: DefaultStyle.grey_0
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.topMargin: Utils.getSizeWithScreenRatio(9)
    Layout.leftMargin: Utils.getSizeWithScreenRatio(17)
    Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
    implicitHeight: content.implicitHeight
    // Gone while waiting (the panel closed): the window is not left behind its popup.
    Component.onDestruction: stopWaiting()

    Connections {
        target: root.chatGui ? root.chatGui.core : null

        function onParticipantAddressesChanged(success: bool): void {
            if (!success) {
                UtilsCpp.showInformationPopup(Utils.textOr(qsTr("info_popup_error_title"), "info_popup_error_title", "Error"),
                                              Utils.textOr(qsTr("info_popup_manage_participant_error_message"),
                                                           "info_popup_manage_participant_error_message", "Error while setting participants !"),
                                              false)
            } else if (!root.isDone) {
                mainWindow.showLoadingPopup(Utils.textOr(qsTr("manage_participant_waiting_popup"), "manage_participant_waiting_popup",
                                                         "Updating participants ..."), true, () => root.stopWaiting())
                confirmationTimer.restart()
            }
        }
        function onParticipantsChanged(): void {
            root.stopWaiting()
            root.isDone = true
            root.done()
        }
    }
    Timer {
        id: confirmationTimer

        interval: root.confirmationTimeoutMs
        onTriggered: {
            mainWindow.closeLoadingPopup()
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("info_popup_error_title"), "info_popup_error_title", "Error"),
                                          Utils.textOr(qsTr("info_popup_manage_participant_not_confirmed_message"),
                                                       "info_popup_manage_participant_not_confirmed_message",
                                                       "The change of participants was not confirmed."), false)
        }
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(17)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(10)
        anchors.topMargin: Utils.getSizeWithScreenRatio(17)
        spacing: Utils.getSizeWithScreenRatio(5)

        RowLayout {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(5)

            BigButton {
                objectName: "manageParticipantsBackButton"
                style: ButtonStyle.noBackground
                icon.source: AppIcons.leftArrow
                Accessible.name: Utils.textOr(qsTr("panel_back_accessible_name"), "panel_back_accessible_name", "Back")
                onClicked: root.done()
            }
            Text {
                Layout.fillWidth: true
                text: Utils.textOr(qsTr("group_infos_manage_participants"), "group_infos_manage_participants", "Participants")
                color: DefaultStyle.main2_600
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                font: Typography.h4
                Accessible.role: Accessible.Heading
            }
            MediumButton {
                objectName: "manageParticipantsApplyButton"
                text: Utils.textOr(qsTr("apply_button_text"), "apply_button_text", "Apply")
                onClicked: root.apply()
            }
        }
        AddParticipantsForm {
            id: participantsForm

            objectName: "manageParticipantsForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(9)
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(17)
            Layout.alignment: Qt.AlignVCenter
            focus: true
            selectedParticipants: root.chatGui && root.chatGui.core ? root.chatGui.core.participantsAddresses : []
            // Shown again: the unsent selection goes, the current participants come back.
            onVisibleChanged: {
                if (visible)
                    selectedParticipants = root.chatGui && root.chatGui.core ? root.chatGui.core.participantsAddresses : []
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
