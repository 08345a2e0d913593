import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The form that names a new group conversation and picks its participants. It creates
// nothing and checks nothing but the participant count: its host reads the name and the
// picked addresses on groupCreationRequested, checks them and asks for the conversation.
FocusScope {
    id: root

    property alias addParticipantsLayout: addParticipantsLayout
    property alias groupNameItem: groupNameItem
    property alias groupName: groupName
    property string formTitle: ""
    property string createGroupButtonText: ""
    property int selectedParticipantsCount: 0

    signal returnRequested()
    signal groupCreationRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(10)
            Layout.fillWidth: true

            Button {
                id: backButton

                objectName: "groupFormBackButton"
                style: ButtonStyle.noBackgroundOrange
                icon.source: AppIcons.leftArrow
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                Accessible.name: Utils.textOr(qsTr("return_accessible_name"), "return_accessible_name", "Return")
                KeyNavigation.down: groupName
                KeyNavigation.left: createButton
                KeyNavigation.right: createButton
                onClicked: root.returnRequested()
            }
            Text {
                objectName: "groupFormTitle"
                text: root.formTitle
                maximumLineCount: 1
                color: DefaultStyle.main2_900
                font.pixelSize: Utils.getSizeWithScreenRatio(18)
                font.weight: Typography.h4.weight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            SmallButton {
                id: createButton

                objectName: "groupFormCreateButton"
                style: ButtonStyle.main
                text: root.createGroupButtonText
                enabled: root.selectedParticipantsCount !== 0
                Layout.rightMargin: Utils.getSizeWithScreenRatio(21)
                KeyNavigation.down: addParticipantsLayout
                KeyNavigation.left: backButton
                KeyNavigation.right: backButton
                onClicked: root.groupCreationRequested()
            }
        }
        FormItemLayout {
            id: groupNameItem

            objectName: "groupNameItem"
            enableErrorText: true
            label: Utils.textOr(qsTr("group_start_dialog_subject_hint"), "group_start_dialog_subject_hint", "Group name")
            labelIndication: Utils.textOr(qsTr("required"), "required", "Required")
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(18)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(38)
            contentItem: TextField {
                id: groupName

                objectName: "groupNameField"
                width: groupNameItem.width
                height: Utils.getSizeWithScreenRatio(49)
                // Within its wrapper only: when the form gets the focus, the picker has it.
                focus: true
                isError: groupNameItem.errorMessage !== ""
                accessibleName: Utils.textOr(qsTr("group_start_dialog_subject_hint"), "group_start_dialog_subject_hint", "Group name")
                KeyNavigation.down: addParticipantsLayout
            }
        }
        AddParticipantsForm {
            id: addParticipantsLayout

            objectName: "groupFormParticipants"
            focus: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(15)
            onSelectedParticipantsCountChanged: root.selectedParticipantsCount = selectedParticipantsCount
        }
    }
}
