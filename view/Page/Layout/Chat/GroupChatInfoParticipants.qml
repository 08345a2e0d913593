import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The participants of a group conversation in its details, collapsible, with a menu per
// participant (contact, admin rights, address, removal) and the way into the participant
// editor. Admin actions only for an admin of a conversation that is not read-only; what the
// room does with a request shows only once the conversation reports it.
ColumnLayout {
    id: root

    property string title: ""
    property var participants: []
    property var chatGui: null
    readonly property bool isGroupEditable: !!chatGui && !!chatGui.core && chatGui.core.meAdmin && !chatGui.core.isReadOnly

    signal manageParticipantsRequested()

    spacing: 0

    RowLayout {
        Layout.fillWidth: true

        Text {
            objectName: "participantsTitle"
            Layout.topMargin: Utils.getSizeWithScreenRatio(5)
            text: root.title
            font: Typography.h4
            color: DefaultStyle.main2_600
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
        }
        BigButton {
            id: expandButton

            objectName: "participantsExpandButton"
            style: ButtonStyle.noBackground
            checkable: true
            checked: true
            icon.source: checked ? AppIcons.upArrow : AppIcons.downArrow
            Accessible.name: root.title
        }
    }
    Rectangle {
        objectName: "participantsCard"
        visible: expandButton.checked
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(9)
        Layout.preferredHeight: participantsColumn.implicitHeight + Utils.getSizeWithScreenRatio(15)
        color: DefaultStyle.grey_100
        radius: Utils.getSizeWithScreenRatio(15)

        ColumnLayout {
            id: participantsColumn

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: Utils.getSizeWithScreenRatio(16)

            Item {
                Layout.topMargin: Utils.getSizeWithScreenRatio(7)
                Layout.preferredHeight: 0
            }
            Repeater {
                model: ParticipantInfoProxy {
                    chat: root.chatGui
                }

                delegate: RowLayout {
                    id: participantRow

                    required property var modelData
                    readonly property var participantGui: modelData
                    readonly property var participantCore: modelData ? modelData.core : null
                    readonly property string sipAddress: participantCore ? String(participantCore.sipAddress ?? "") : ""
                    readonly property string displayName: participantCore ? String(participantCore.displayName ?? "") : ""
                    readonly property var contactObj: sipAddress !== "" ? UtilsCpp.findFriendByAddress(sipAddress) : null
                    readonly property var contact: contactObj && contactObj.value ? contactObj.value : null
                    readonly property bool isAppFriend: !!contact && !!contact.core && contact.core.isAppFriend

                    objectName: "groupParticipantRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: Utils.getSizeWithScreenRatio(17)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
                    spacing: Utils.getSizeWithScreenRatio(10)

                    Avatar {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                        contact: participantRow.contact
                        _address: participantRow.contact ? "" : participantRow.sipAddress
                        displayNameVal: participantRow.displayName
                        shadowEnabled: false
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(56)

                        ColumnLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Utils.getSizeWithScreenRatio(2)

                            Text {
                                objectName: "groupParticipantName"
                                Layout.fillWidth: true
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                                privacySensitive: true
                                identityText: participantRow.displayName
                                font: Typography.p1
                                color: DefaultStyle.main2_700
                            }
                            Text {
                                objectName: "groupParticipantAdminMark"
                                visible: participantRow.participantCore ? participantRow.participantCore.isAdmin === true : false
                                text: Utils.textOr(qsTr("group_infos_participant_is_admin"), "group_infos_participant_is_admin", "Admin")
                                font: Typography.p3
                                color: DefaultStyle.main2_500_main
                            }
                        }
                    }
                    PopupButton {
                        id: optionsButton

                        objectName: "groupParticipantOptions"
                        popUpTitle: UtilsCpp.maskPhone(Utils.textOr(qsTr("participant_options_accessible_name"), "participant_options_accessible_name",
                                                                    "Options for %1").arg(participantRow.displayName), SettingsCpp.privacyMode)
                        popup.x: width
                        popup.padding: Utils.getSizeWithScreenRatio(10)
                        popup.contentItem: FocusScope {
                            implicitWidth: menuColumn.implicitWidth
                            implicitHeight: menuColumn.implicitHeight
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Left || event.key === Qt.Key_Escape) {
                                    event.accepted = true
                                    optionsButton.close()
                                }
                            }

                            ColumnLayout {
                                id: menuColumn

                                anchors.fill: parent
                                spacing: 0

                                IconLabelButton {
                                    objectName: "participantMenuContact"
                                    Layout.fillWidth: true
                                    style: ButtonStyle.noBackground
                                    icon.width: Utils.getSizeWithScreenRatio(32)
                                    icon.height: Utils.getSizeWithScreenRatio(32)
                                    icon.source: participantRow.isAppFriend ? AppIcons.adressBook : AppIcons.plusCircle
                                    text: participantRow.isAppFriend
                                          ? Utils.textOr(qsTr("menu_see_existing_contact"), "menu_see_existing_contact", "Show contact")
                                          : Utils.textOr(qsTr("menu_add_address_to_contacts"), "menu_add_address_to_contacts", "Add to contacts")
                                    onClicked: {
                                        optionsButton.close()
                                        const main = UtilsCpp.getMainWindow()
                                        if (!main)
                                            return
                                        if (participantRow.isAppFriend)
                                            main.displayContactPage(participantRow.sipAddress)
                                        else
                                            main.displayCreateContactPage("", participantRow.sipAddress)
                                    }
                                }
                                IconLabelButton {
                                    objectName: "participantMenuAdmin"
                                    visible: root.isGroupEditable
                                    Layout.fillWidth: true
                                    style: ButtonStyle.noBackground
                                    icon.width: Utils.getSizeWithScreenRatio(32)
                                    icon.height: Utils.getSizeWithScreenRatio(32)
                                    icon.source: AppIcons.profile
                                    text: participantRow.participantCore && participantRow.participantCore.isAdmin
                                          ? Utils.textOr(qsTr("group_infos_remove_admin_rights"), "group_infos_remove_admin_rights", "Remove admin rights")
                                          : Utils.textOr(qsTr("group_infos_give_admin_rights"), "group_infos_give_admin_rights", "Give admin rights")
                                    onClicked: {
                                        optionsButton.close()
                                        if (root.chatGui && root.chatGui.core)
                                            root.chatGui.core.lToggleParticipantAdminStatus(participantRow.sipAddress)
                                    }
                                }
                                IconLabelButton {
                                    objectName: "participantMenuCopy"
                                    Layout.fillWidth: true
                                    style: ButtonStyle.noBackground
                                    icon.width: Utils.getSizeWithScreenRatio(32)
                                    icon.height: Utils.getSizeWithScreenRatio(32)
                                    icon.source: AppIcons.copy
                                    text: Utils.textOr(qsTr("group_infos_copy_sip_address"), "group_infos_copy_sip_address", "Copy line address")
                                    onClicked: {
                                        optionsButton.close()
                                        UtilsCpp.copyToClipboard(participantRow.sipAddress)
                                    }
                                }
                                Rectangle {
                                    visible: root.isGroupEditable
                                    Layout.fillWidth: true
                                    Layout.leftMargin: Utils.getSizeWithScreenRatio(17)
                                    Layout.preferredHeight: 1
                                    color: DefaultStyle.main2_200
                                }
                                IconLabelButton {
                                    objectName: "participantMenuRemove"
                                    visible: root.isGroupEditable
                                    Layout.fillWidth: true
                                    style: ButtonStyle.hoveredBackgroundRed
                                    icon.width: Utils.getSizeWithScreenRatio(32)
                                    icon.height: Utils.getSizeWithScreenRatio(32)
                                    icon.source: AppIcons.trashCan
                                    text: Utils.textOr(qsTr("group_infos_remove_participant"), "group_infos_remove_participant", "Remove participant")
                                    onClicked: {
                                        optionsButton.close()
                                        const main = UtilsCpp.getMainWindow()
                                        const address = participantRow.sipAddress
                                        const chat = root.chatGui
                                        if (!main)
                                            return
                                        main.showConfirmationLambdaPopup(
                                            Utils.textOr(qsTr("group_infos_remove_participants_toast_title"), "group_infos_remove_participants_toast_title",
                                                         "Remove participant ?"),
                                            Utils.textOr(qsTr("group_infos_remove_participants_toast_message"), "group_infos_remove_participants_toast_message",
                                                         "Participant will be removed from chat room."),
                                            "", answer => {
                                                if (answer === 1 && chat && chat.core)
                                                    chat.core.lRemoveParticipant(address)
                                            })
                                    }
                                }
                            }
                        }
                    }
                }
            }
            MediumButton {
                objectName: "manageParticipantsButton"
                visible: root.isGroupEditable
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
                style: ButtonStyle.secondary
                icon.source: AppIcons.plusCircle
                text: Utils.textOr(qsTr("group_infos_manage_participants_title"), "group_infos_manage_participants_title", "Manage participants")
                onClicked: root.manageParticipantsRequested()
            }
        }
    }
}
