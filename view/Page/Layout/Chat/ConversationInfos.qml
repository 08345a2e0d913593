import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The details of one conversation: who it is, the quick actions (call, mute, meeting or
// contact), a group's participants, the shared files and the conversation-wide actions. It
// never navigates: it asks its host (the side panel) or the conversation.
ColumnLayout {
    id: root

    property var chatGui: null
    readonly property var chatCore: chatGui ? chatGui.core : null
    property var contactObj: chatCore ? UtilsCpp.findFriendByAddress(chatCore.peerAddress) : null
    property var contact: contactObj && contactObj.value ? contactObj.value : null
    property bool isAppFriend: !!contact && !!contact.core && contact.core.isAppFriend
    property bool isGroup: !!chatCore && chatCore.isGroupChat
    readonly property bool readOnly: !!chatCore && chatCore.isReadOnly

    signal ephemeralSettingsRequested()
    signal showSharedFilesRequested(bool showMedias)
    signal manageParticipantsRequested()
    signal oneOneCall(bool video)
    signal groupCall()

    // The entry's text: the prefix (ending in ": ") then the lifetime.
    function ephemeralText(prefixId: string, offId: string): string {
        if (chatCore && chatCore.ephemeralEnabled)
            return Utils.textOr(qsTr(prefixId), prefixId, "Ephemeral messages : ") + UtilsCpp.getEphemeralFormatedTime(chatCore.ephemeralLifetime)
        return Utils.textOr(qsTr(offId), offId, "Enable ephemeral messages")
    }
    // The window's confirmation; the action runs on Confirm only.
    function confirm(title: string, messageId: string, action: var): void {
        mainWindow.showConfirmationLambdaPopup(title,
                                               Utils.textOr(qsTr(messageId), messageId,
                                                            "All the messages will be removed from the chat room. Do you want to continue ?"),
                                               "", answer => {
                                                   if (answer === 1)
                                                       action()
                                               })
    }

    spacing: 0

    Avatar {
        id: avatar

        objectName: "conversationAvatar"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(100)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
        contact: root.contact
        displayNameVal: root.chatCore ? String(root.chatCore.avatarUri ?? "") : ""
        secured: !!root.chatCore && root.chatCore.isSecured

        PopupButton {
            id: debugButton

            objectName: "roomAddressButton"
            anchors.top: parent.top
            anchors.right: parent.right
            z: 1
            icon.source: ""
            hoverEnabled: false
            activeFocusOnTab: false
            background: Item {}
            Accessible.ignored: true
            popup.contentItem: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(5)

                Text {
                    objectName: "roomAddressText"
                    privacySensitive: true
                    identityText: root.chatCore ? String(root.chatCore.chatRoomAddress ?? "") : ""
                    font: Typography.p2
                    color: DefaultStyle.main2_700
                }
                SmallButton {
                    objectName: "roomAddressCopyButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.copy
                    Accessible.name: Utils.textOr(qsTr("chat_copy_address_accessible_name"), "chat_copy_address_accessible_name", "Copy the address")
                    onClicked: {
                        UtilsCpp.copyToClipboard(root.chatCore ? String(root.chatCore.chatRoomAddress ?? "") : "")
                        debugButton.close()
                    }
                }
            }
            // Only a right-button press-and-hold opens it; any other press is absorbed.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressAndHold: mouse => {
                    if (mouse.button === Qt.RightButton)
                        debugButton.open()
                }
            }
        }
    }
    Loader {
        Layout.topMargin: Utils.getSizeWithScreenRatio(11)
        Layout.alignment: Qt.AlignHCenter
        sourceComponent: root.isGroup ? groupTitleContent : oneOneTitleContent
    }
    Text {
        objectName: "conversationAddress"
        Layout.topMargin: Utils.getSizeWithScreenRatio(5)
        Layout.alignment: Qt.AlignHCenter
        privacySensitive: true
        identityText: {
            const address = root.chatCore ? String(root.chatCore.peerAddress ?? "") : ""
            return SettingsCpp.hideSipAddresses ? UtilsCpp.getUsername(address) : address
        }
        font: Typography.p3
        color: DefaultStyle.main2_700
    }
    Text {
        objectName: "conversationPresence"
        visible: root.contact !== null
        Layout.topMargin: Utils.getSizeWithScreenRatio(5)
        Layout.alignment: Qt.AlignHCenter
        text: root.contact ? String(root.contact.core.presenceStatus ?? "") : ""
        color: root.contact ? root.contact.core.presenceColor : DefaultStyle.main2_600
        font: Typography.p3
    }
    RowLayout {
        objectName: "conversationActions"
        visible: !root.readOnly
        Layout.topMargin: Utils.getSizeWithScreenRatio(30)
        Layout.alignment: Qt.AlignHCenter
        Layout.minimumHeight: visible ? Utils.getSizeWithScreenRatio(110) : 0
        Layout.preferredHeight: visible ? Utils.getSizeWithScreenRatio(110) : 0
        spacing: Utils.getSizeWithScreenRatio(10)

        LabelButton {
            objectName: "conversationCallButton"
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(130)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(130)
            Layout.alignment: Qt.AlignTop
            label: Utils.textOr(qsTr("one_one_infos_call"), "one_one_infos_call", "Call")
            button.icon.source: AppIcons.phone
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: {
                if (root.isGroup)
                    root.groupCall()
                else
                    root.oneOneCall(false)
            }
            text.Layout.fillWidth: true
            text.horizontalAlignment: Text.AlignHCenter
            text.wrapMode: Text.Wrap
        }
        LabelButton {
            objectName: "conversationMuteButton"
            readonly property bool muted: !!root.chatCore && root.chatCore.muted
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(130)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(130)
            Layout.alignment: Qt.AlignTop
            label: muted ? Utils.textOr(qsTr("one_one_infos_unmute"), "one_one_infos_unmute", "Unmute")
                         : Utils.textOr(qsTr("one_one_infos_mute"), "one_one_infos_mute", "Mute")
            button.icon.source: muted ? AppIcons.bell : AppIcons.bellSlash
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: {
                if (root.chatCore)
                    root.chatCore.muted = !root.chatCore.muted
            }
            text.Layout.fillWidth: true
            text.horizontalAlignment: Text.AlignHCenter
            text.wrapMode: Text.Wrap
        }
        LabelButton {
            objectName: "conversationThirdButton"
            visible: !root.isGroup || !SettingsCpp.disableMeetingsFeature
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(130)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(130)
            Layout.alignment: Qt.AlignTop
            label: root.isGroup ? Utils.textOr(qsTr("group_infos_meeting"), "group_infos_meeting", "Schedule a meeting")
                                : root.isAppFriend ? Utils.textOr(qsTr("one_one_infos_open_contact"), "one_one_infos_open_contact", "Show contact")
                                                   : Utils.textOr(qsTr("one_one_infos_create_contact"), "one_one_infos_create_contact", "Create contact")
            button.icon.source: root.isGroup ? AppIcons.videoconference : root.isAppFriend ? AppIcons.adressBook : AppIcons.plusCircle
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: {
                if (!root.chatCore)
                    return
                if (root.isGroup) {
                    const main = UtilsCpp.getMainWindow()
                    if (main)
                        main.scheduleMeeting(String(root.chatCore.title ?? ""), root.chatCore.participantsAddresses)
                    return
                }
                // The window that hosts the view; one without the contact pages (the call
                // window) leaves them to the main window.
                const window = typeof mainWindow.displayContactPage === "function" ? mainWindow : UtilsCpp.getMainWindow()
                if (!window)
                    return
                if (root.isAppFriend)
                    window.displayContactPage(root.contact.core.defaultAddress)
                else
                    window.displayCreateContactPage("", root.chatCore.peerAddress)
            }
            text.Layout.fillWidth: true
            text.horizontalAlignment: Text.AlignHCenter
            text.wrapMode: Text.Wrap
        }
    }
    Control.ScrollView {
        id: scrollArea

        objectName: "conversationDetailsScroll"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(30)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(15)
        clip: true
        contentWidth: availableWidth
        Control.ScrollBar.horizontal.policy: Control.ScrollBar.AlwaysOff
        Control.ScrollBar.vertical: ScrollBar {
            parent: scrollArea
            anchors.top: scrollArea.top
            anchors.bottom: scrollArea.bottom
            anchors.right: scrollArea.right
            visible: scrollArea.contentHeight > scrollArea.height
            policy: Control.ScrollBar.AsNeeded
        }

        ColumnLayout {
            width: scrollArea.width - Utils.getSizeWithScreenRatio(6) - Utils.getSizeWithScreenRatio(5)
            spacing: 0

            Loader {
                id: participantLoader

                objectName: "participantLoader"
                Layout.fillWidth: true
                active: root.isGroup
                sourceComponent: GroupChatInfoParticipants {
                    title: Utils.textOr(qsTr("group_infos_participants"), "group_infos_participants", "Participants (%1)")
                           .arg(root.chatCore ? root.chatCore.participantsAddresses.length : 0)
                    participants: root.chatCore ? root.chatCore.participants : []
                    chatGui: root.chatGui
                    onManageParticipantsRequested: root.manageParticipantsRequested()
                }
                // Made again on every change, so it follows the new list, expanded.
                Connections {
                    target: root.chatCore

                    function onParticipantsChanged(): void {
                        if (!root.isGroup)
                            return
                        participantLoader.active = false
                        participantLoader.active = true
                    }
                }
            }
            ChatInfoActionsGroup {
                objectName: "mediaDocsGroup"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(30)
                title: Utils.textOr(qsTr("group_infos_media_docs"), "group_infos_media_docs", "Medias & documents")
                entries: [
                    {
                        "icon": AppIcons.photo,
                        "visible": true,
                        "text": Utils.textOr(qsTr("group_infos_shared_medias"), "group_infos_shared_medias", "Shared medias"),
                        "color": DefaultStyle.main2_600,
                        "showRightArrow": true,
                        "action": () => root.showSharedFilesRequested(true)
                    },
                    {
                        "icon": AppIcons.pdf,
                        "visible": true,
                        "text": Utils.textOr(qsTr("group_infos_shared_docs"), "group_infos_shared_docs", "Shared documents"),
                        "color": DefaultStyle.main2_600,
                        "showRightArrow": true,
                        "action": () => root.showSharedFilesRequested(false)
                    }
                ]
            }
            ChatInfoActionsGroup {
                objectName: "otherActionsGroup"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(17)
                title: Utils.textOr(qsTr("group_infos_other_actions"), "group_infos_other_actions", "Other actions")
                entries: root.isGroup ? [
                    {
                        "icon": AppIcons.clockCountDown,
                        "visible": !root.readOnly,
                        "text": root.ephemeralText("group_infos_ephemerals", "group_infos_enable_ephemerals"),
                        "color": DefaultStyle.main2_600,
                        "showRightArrow": false,
                        "action": () => root.ephemeralSettingsRequested()
                    },
                    {
                        "icon": AppIcons.signOut,
                        "visible": !root.readOnly,
                        "text": Utils.textOr(qsTr("group_infos_leave_room"), "group_infos_leave_room", "Leave Chat Room"),
                        "color": DefaultStyle.main2_600,
                        "showRightArrow": false,
                        // The confirmation says the messages go: leaving removes them too.
                        "action": () => root.confirm(Utils.textOr(qsTr("group_infos_leave_room_toast_title"), "group_infos_leave_room_toast_title", "Leave Chat Room ?"),
                                                   "group_infos_leave_room_toast_message", () => {
                            if (!root.chatCore)
                                return
                            root.chatCore.lDeleteHistory()
                            root.chatCore.lLeave()
                        })
                    },
                    {
                        "icon": AppIcons.trashCan,
                        "visible": true,
                        "text": Utils.textOr(qsTr("group_infos_delete_history"), "group_infos_delete_history", "Delete history"),
                        "color": DefaultStyle.danger_500_main,
                        "showRightArrow": false,
                        "action": () => root.confirm(Utils.textOr(qsTr("group_infos_delete_history_toast_title"), "group_infos_delete_history_toast_title", "Delete history ?"),
                                                   "group_infos_delete_history_toast_message", () => {
                            if (root.chatCore)
                                root.chatCore.lDeleteHistory()
                        })
                    }
                ] : [
                    {
                        "icon": AppIcons.clockCountDown,
                        "visible": !root.readOnly && !(root.chatCore && root.chatCore.isBasic),
                        "text": root.ephemeralText("one_one_infos_ephemerals", "one_one_infos_enable_ephemerals"),
                        "color": DefaultStyle.main2_600,
                        "showRightArrow": false,
                        "action": () => root.ephemeralSettingsRequested()
                    },
                    {
                        "icon": AppIcons.trashCan,
                        "visible": true,
                        "text": Utils.textOr(qsTr("one_one_infos_delete_history"), "one_one_infos_delete_history", "Delete history"),
                        "color": DefaultStyle.danger_500_main,
                        "showRightArrow": false,
                        "action": () => root.confirm(Utils.textOr(qsTr("one_one_infos_delete_history_toast_title"), "one_one_infos_delete_history_toast_title", "Delete history ?"),
                                                   "one_one_infos_delete_history_toast_message", () => {
                            if (root.chatCore)
                                root.chatCore.lDeleteHistory()
                        })
                    }
                ]
            }
        }
    }
    Item {
        Layout.fillHeight: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(50)
    }

    Component {
        id: oneOneTitleContent

        Text {
            objectName: "conversationTitle"
            privacySensitive: true
            identityText: root.chatCore ? String(root.chatCore.title ?? "") : ""
            font: Typography.p1
            color: DefaultStyle.main2_700
            Accessible.role: Accessible.Heading
        }
    }
    Component {
        id: groupTitleContent

        RowLayout {
            id: groupTitle

            property bool isEditingSubject: false
            readonly property bool canEditSubject: !!root.chatCore && root.chatCore.meAdmin && root.chatCore.isGroupChat

            function saveSubject(): void {
                if (root.chatCore)
                    root.chatCore.lSetSubject(subjectField.text)
            }
            function endEditing(): void {
                saveSubject()
                isEditingSubject = false
            }

            spacing: 0

            Item {
                visible: groupTitle.canEditSubject
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(18)
            }
            Rectangle {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(150)
                Layout.preferredHeight: Math.max(subjectField.contentHeight, subjectText.implicitHeight) + 12
                radius: Utils.getSizeWithScreenRatio(4)
                color: "transparent"
                border.width: 1
                border.color: groupTitle.isEditingSubject ? DefaultStyle.main1_500_main : "transparent"

                // The group's own subject: never masked, plain text.
                Text {
                    id: subjectText

                    objectName: "conversationTitle"
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: !groupTitle.isEditingSubject
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    text: UtilsCpp.encodeEmojiToQmlRichFormat(root.chatCore ? String(root.chatCore.title ?? "") : "")
                    font: Typography.p1
                    color: DefaultStyle.main2_700
                    Accessible.role: Accessible.Heading
                }
                TextEdit {
                    id: subjectField

                    objectName: "conversationSubjectField"
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: groupTitle.isEditingSubject
                    enabled: groupTitle.isEditingSubject
                    horizontalAlignment: TextEdit.AlignHCenter
                    verticalAlignment: TextEdit.AlignVCenter
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: root.chatCore ? String(root.chatCore.title ?? "") : ""
                    font: Typography.p1
                    color: DefaultStyle.main2_700
                    Accessible.role: Accessible.EditableText
                    Accessible.name: Utils.textOr(qsTr("chat_subject_accessible_name"), "chat_subject_accessible_name", "Conversation name")
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = true
                            groupTitle.endEditing()
                        }
                    }
                    // The field follows the title, also while the user edits.
                    Connections {
                        target: root.chatCore

                        function onTitleChanged(): void {
                            subjectField.text = root.chatCore ? String(root.chatCore.title ?? "") : ""
                        }
                    }
                }
            }
            EffectImage {
                objectName: "conversationSubjectEditIcon"
                visible: groupTitle.canEditSubject
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(18)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(18)
                imageSource: groupTitle.isEditingSubject ? AppIcons.check : AppIcons.pencil
                colorizationColor: groupTitle.isEditingSubject ? DefaultStyle.main2_900 : DefaultStyle.main2_500_main
                fillMode: Image.PreserveAspectFit

                MouseArea {
                    objectName: "conversationSubjectEditArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (groupTitle.isEditingSubject)
                            groupTitle.endEditing()
                        else
                            groupTitle.isEditingSubject = true
                    }
                }
            }
        }
    }
}
