import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The history of one conversation, newest at the bottom: a bubble per message, a notice per
// shown room event, a capsule per change of the ephemeral setting. It opens at the first unread
// message, pages older history in at the top, keeps the conversation read while its newest end
// is in view, brings the user's own new message into view, finds messages by text and by id,
// asks how a message is to be deleted and plays consecutive voice messages in a chain.
ListView {
    id: root

    property var chat: null
    property color backgroundColor: DefaultStyle.grey_100
    property bool lastItemVisible: false
    property int lastIndexFoundWithFilter: -1
    property real busyIndicatorSize: Utils.getSizeWithScreenRatio(60)
    property bool loading: false
    readonly property bool isEncrypted: !!chat && !!chat.core && chat.core.isEncrypted
    readonly property var currentAccountCore: AppCpp.currentAccount ? AppCpp.currentAccount.core : null
    readonly property bool showEncryptedInfo: !!currentAccountCore && currentAccountCore.vantaServerUrl !== ""
                                              && currentAccountCore.conferenceFactoryAddress !== ""
    property int focusedMessageIndex: -1
    property int newestMessageIndex: -1
    readonly property int tabStopIndex: focusedMessageIndex >= 0 && focusedMessageIndex < count ? focusedMessageIndex : newestMessageIndex
    property string filterText: ""
    property bool searchForward: true
    // Whether the rows are taller than the list. Kept by hand, not bound to contentHeight: the
    // footer's positioning and its margin follow it, and both change contentHeight in turn. The
    // footer's own height is left out, so its margin cannot flip it back and forth.
    property bool rowsOverflow: false
    readonly property real bubbleMaxWidth: Math.round(width * 3 / 4)
    readonly property alias eventLogProxy: eventLogProxy
    readonly property alias deletionDialog: messageDeletionDialog
    readonly property alias scrollToNewestButton: scrollToNewestButton
    readonly property var containingWindow: Window.window

    signal showReactionsForMessageRequested(var chatMessage)
    signal showImdnStatusForMessageRequested(var chatMessage)
    signal replyToMessageRequested(var chatMessage)
    signal forwardMessageRequested(var chatMessage)
    signal editMessageRequested(var chatMessage)
    signal requestHighlight(int indexToHighlight)
    signal requestAutoPlayVoiceRecording(int indexToPlay)
    signal searchMessageByIdRequested(string id)
    signal findIndexWithFilter(bool forward)

    // Moves the focus to the nearest visible bubble from `from` in steps of `step` (+1 older,
    // -1 newer); false when the rows run out.
    function focusMessage(from: int, step: int): bool {
        for (let i = from + step; i >= 0 && i < count; i += step) {
            positionViewAtIndex(i, ListView.Contain)
            const item = itemAtIndex(i)
            if (item && item.bubble && item.visible) {
                item.takeFocus(step > 0 ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
    function isMessageAt(index: int): bool {
        return eventLogProxy.isMessageAt(index)
    }
    function messageCoreAt(index: int): var {
        const event = index >= 0 ? eventLogProxy.getEventAtIndex(index) : null
        const message = event && event.core ? event.core.chatMessageGui : null
        return message ? message.core : null
    }
    function updateNewestMessageIndex(): void {
        for (let i = 0; i < count; ++i) {
            if (isMessageAt(i)) {
                newestMessageIndex = i
                return
            }
        }
        newestMessageIndex = -1
    }
    function markChatRead(): void {
        if (chat && chat.core)
            chat.core.lMarkAsRead()
    }
    function showFindToast(text: string): void {
        const title = Utils.textOr(qsTr("popup_info_find_message_title"), "popup_info_find_message_title", "Find message")
        UtilsCpp.showInformationPopup(title, text, false, root.containingWindow)
    }
    function updateRowsOverflow(): void {
        const overflow = contentHeight - (footerItem ? footerItem.height : 0) > height
        if (overflow !== rowsOverflow)
            rowsOverflow = overflow
    }
    function rowAtContentPosition(): int {
        return indexAt(contentX + 1, contentY + 1)
    }
    // The bubble of a row that is made, else null.
    function bubbleAt(index: int): var {
        const row = itemAtIndex(index)
        return row ? row.bubble : null
    }
    function tellOwnMessageRetracted(): void {
        UtilsCpp.showInformationPopup(Utils.textOr(qsTr("info_toast_deleted_title"), "info_toast_deleted_title", "Deleted"),
                                      Utils.textOr(qsTr("info_toast_deleted_message"), "info_toast_deleted_message",
                                                   "The message has been deleted"), true)
    }

    objectName: "chatMessagesListView"
    verticalLayoutDirection: ListView.BottomToTop
    spacing: Utils.getSizeWithScreenRatio(4)
    currentIndex: -1
    highlightFollowsCurrentItem: true
    // Up and Down belong to the bubbles, which move the focus between messages themselves.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: false
    Accessible.role: Accessible.List
    Accessible.name: Utils.textOr(qsTr("chat_messages_list_accessible_name"), "chat_messages_list_accessible_name", "Messages")
    headerPositioning: ListView.OverlayHeader
    footerPositioning: rowsOverflow ? ListView.InlineFooter : ListView.PullBackFooter

    model: EventLogProxy {
        id: eventLogProxy

        chatGui: root.chat
        initialDisplayItems: 20
        displayItemsStep: 20
        onChatAboutToChange: root.loading = true
        onModelAboutToBeReset: root.loading = true
        onModelReset: root.loading = false
        onModelUpdated: {
            root.loading = false
            const index = Math.max(0, eventLogProxy.findFirstUnreadIndex())
            root.positionViewAtIndex(index, ListView.Beginning)
            const newest = root.itemAtIndex(0)
            if (newest)
                root.lastItemVisible = newest.fullyVisible
            eventLogProxy.markIndexAsRead(index)
        }
        onEventInsertedByUser: index => root.positionViewAtIndex(index, ListView.Beginning)
        onIndexWithFilterFound: index => {
            if (index !== -1) {
                root.currentIndex = index
                root.positionViewAtIndex(index, ListView.Center)
                root.requestHighlight(index)
                root.lastIndexFoundWithFilter = index
            } else if (root.lastIndexFoundWithFilter !== -1) {
                root.showFindToast(root.searchForward
                                   ? Utils.textOr(qsTr("info_popup_last_result_message"), "info_popup_last_result_message", "Last result reached")
                                   : Utils.textOr(qsTr("info_popup_first_result_message"), "info_popup_first_result_message", "First result reached"))
                root.positionViewAtIndex(root.lastIndexFoundWithFilter, ListView.Center)
                root.requestHighlight(root.lastIndexFoundWithFilter)
            } else {
                root.showFindToast(Utils.textOr(qsTr("info_popup_no_result_message"), "info_popup_no_result_message", "No result found"))
            }
        }
        onFoundMessagById: index => {
            if (index === -1)
                return
            root.currentIndex = index
            root.positionViewAtIndex(index, ListView.Center)
            root.requestHighlight(index)
        }
    }

    onCountChanged: updateNewestMessageIndex()
    // The rows asked for have just been positioned in view, so their bubbles are made.
    onRequestHighlight: index => {
        const bubble = bubbleAt(index)
        if (bubble)
            bubble.requestHighlight()
    }
    onRequestAutoPlayVoiceRecording: index => {
        const bubble = bubbleAt(index)
        if (bubble)
            bubble.requestAutoPlayVoiceRecording()
    }
    onContentHeightChanged: Qt.callLater(updateRowsOverflow)
    onHeightChanged: Qt.callLater(updateRowsOverflow)
    onAtYBeginningChanged: {
        if (atYBeginning && count > 0 && !loading)
            eventLogProxy.displayMore()
    }
    onAtYEndChanged: {
        if (atYEnd && chat && count > 0)
            markChatRead()
    }
    onFilterTextChanged: {
        lastIndexFoundWithFilter = -1
        if (filterText === "")
            return
        eventLogProxy.filterText = filterText
        eventLogProxy.findIndexCorrespondingToFilter(rowAtContentPosition(), true, true)
    }
    onFindIndexWithFilter: forward => {
        if (filterText === "")
            return
        searchForward = forward
        eventLogProxy.findIndexCorrespondingToFilter(currentIndex, forward, false)
    }
    onSearchMessageByIdRequested: id => eventLogProxy.findChatMessageById(id)

    Connections {
        target: root.chat ? root.chat.core : null
        function onUnreadMessagesCountChanged() {
            if (root.atYEnd && root.containingWindow && root.containingWindow.active)
                root.markChatRead()
        }
    }
    Connections {
        target: root.containingWindow
        function onActiveChanged() {
            if (root.containingWindow.active && root.atYEnd && root.chat)
                root.markChatRead()
        }
    }

    // One row per history entry, its content chosen by the entry's kind.
    delegate: Item {
        id: rowItem

        required property int index
        required property var modelData
        required property string eventType
        readonly property bool isBubble: eventType === "chatMessage"
        readonly property Item bubble: isBubble ? rowLoader.item : null
        // Read for the newest row only (lastItemVisible): an older row neither reads contentY
        // nor is evaluated again at each step of a scroll.
        readonly property bool fullyVisible: {
            if (index !== 0)
                return false
            const yoff = Math.round(y - root.contentY)
            return yoff >= 0 && yoff + height <= root.height
        }

        objectName: isBubble ? "chatMessageRow" : eventType === "ephemeralEvent" ? "chatEphemeralEventRow" : "chatEventRow"
        width: root.width
        height: rowLoader.item ? rowLoader.item.height + (!isBubble && index === 0 ? Utils.getSizeWithScreenRatio(30) : 0) : 0
        visible: !root.loading
        onFullyVisibleChanged: {
            if (index === 0)
                root.lastItemVisible = fullyVisible
        }

        function takeFocus(reason: int): void {
            if (bubble)
                bubble.forceActiveFocus(reason)
        }

        Loader {
            id: rowLoader

            width: parent.width
            sourceComponent: rowItem.isBubble ? bubbleComponent
                             : rowItem.eventType === "event" ? eventComponent
                             : rowItem.eventType === "ephemeralEvent" ? ephemeralComponent : null
        }
        Component {
            id: bubbleComponent

            ChatMessage {
                id: bubbleItem

                width: rowItem.width
                chatMessage: rowItem.modelData && rowItem.modelData.core ? rowItem.modelData.core.chatMessageGui : null
                chat: root.chat
                searchedTextPart: root.filterText
                maxWidth: root.bubbleMaxWidth
                backgroundColor: isRemoteMessage ? DefaultStyle.main2_100 : DefaultStyle.main1_100
                isFirstMessage: {
                    root.count // the older row can change while this one stays
                    const olderSender = eventLogProxy.senderAddressAt(rowItem.index + 1)
                    return olderSender === "" || !messageCore || olderSender !== messageCore.fromAddress
                }
                tabStop: rowItem.index === root.tabStopIndex

                function tellRetracted(): void {
                    if (messageCore && messageCore.isRetracted)
                        root.tellOwnMessageRetracted()
                }

                Component.onCompleted: {
                    if (rowItem.index === 0)
                        root.lastItemVisible = rowItem.fullyVisible
                    // Only the user's own message, retracted from here, is told: connected for
                    // those alone, and let go of with the bubble.
                    if (messageCore && messageCore.isOutgoing && !messageCore.isRetracted)
                        messageCore.isRetractedChanged.connect(bubbleItem, tellRetracted)
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.focusedMessageIndex = rowItem.index
                }
                Keys.onUpPressed: event => event.accepted = root.focusMessage(rowItem.index, 1)
                Keys.onDownPressed: event => event.accepted = root.focusMessage(rowItem.index, -1)
                onMessageDeletionRequested: messageDeletionDialog.ask(chatMessage)
                onMessageEditionRequested: root.editMessageRequested(chatMessage)
                onShowReactionsForMessageRequested: root.showReactionsForMessageRequested(chatMessage)
                onShowImdnStatusForMessageRequested: root.showImdnStatusForMessageRequested(chatMessage)
                onReplyToMessageRequested: root.replyToMessageRequested(chatMessage)
                onForwardMessageRequested: root.forwardMessageRequested(chatMessage)
                onSearchMessageByIdRequested: id => root.searchMessageByIdRequested(id)
                onEndOfVoiceRecordingReached: {
                    if (rowItem.index > 0) {
                        const newer = root.messageCoreAt(rowItem.index - 1)
                        if (newer && newer.isVoiceRecording)
                            root.requestAutoPlayVoiceRecording(rowItem.index - 1)
                    }
                }
            }
        }
        Component {
            id: eventComponent

            Item {
                width: rowItem.width
                height: eventRow.implicitHeight

                Event {
                    id: eventRow

                    anchors.top: parent.top
                    width: parent.width
                    eventLogGui: rowItem.modelData
                }
            }
        }
        Component {
            id: ephemeralComponent

            Item {
                width: rowItem.width
                height: capsule.height

                EphemeralEvent {
                    id: capsule

                    anchors.top: parent.top
                    eventLogGui: rowItem.modelData
                }
            }
        }
    }

    // Who is typing, over the newest rows.
    header: Rectangle {
        readonly property string composingName: root.chat && root.chat.core ? String(root.chat.core.composingName ?? "") : ""

        objectName: "chatComposingIndicator"
        width: root.width
        z: root.z + 2
        visible: composingName !== ""
        height: visible ? composingRow.implicitHeight + Utils.getSizeWithScreenRatio(10) : 0
        color: root.backgroundColor

        RowLayout {
            id: composingRow

            anchors.verticalCenter: parent.verticalCenter
            spacing: Utils.getSizeWithScreenRatio(5)

            Avatar {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                _address: root.chat && root.chat.core ? String(root.chat.core.composingAddress ?? "") : ""
            }
            Text {
                objectName: "chatComposingText"
                privacySensitive: true
                identityText: Utils.textOr(qsTr("chat_message_is_writing_info"), "chat_message_is_writing_info", "%1 is writing…")
                              .arg(parent.parent.composingName)
                font: Typography.p3
                color: DefaultStyle.main2_600
            }
        }
    }

    // Whether the conversation is end-to-end encrypted, above the oldest row.
    footer: Item {
        readonly property bool shown: !!root.chat && !root.loading
        readonly property real topMargin: Utils.getSizeWithScreenRatio(root.rowsOverflow ? 30 : 50)

        objectName: "chatEncryptionFooter"
        width: root.width
        visible: shown
        height: shown && encryptionBanner.visible ? encryptionBanner.height + topMargin + Utils.getSizeWithScreenRatio(30)
                                                   : Utils.getSizeWithScreenRatio(30)

        Control.Control {
            id: encryptionBanner

            objectName: "chatEncryptionBanner"
            visible: root.showEncryptedInfo
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.topMargin
            width: Math.min(implicitWidth, root.width - Utils.getSizeWithScreenRatio(10))
            padding: Utils.getSizeWithScreenRatio(10)
            background: Rectangle {
                color: "transparent"
                border.width: Utils.getSizeWithScreenRatio(2)
                border.color: DefaultStyle.main2_200
                radius: Utils.getSizeWithScreenRatio(10)
            }
            contentItem: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(10)

                EffectImage {
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(23)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(23)
                    imageSource: root.isEncrypted ? AppIcons.lockSimple : AppIcons.lockSimpleOpen
                    colorizationColor: root.isEncrypted ? DefaultStyle.info_500_main : DefaultStyle.warning_700
                }
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(2)

                    Text {
                        text: root.isEncrypted
                              ? Utils.textOr(qsTr("chat_message_list_encrypted_header_title"), "chat_message_list_encrypted_header_title", "Encrypted conversation")
                              : Utils.textOr(qsTr("unencrypted_conversation_warning"), "unencrypted_conversation_warning", "This conversation is not encrypted !")
                        font: Typography.p2
                        color: root.isEncrypted ? DefaultStyle.info_500_main : DefaultStyle.warning_700
                    }
                    Text {
                        Layout.maximumWidth: root.width - Utils.getSizeWithScreenRatio(60)
                        text: root.isEncrypted
                              ? Utils.textOr(qsTr("chat_message_list_encrypted_header_message"), "chat_message_list_encrypted_header_message",
                                             "Messages in this conversation are encrypted.")
                              : Utils.textOr(qsTr("chat_message_list_not_encrypted_header_message"), "chat_message_list_not_encrypted_header_message",
                                             "Messages are not encrypted. Avoid sharing sensitive information.")
                        font: Typography.p3
                        color: DefaultStyle.grey_400
                    }
                }
            }
        }
    }

    BusyIndicator {
        objectName: "chatMessagesBusy"
        anchors.centerIn: parent
        visible: root.loading
        width: root.busyIndicatorSize
        height: visible ? root.busyIndicatorSize : 0
        indicatorColor: DefaultStyle.main1_500_main
    }

    Button {
        id: scrollToNewestButton

        objectName: "chatScrollToNewestButton"
        parent: root
        z: root.z + 3
        visible: !root.lastItemVisible && !root.atYEnd
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.bottomMargin: Utils.getSizeWithScreenRatio(18)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(18)
        style: ButtonStyle.main
        icon.source: AppIcons.downArrow
        leftPadding: Utils.getSizeWithScreenRatio(20)
        rightPadding: Utils.getSizeWithScreenRatio(20)
        topPadding: Utils.getSizeWithScreenRatio(20)
        bottomPadding: Utils.getSizeWithScreenRatio(20)
        Accessible.name: Utils.textOr(qsTr("chat_scroll_to_last_message_accessible_name"), "chat_scroll_to_last_message_accessible_name",
                                      "Go to the last message")
        onClicked: {
            const index = Math.max(0, eventLogProxy.findFirstUnreadIndex())
            root.positionViewAtIndex(index, ListView.Contain)
            eventLogProxy.markIndexAsRead(index)
        }

        UnreadNotification {
            objectName: "chatScrollToNewestBadge"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: -Utils.getSizeWithScreenRatio(5)
            anchors.rightMargin: -Utils.getSizeWithScreenRatio(5)
            unread: root.chat && root.chat.core ? root.chat.core.unreadMessagesCount : 0
            kind: "unreadMessages"
        }
    }

    Dialog {
        id: messageDeletionDialog

        property var chatMessage: null
        readonly property var messageCore: chatMessage ? chatMessage.core : null

        function ask(message: var): void {
            chatMessage = message
            open()
        }

        objectName: "messageDeletionDialog"
        parent: root.Window.window ? root.Window.window.contentItem : root
        width: Utils.getSizeWithScreenRatio(637)
        title: Utils.textOr(qsTr("conversation_dialog_delete_chat_message_title"), "conversation_dialog_delete_chat_message_title",
                            "Delete this message?")
        buttons: RowLayout {
            Layout.alignment: Qt.AlignRight | Qt.AlignBottom
            spacing: Utils.getSizeWithScreenRatio(20)

            MediumButton {
                id: deleteForMeButton

                objectName: "deleteForMeButton"
                style: ButtonStyle.main
                text: Utils.textOr(qsTr("conversation_dialog_delete_locally_label"), "conversation_dialog_delete_locally_label", "For me")
                KeyNavigation.right: deleteForEveryoneButton.visible ? deleteForEveryoneButton : cancelDeleteButton
                KeyNavigation.left: cancelDeleteButton
                onClicked: {
                    if (messageDeletionDialog.messageCore)
                        messageDeletionDialog.messageCore.lDelete()
                    messageDeletionDialog.close()
                }
            }
            MediumButton {
                id: deleteForEveryoneButton

                objectName: "deleteForEveryoneButton"
                style: ButtonStyle.main
                visible: !!messageDeletionDialog.messageCore && messageDeletionDialog.messageCore.isOutgoing
                         && messageDeletionDialog.messageCore.isRetractable && !messageDeletionDialog.messageCore.isRetracted
                text: Utils.textOr(qsTr("conversation_dialog_delete_for_everyone_label"), "conversation_dialog_delete_for_everyone_label",
                                   "For everyone")
                KeyNavigation.right: cancelDeleteButton
                KeyNavigation.left: deleteForMeButton
                onClicked: {
                    if (messageDeletionDialog.messageCore)
                        messageDeletionDialog.messageCore.lRetract()
                    messageDeletionDialog.close()
                }
            }
            MediumButton {
                id: cancelDeleteButton

                objectName: "cancelDeleteButton"
                style: ButtonStyle.secondary
                text: Utils.textOr(qsTr("dialog_cancel"), "dialog_cancel", "Cancel")
                KeyNavigation.right: deleteForMeButton
                KeyNavigation.left: deleteForEveryoneButton.visible ? deleteForEveryoneButton : deleteForMeButton
                onClicked: messageDeletionDialog.close()
            }
        }
    }
}
