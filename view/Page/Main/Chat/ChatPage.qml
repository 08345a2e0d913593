import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The conversations page: the user's conversations on the left, with their search, "mark all
// as read" and the way to a new conversation (with a contact, or a new group); on the right
// the selected conversation, or the empty state. The conversation view is made once and only
// given another conversation, so that its composer keeps its focus when the list reorders.
// The left stack's views are told apart by their objectName.
AbstractMainPage {
    id: root

    property AccountProxy accounts: AccountProxy {}
    readonly property var account: accounts.defaultAccount ?? null
    readonly property bool isRegistered: !!account && !!account.core
                                         && account.core.registrationState === TavrelEnums.RegistrationState.Ok
    property var selectedChatGui: null
    property string remoteAddress: ""
    readonly property var remoteChatObj: remoteAddress !== "" ? UtilsCpp.getChatForAddress(remoteAddress) : null
    readonly property var remoteChat: remoteChatObj && remoteChatObj.value ? remoteChatObj.value : null
    // The conversation list view while it exists (the left stack's first item).
    property Item chatListItem: null
    property SelectedChatView chatView: null
    readonly property alias listStackView: listStack

    signal openChatRequested(var chat)
    signal newChatItemOpen()

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    // The window that holds the page: its waiting popup and its toasts.
    function hostWindow(): var {
        return root.Window.window
    }
    function showError(text: string): void {
        const window = hostWindow()
        if (window && window.showInformationPopup)
            window.showInformationPopup(tr("information_popup_error_title", "Error"), text, false)
    }
    function showLoading(text: string, cancelVisible: bool, callback: var): void {
        const window = hostWindow()
        if (window && window.showLoadingPopup)
            window.showLoadingPopup(text, cancelVisible, callback)
    }
    function closeLoading(): void {
        const window = hostWindow()
        if (window && window.closeLoadingPopup)
            window.closeLoadingPopup()
    }
    function showsChatList(): bool {
        return listStack.currentItem !== null && listStack.currentItem.objectName === "chatListItem"
    }
    function forceActiveFocus(reason: var): void {
        const current = listStack.currentItem
        if (current && current.newChatButton)
            current.newChatButton.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    function goToNewChat(): void {
        if (!listStack.currentItem || listStack.currentItem.objectName !== "newChatItem")
            listStack.push(newChatComp)
        root.newChatItemOpen()
    }
    function updateCurrentChat(): void {
        AppCpp.currentChat = visible ? selectedChatGui : null
    }
    function onRemoteChatState(): void {
        if (!remoteChat)
            return
        const state = remoteChat.core.state
        if (state === TavrelEnums.ChatRoomState.CreationPending) {
            showLoading(tr("loading_popup_chatroom_creation_pending_message", "Chat room is being created..."), false, null)
            return
        }
        closeLoading()
        if (state === TavrelEnums.ChatRoomState.CreationFailed)
            showError(tr("info_popup_chatroom_creation_failed", "Chat room creation failed !"))
        else if (state === TavrelEnums.ChatRoomState.Created)
            selectedChatGui = remoteChat
    }

    objectName: "chatPage"
    noItemButtonText: tr("chat_start_title", "New conversation")
    emptyListText: tr("chat_empty_title", "No conversation")
    newItemIconSource: AppIcons.plusCircle
    showDefaultItem: selectedChatGui === null && showsChatList() && chatListItem !== null
                     && chatListItem.listView.count === 0 && !chatListItem.listView.loading
                     && chatListItem.searchText === "" && !(chatView && chatView.chat && chatView.messagesLoading)

    onNoItemButtonPressed: goToNewChat()
    onVisibleChanged: updateCurrentChat()
    onRemoteChatChanged: {
        if (!remoteChat)
            return
        if (remoteChat.core.state === TavrelEnums.ChatRoomState.Created)
            root.openChatRequested(remoteChat)
        else if (remoteChat.core.state === TavrelEnums.ChatRoomState.CreationFailed)
            showError(tr("info_popup_chatroom_creation_failed", "Chat room creation failed !"))
    }
    onSelectedChatGuiChanged: {
        if (selectedChatGui && !showsChatList()) {
            listStack.pop(null, Control.StackView.Immediate)
            if (listStack.depth === 0 || !showsChatList())
                listStack.push(chatListComp, {}, Control.StackView.Immediate)
        }
        if (chatView)
            chatView.chat = selectedChatGui
        updateCurrentChat()
    }
    Component.onCompleted: {
        const holder = rightPanelStackView.push(chatViewComp, {}, Control.StackView.Immediate)
        chatView = holder ? holder.view : null
    }

    Connections {
        target: root.remoteChat ? root.remoteChat.core : null

        function onChatRoomStateChanged(): void {
            root.onRemoteChatState()
        }
    }
    Connections {
        target: AppCpp

        function onDefaultAccountChanged(): void {
            if (root.chatView)
                root.chatView.chat = null
        }
    }

    leftPanelContent: Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Control.StackView {
            id: listStack

            objectName: "chatListStack"
            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(45)
            clip: true
            focus: true
            initialItem: chatListComp
            onActiveFocusChanged: {
                if (activeFocus && currentItem)
                    currentItem.forceActiveFocus()
            }
        }
    }

    Component {
        id: chatViewComp

        Item {
            readonly property alias view: view

            objectName: "chatViewHolder"

            SelectedChatView {
                id: view

                objectName: "chatPageChatView"
                anchors.fill: parent
                visible: chat !== null
                chat: root.selectedChatGui
            }
        }
    }

    Component {
        id: chatListComp

        FocusScope {
            id: chatList

            readonly property alias listView: chatListView
            readonly property alias newChatButton: newChatButton
            readonly property alias searchBar: searchBar
            readonly property string searchText: searchBar.text

            objectName: "chatListItem"
            Component.onCompleted: root.chatListItem = chatList
            Component.onDestruction: {
                if (root.chatListItem === chatList)
                    root.chatListItem = null
            }

            Connections {
                target: root

                function onOpenChatRequested(chat: var): void {
                    chatListView.chatToSelect = chat
                }
                // The selection stays: the view on the right keeps the last conversation.
                function onNewChatItemOpen(): void {
                    chatListView.currentIndex = -1
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(16)
                    Layout.fillWidth: true
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(39)

                    Text {
                        objectName: "chatListTitle"
                        Layout.fillWidth: true
                        text: root.tr("chat_list_title", "Conversations")
                        maximumLineCount: 1
                        color: DefaultStyle.main2_700
                        font.pixelSize: Typography.h2.pixelSize
                        font.weight: Typography.h2.weight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    PopupButton {
                        id: optionsButton

                        objectName: "chatListOptionsButton"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                        focus: true
                        popUpTitle: root.tr("chat_option_acccessibility_label", "Conversation options")
                        popup.x: 0
                        KeyNavigation.right: newChatButton
                        KeyNavigation.down: searchBar
                        popup.contentItem: IconLabelButton {
                            objectName: "markAllAsReadButton"
                            text: root.tr("menu_mark_all_as_read", "Mark all as read")
                            icon.source: AppIcons.checks
                            onVisibleChanged: if (visible) forceActiveFocus()
                            onClicked: {
                                chatListView.markAllAsRead()
                                optionsButton.close()
                            }
                        }
                    }
                    Button {
                        id: newChatButton

                        objectName: "newChatButton"
                        style: ButtonStyle.noBackground
                        icon.source: AppIcons.plusCircle
                        icon.width: Utils.getSizeWithScreenRatio(28)
                        icon.height: Utils.getSizeWithScreenRatio(28)
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(28)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
                        padding: 0
                        focus: true
                        Accessible.name: root.tr("new_chat_acccessibility_label", "New chat")
                        KeyNavigation.left: optionsButton
                        KeyNavigation.down: searchBar
                        onClicked: root.goToNewChat()
                    }
                }
                SearchBar {
                    id: searchBar

                    objectName: "chatSearchBar"
                    Layout.fillWidth: true
                    Layout.topMargin: Utils.getSizeWithScreenRatio(18)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(39)
                    visible: chatListView.count !== 0 || text !== ""
                    focus: true
                    placeholderText: root.tr("chat_search_in_history", "Search for a chat")
                    KeyNavigation.up: newChatButton
                    KeyNavigation.down: chatListView
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.rightMargin: Utils.getSizeWithScreenRatio(39)
                        spacing: 0

                        Text {
                            objectName: "chatListEmptyText"
                            visible: chatListView.count === 0 && !chatListView.loading
                            Layout.fillWidth: true
                            Layout.topMargin: Utils.getSizeWithScreenRatio(137)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: searchBar.text !== "" ? root.tr("list_filter_no_result_found", "No result…")
                                                        : root.tr("chat_list_empty_history", "No conversation in history")
                            color: DefaultStyle.textSecondary
                            font.pixelSize: Typography.h4.pixelSize
                            font.weight: Typography.h4.weight
                        }
                        ChatListView {
                            id: chatListView

                            objectName: "chatListView"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.topMargin: Utils.getSizeWithScreenRatio(39)
                            chatProxy.model: AppCpp.chats
                            searchBar: searchBar
                            Control.ScrollBar.vertical: scrollBar
                            onResearchDone: searchBar.forceActiveFocus()
                            onCurrentChatGuiChanged: root.selectedChatGui = currentChatGui
                        }
                    }
                    ScrollBar {
                        id: scrollBar

                        objectName: "chatListScrollBar"
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.right: parent.right
                        anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                        visible: chatListView.contentHeight > parent.height
                        active: visible
                        policy: Control.ScrollBar.AsNeeded
                    }
                }
            }
        }
    }

    Component {
        id: newChatComp

        FocusScope {
            objectName: "newChatItem"
            width: listStack.width
            height: listStack.height

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(10)
                    Layout.fillWidth: true

                    Button {
                        objectName: "newChatBackButton"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                        style: ButtonStyle.noBackground
                        icon.source: AppIcons.leftArrow
                        icon.width: Utils.getSizeWithScreenRatio(24)
                        icon.height: Utils.getSizeWithScreenRatio(24)
                        padding: 0
                        focus: true
                        Accessible.name: root.tr("chat_back_accessible_name", "Back to the conversation list")
                        KeyNavigation.down: listStack
                        onClicked: {
                            listStack.pop()
                            listStack.forceActiveFocus()
                        }
                    }
                    Text {
                        objectName: "newChatTitle"
                        Layout.fillWidth: true
                        text: root.tr("chat_action_start_new_chat", "New conversation")
                        maximumLineCount: 1
                        color: DefaultStyle.main2_700
                        font.pixelSize: Typography.h2m.pixelSize
                        font.weight: Typography.h2m.weight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                NewChatForm {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(8)
                    Layout.topMargin: Utils.getSizeWithScreenRatio(18)
                    startGroupButtonVisible: !!root.account && !!root.account.core
                                             && (root.account.core.conferenceFactoryAddress || "") !== ""
                    onGroupCreationRequested: listStack.push(groupChatComp)
                    onContactClicked: contact => {
                        if (!contact || !contact.core)
                            return
                        // Emptied first, so that a second click on the same contact looks again.
                        root.remoteAddress = ""
                        root.remoteAddress = contact.core.defaultAddress
                    }
                }
            }
        }
    }

    Component {
        id: groupChatComp

        GroupCreationFormLayout {
            id: groupForm

            property var groupChatObj: null
            readonly property var groupChat: groupChatObj && groupChatObj.value ? groupChatObj.value : null

            function createGroup(): void {
                let failed = false
                if (groupName.text.length === 0) {
                    groupNameItem.errorMessage = root.tr("group_chat_error_must_have_name", "A name must be set for the group")
                    failed = true
                }
                if (addParticipantsLayout.selectedParticipantsCount === 0) {
                    root.showError(root.tr("group_chat_error_no_participant", "Please select at least one participant"))
                    failed = true
                }
                if (!root.isRegistered) {
                    root.showError(root.tr("group_call_error_not_connected", "You are not connected"))
                    failed = true
                }
                if (failed)
                    return
                root.showLoading(root.tr("chat_creation_in_progress", "Chat creation pending…"), true, function () {
                    if (groupForm.groupChat)
                        groupForm.groupChat.core.lDelete()
                })
                groupChatObj = UtilsCpp.createGroupChat(groupName.text, addParticipantsLayout.selectedParticipants)
                if (!groupChatObj)
                    refused()
            }
            // The back end made no group: the wait ends, the user reads why and the form stays
            // as it was for another try.
            function refused(): void {
                groupChatObj = null
                root.closeLoading()
                root.showError(root.tr("info_popup_chatroom_creation_failed", "Chat room creation failed !"))
            }

            objectName: "groupChatItem"
            formTitle: root.tr("chat_start_group_chat_title", "New group")
            createGroupButtonText: root.tr("chat_action_start_group_chat", "Create")
            Control.StackView.onActivated: addParticipantsLayout.forceActiveFocus()
            onReturnRequested: {
                listStack.pop()
                if (listStack.currentItem)
                    listStack.currentItem.forceActiveFocus()
            }
            onGroupCreationRequested: createGroup()
            onGroupChatChanged: {
                // A group already made when it arrives ends the wait as its report would.
                if (groupChat && groupChat.core.state === TavrelEnums.ChatRoomState.Created) {
                    root.closeLoading()
                    root.selectedChatGui = groupChat
                }
            }

            Connections {
                target: groupForm.groupChatObj

                // A refusal at once is answered false; a group is answered as its conversation.
                function onValueChanged(): void {
                    if (groupForm.groupChatObj.value === false)
                        groupForm.refused()
                }
            }
            Connections {
                target: groupForm.groupChat ? groupForm.groupChat.core : null

                function onChatRoomStateChanged(): void {
                    const chat = groupForm.groupChat
                    const state = chat.core.state
                    if (state === TavrelEnums.ChatRoomState.Created) {
                        root.closeLoading()
                        root.selectedChatGui = chat
                    } else if (state === TavrelEnums.ChatRoomState.CreationFailed) {
                        root.closeLoading()
                        root.showError(root.tr("information_popup_chat_creation_failed_message", "Creation failed"))
                        chat.core.lDelete()
                    }
                }
            }
        }
    }
}
