import QtQuick
import QtQuick.Layouts
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The conversations of the current account, newest activity first while no search is set: one
// row each with the avatar, the title, a one-line preview (or who is typing, or the draft), the
// time of the last activity, status marks and an options menu. It keeps one conversation
// selected (currentChatGui) through reloads, re-sorts and removals, found by its identifier,
// never by handle. Rows are made as they come into view; every text from a peer is plain text
// and masked in privacy mode.
ListView {
    id: root

    property SearchBar searchBar: null
    property string searchText: searchBar ? searchBar.text : ""
    property alias chatProxy: chatProxy
    property bool loading: false
    property real busyIndicatorSize: Utils.getSizeWithScreenRatio(60)
    property ChatGui currentChatGui: null
    property ChatGui chatToSelect: null
    property ChatGui chatToSelectLater: null
    property bool makingResearch: false
    property int focusedIndex: -1
    property ChatGui focusedChat: null
    property bool focusedByKeyboard: false
    readonly property int tabStopIndex: focusedIndex >= 0 && focusedIndex < count ? focusedIndex : Math.max(currentIndex, 0)
    property int lastMouseContainsIndex: -1
    // The current row as it was before the model removed rows.
    property int _indexBeforeRemoval: -1

    signal chatClicked(ChatGui chat)
    signal markAllAsRead()
    signal researchDone()

    // The row of the conversation in this view, -1 for null or one not listed.
    function indexOfChat(chatGui: var): int {
        return chatGui ? chatProxy.findChatIndex(chatGui) : -1
    }
    function selectChat(chatGui: var, force: bool): void {
        // The view applies the model's changes once a frame and moves its current row then:
        // they are applied first, so that the row set here stays.
        forceLayout()
        let index = indexOfChat(chatGui)
        if (index === -1 && force && chatGui) {
            if (chatProxy.addChatInList(chatGui))
                index = indexOfChat(chatGui)
            else
                console.log("could not add chat in list !")
        }
        currentIndex = index
        currentChatGui = index >= 0 ? chatProxy.getAt(index) : null
    }
    // The selection follows its conversation; when that one is gone, the conversation now at
    // the current row (none past the last row) after a removal, nothing after a reload.
    function keepSelection(fallBackToRow: bool): void {
        forceLayout()
        const index = indexOfChat(currentChatGui)
        if (index >= 0 || !fallBackToRow) {
            currentIndex = index
            currentChatGui = index >= 0 ? chatProxy.getAt(index) : null
            return
        }
        const row = Math.min(_indexBeforeRemoval, count - 1)
        currentIndex = row
        currentChatGui = row >= 0 ? chatProxy.getAt(row) : null
    }
    function focusRow(index: int, reason: int): bool {
        if (index < 0 || index >= count)
            return false
        positionViewAtIndex(index, ListView.Contain)
        const row = itemAtIndex(index)
        if (!row)
            return false
        row.focusRow(reason)
        return true
    }
    function restoreRowFocus(): void {
        if (!activeFocus || count === 0)
            return
        let index = indexOfChat(focusedChat)
        if (index < 0)
            index = currentIndex >= 0 ? currentIndex : Math.max(0, Math.min(focusedIndex, count - 1))
        focusRow(index, focusedByKeyboard || FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason
                                                                                          : Qt.OtherFocusReason)
    }
    // Centres the current row, animated; a re-sort while the animation runs aims it again.
    function moveToCurrentItem(): void {
        if (currentIndex < 0)
            return
        const from = contentY
        positionViewAtIndex(currentIndex, ListView.Center)
        const to = contentY
        if (to === from)
            return
        contentY = from
        scrollAnimation.to = to
        scrollAnimation.restart()
    }
    // The hosting window's modal question (Cancel, Confirm); callback(true) on Confirm.
    function askConfirmation(title: string, text: string, callback: var): void {
        const window = root.Window.window
        if (window && window.showConfirmationLambdaPopup)
            window.showConfirmationLambdaPopup(title, text, "", answer => callback(answer === 1))
    }
    // Rows exist only near the view, so every listed conversation is reached through the model.
    function markEveryChatAsRead(): void {
        for (let i = 0; i < count; ++i) {
            const chat = chatProxy.getAt(i)
            if (chat && chat.core)
                chat.core.lMarkAsRead()
        }
    }

    spacing: Utils.getSizeWithScreenRatio(10)
    clip: true
    keyNavigationEnabled: false
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: Utils.textOr(qsTr("chat_list_accessible_name"), "chat_list_accessible_name", "Conversations")
    model: chatProxy

    onChatToSelectChanged: {
        if (chatToSelect) {
            const chat = chatToSelect
            chatToSelect = null
            selectChat(chat, true)
        }
    }
    onCurrentIndexChanged: moveToCurrentItem()
    onCurrentChatGuiChanged: moveToCurrentItem()
    onChatClicked: chat => selectChat(chat, false)
    onMarkAllAsRead: markEveryChatAsRead()
    onResearchDone: makingResearch = false
    onActiveFocusChanged: if (activeFocus) Qt.callLater(restoreRowFocus)

    ChatProxy {
        id: chatProxy
        filterText: root.searchText
        onFilterTextChanged: {
            root.makingResearch = true
            root.chatToSelectLater = root.currentChatGui
        }
        onModelAboutToBeReset: root.loading = true
        onModelReset: {
            root.loading = false
            if (root.chatToSelectLater) {
                const chat = root.chatToSelectLater
                root.chatToSelectLater = null
                root.selectChat(chat, false)
            } else {
                root.keepSelection(false)
            }
            if (root.makingResearch)
                root.researchDone()
        }
        onChatAdded: chat => root.chatToSelect = chat
        onRowsAboutToBeRemoved: root._indexBeforeRemoval = root.currentIndex
        onRowsRemoved: root.keepSelection(true)
        onLayoutChanged: {
            root.loading = false
            if (root.chatToSelectLater) {
                const chat = root.chatToSelectLater
                root.chatToSelectLater = null
                root.selectChat(chat, false)
            } else {
                root.keepSelection(false)
            }
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: root
        property: "contentY"
        duration: 500
        easing.type: Easing.OutExpo
    }

    header: Item {
        width: root.width
        height: root.loading ? root.busyIndicatorSize : 0
        BusyIndicator {
            objectName: "chatListBusyIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.busyIndicatorSize
            height: root.busyIndicatorSize
            indicatorColor: DefaultStyle.main1_500_main
            visible: root.loading
        }
    }

    delegate: FocusScope {
        id: row

        required property var modelData
        required property int index
        readonly property ChatGui chat: modelData
        readonly property var core: chat ? chat.core : null
        readonly property var lastMessageCore: core && core.lastMessage ? core.lastMessage.core : null
        readonly property bool privacy: SettingsCpp.privacyMode
        readonly property string title: core ? UtilsCpp.maskPhone(core.title, privacy && !core.isGroupChat) : ""
        readonly property int unread: core ? core.unreadMessagesCount : 0
        readonly property bool keyboardFocus: rowArea.FocusHelper.keyboardFocus
        readonly property bool isCurrent: ListView.isCurrentItem
        readonly property bool hovered: root.lastMouseContainsIndex === index
        readonly property alias menuButton: chatMenuButton
        // What the second line says: a deleted message's notice comes from its flag, and every
        // text from outside is shown as written, masked in privacy mode.
        readonly property string previewText: {
            if (!core)
                return ""
            if (core.composingName !== "")
                return Utils.textOr(qsTr("chat_message_is_writing_info"), "chat_message_is_writing_info", "%1 is writing…")
                    .arg(UtilsCpp.maskPhone(core.composingName, privacy))
            if (core.sendingText !== "")
                return Utils.textOr(qsTr("chat_message_draft_sending_text"), "chat_message_draft_sending_text", "Draft : %1")
                    .arg(UtilsCpp.maskPhone(core.sendingText, privacy))
            if (lastMessageCore && lastMessageCore.isRetracted)
                return lastMessageCore.isRemoteMessage
                    ? Utils.textOr(qsTr("chat_list_message_deleted"), "chat_list_message_deleted", "This message has been deleted")
                    : Utils.textOr(qsTr("chat_list_message_deleted_by_us"), "chat_list_message_deleted_by_us",
                                   "You have deleted this message")
            return UtilsCpp.maskPhone(core.lastMessageText, privacy)
        }
        readonly property bool composing: core !== null && (core.composingName !== "" || core.sendingText !== "")

        function focusRow(reason: int): void {
            rowArea.forceActiveFocus(reason)
        }
        function openMenu(fromKeyboard: bool): void {
            chatMenuButton.openedWithKeyboard = fromKeyboard
            chatMenuButton.open()
        }

        objectName: "chatRow"
        width: root.width
        height: Utils.getSizeWithScreenRatio(63)
        visible: !root.loading

        Rectangle {
            objectName: "chatRowHighlight"
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(8)
            opacity: 0.7
            visible: row.isCurrent || row.hovered || row.keyboardFocus
            color: row.isCurrent ? DefaultStyle.main2_200 : DefaultStyle.main2_100
            border.color: DefaultStyle.main2_900
            border.width: row.keyboardFocus ? Utils.getSizeWithScreenRatio(3) : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(8)
            color: "transparent"
            visible: row.keyboardFocus
            border.color: DefaultStyle.main2_900
            border.width: Utils.getSizeWithScreenRatio(3)
        }

        MouseArea {
            id: rowArea
            objectName: "chatRowArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: true
            focus: true
            activeFocusOnTab: row.index === root.tabStopIndex
            Accessible.role: Accessible.ListItem
            Accessible.focusable: true
            Accessible.selectable: true
            Accessible.selected: row.isCurrent
            Accessible.name: (Utils.textOr(qsTr("focused_chat_accessible_label"), "focused_chat_accessible_label", "%1 chat %2")
                              .arg(row.title)
                              .arg(row.unread > 0
                                   ? Utils.textOr(qsTr("unread_messages_accessible_label", "", row.unread),
                                                  "unread_messages_accessible_label",
                                                  row.unread === 1 ? ": %n unread message" : ": %n unread messages")
                                         .replace("%n", row.unread)
                                   : "")).trim()
            Accessible.onPressAction: root.chatClicked(row.chat)
            onContainsMouseChanged: {
                if (containsMouse)
                    root.lastMouseContainsIndex = row.index
                else if (root.lastMouseContainsIndex === row.index)
                    root.lastMouseContainsIndex = -1
            }
            onPressed: root.focusedByKeyboard = false
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton) {
                    row.openMenu(false)
                    return
                }
                root.chatClicked(row.chat)
            }
            onActiveFocusChanged: {
                if (activeFocus) {
                    root.focusedIndex = row.index
                    root.focusedChat = row.chat
                    root.positionViewAtIndex(row.index, ListView.Contain)
                }
            }
            FocusHelper.onKeyboardFocusChanged: if (FocusHelper.keyboardFocus) root.focusedByKeyboard = true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    root.chatClicked(row.chat)
                    event.accepted = true
                } else if (event.key === Qt.Key_Up) {
                    event.accepted = root.focusRow(row.index - 1, Qt.BacktabFocusReason)
                } else if (event.key === Qt.Key_Down) {
                    event.accepted = root.focusRow(row.index + 1, Qt.TabFocusReason)
                } else if (event.key === Qt.Key_Menu || event.key === Qt.Key_Right
                           || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    row.openMenu(true)
                    event.accepted = true
                }
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(11)
            anchors.rightMargin: Utils.getSizeWithScreenRatio(11)
            anchors.topMargin: Utils.getSizeWithScreenRatio(9)
            anchors.bottomMargin: Utils.getSizeWithScreenRatio(9)
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                property var contactObj: row.core ? UtilsCpp.findFriendByAddress(row.core.peerAddress) : null
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                contact: contactObj && contactObj.value ? contactObj.value : null
                displayNameVal: row.core ? row.core.avatarUri : ""
                maskIdentity: row.privacy && row.core !== null && !row.core.isGroupChat
                secured: row.core ? row.core.isSecured : false
                shadowEnabled: false
                asynchronous: false
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(5)
                Text {
                    objectName: "chatTitle"
                    Layout.fillWidth: true
                    text: row.title
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    color: DefaultStyle.main2_800
                    font.pixelSize: Typography.p1.pixelSize
                    font.weight: row.unread > 0 ? Typography.p2.weight : Typography.p1.weight
                }
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(5)
                    Layout.fillWidth: true
                    Repeater {
                        model: row.composing || !row.lastMessageCore || row.lastMessageCore.isRetracted ? []
                            : [row.lastMessageCore.isReply ? AppIcons.reply : "",
                               row.lastMessageCore.isForward ? AppIcons.forward : "",
                               row.lastMessageCore.hasFileContent ? AppIcons.paperclip : "",
                               row.lastMessageCore.isVoiceRecording ? AppIcons.waveform : "",
                               row.lastMessageCore.isCalendarInvite ? AppIcons.calendarBlank : ""].filter(icon => icon !== "")
                        delegate: EffectImage {
                            required property string modelData
                            objectName: "chatPreviewIcon"
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                            imageSource: modelData
                            colorizationColor: DefaultStyle.main2_600
                        }
                    }
                    Text {
                        objectName: "chatPreview"
                        Layout.fillWidth: true
                        text: row.previewText
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        color: DefaultStyle.main2_600
                        font.pixelSize: row.composing ? Typography.p3.pixelSize : Typography.p1.pixelSize
                        font.italic: row.core !== null && (row.core.sendingText !== "" || row.core.composingName !== ""
                                                          || (row.lastMessageCore !== null && row.lastMessageCore.isRetracted))
                        font.weight: !row.composing && row.unread > 0 ? Typography.p2.weight : Typography.p1.weight
                    }
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Utils.getSizeWithScreenRatio(5)
                Text {
                    objectName: "chatDate"
                    Layout.alignment: Qt.AlignRight
                    text: row.core ? UtilsCpp.capitalizeWords(UtilsCpp.formatDate(row.core.lastUpdatedTime, true, false,
                                                              UtilsCpp.isCurrentYear(row.core.lastUpdatedTime) ? "dd/MM" : "dd/MM/yy"))
                                   : ""
                    color: DefaultStyle.main2_600
                    font.pixelSize: Typography.p3.pixelSize
                    font.weight: Typography.p3.weight
                }
                RowLayout {
                    objectName: "chatMarks"
                    Layout.alignment: Qt.AlignRight
                    spacing: Utils.getSizeWithScreenRatio(10)
                    EffectImage {
                        objectName: "ephemeralMark"
                        visible: row.core !== null && row.core.ephemeralEnabled
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                        imageSource: AppIcons.clockCountDown
                        colorizationColor: DefaultStyle.main2_600
                    }
                    EffectImage {
                        objectName: "notEncryptedMark"
                        readonly property var account: AppCpp.currentAccount ? AppCpp.currentAccount.core : null
                        visible: row.core !== null && !row.core.isEncrypted && account !== null
                                 && (account.vantaServerUrl || "") !== "" && (account.conferenceFactoryAddress || "") !== ""
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                        imageSource: AppIcons.lockSimpleOpen
                        colorizationColor: DefaultStyle.warning_700
                    }
                    EffectImage {
                        objectName: "mutedMark"
                        visible: row.core !== null && row.core.muted
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                        imageSource: AppIcons.bellSlash
                        colorizationColor: DefaultStyle.main2_600
                    }
                    UnreadNotification {
                        objectName: "unreadBadge"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                        unread: row.unread
                        // Outside the Tab chain, and never the row's focused child.
                        focus: false
                        activeFocusOnTab: false
                        badgeType: Utils.textOr(qsTr("chat"), "chat", "%1 chat").arg(row.title)
                    }
                    EffectImage {
                        objectName: "deliveryMark"
                        readonly property int state: row.core ? row.core.lastMessageState : TavrelEnums.ChatMessageState.StateIdle
                        visible: row.lastMessageCore !== null && !row.lastMessageCore.isRemoteMessage
                                 && state !== TavrelEnums.ChatMessageState.StateIdle
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                        imageSource: state === TavrelEnums.ChatMessageState.StateDelivered ? AppIcons.envelope
                                   : state === TavrelEnums.ChatMessageState.StateDeliveredToUser ? AppIcons.check
                                   : state === TavrelEnums.ChatMessageState.StateDisplayed ? AppIcons.checks
                                   : state === TavrelEnums.ChatMessageState.StateNotDelivered ? AppIcons.warningCircle
                                   : state === TavrelEnums.ChatMessageState.StatePendingDelivery
                                     || state === TavrelEnums.ChatMessageState.StateQueued ? AppIcons.hourglass : ""
                        colorizationColor: DefaultStyle.main2_900
                    }
                }
            }
            PopupButton {
                id: chatMenuButton
                objectName: "chatMenuButton"
                readonly property bool shown: row.hovered || popup.opened || row.keyboardFocus
                opacity: shown ? 1 : 0
                enabled: shown
                activeFocusOnTab: false
                // Masked as the title is: the name of the menu is read aloud.
                popUpTitle: Utils.textOr(qsTr("chat_options_accessible_name"), "chat_options_accessible_name", "Options for %1")
                    .arg(row.title)
                popup.x: 0
                popup.padding: Utils.getSizeWithScreenRatio(10)
                popup.contentItem: ColumnLayout {
                    spacing: 0
                    IconLabelButton {
                        objectName: "chatMuteEntry"
                        Layout.fillWidth: true
                        spacing: Utils.getSizeWithScreenRatio(10)
                        text: row.core && row.core.muted
                              ? Utils.textOr(qsTr("chat_room_unmute"), "chat_room_unmute", "Unmute")
                              : Utils.textOr(qsTr("chat_room_mute"), "chat_room_mute", "Mute")
                        icon.source: row.core && row.core.muted ? AppIcons.bell : AppIcons.bellSlash
                        onClicked: {
                            row.core.muted = !row.core.muted
                            chatMenuButton.close()
                        }
                    }
                    IconLabelButton {
                        objectName: "chatMarkAsReadEntry"
                        Layout.fillWidth: true
                        visible: row.unread !== 0
                        spacing: Utils.getSizeWithScreenRatio(10)
                        text: Utils.textOr(qsTr("chat_room_mark_as_read"), "chat_room_mark_as_read", "Mark as read")
                        icon.source: AppIcons.checks
                        onClicked: {
                            row.core.lMarkAsRead()
                            chatMenuButton.close()
                        }
                    }
                    Rectangle {
                        visible: leaveEntry.visible
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: DefaultStyle.main2_400
                    }
                    IconLabelButton {
                        id: leaveEntry
                        objectName: "chatLeaveEntry"
                        Layout.fillWidth: true
                        visible: row.core !== null && row.core.isGroupChat && !row.core.isReadOnly
                        spacing: Utils.getSizeWithScreenRatio(10)
                        text: Utils.textOr(qsTr("chat_room_leave"), "chat_room_leave", "Leave")
                        icon.source: AppIcons.trashCan
                        onClicked: root.askConfirmation(
                                       Utils.textOr(qsTr("chat_list_leave_chat_popup_title"), "chat_list_leave_chat_popup_title",
                                                    "Leave the conversation ?"),
                                       Utils.textOr(qsTr("chat_list_leave_chat_popup_message"),
                                                    "chat_list_leave_chat_popup_message",
                                                    "You will not be able to send or receive messages in this conversation anymore. Do You want to continue ?"),
                                       function (confirmed) {
                                           if (confirmed) {
                                               row.core.lLeave()
                                               chatMenuButton.close()
                                           }
                                       })
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: DefaultStyle.main2_400
                    }
                    IconLabelButton {
                        objectName: "chatDeleteEntry"
                        Layout.fillWidth: true
                        spacing: Utils.getSizeWithScreenRatio(10)
                        style: ButtonStyle.hoveredBackgroundRed
                        text: Utils.textOr(qsTr("chat_room_delete"), "chat_room_delete", "Delete")
                        icon.source: AppIcons.trashCan
                        onClicked: root.askConfirmation(
                                       Utils.textOr(qsTr("chat_list_delete_chat_popup_title"), "chat_list_delete_chat_popup_title",
                                                    "Delete the conversation ?"),
                                       Utils.textOr(qsTr("chat_list_delete_chat_popup_message"),
                                                    "chat_list_delete_chat_popup_message",
                                                    "This conversation and all its messages will be deleted. Do You want to continue ?"),
                                       function (confirmed) {
                                           if (confirmed) {
                                               row.core.lDelete()
                                               chatMenuButton.close()
                                           }
                                       })
                    }
                }
                popup.onAboutToHide: _menuHadFocus = popup.activeFocus
                property bool _menuHadFocus: false
                popup.onClosed: {
                    const focused = Window.window ? Window.window.activeFocusItem : null
                    if (_menuHadFocus && (!focused || focused === chatMenuButton
                                          || (Window.window && focused === Window.window.contentItem)))
                        row.focusRow(restoreWithKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
                    _menuHadFocus = false
                }
            }
        }
    }
}
