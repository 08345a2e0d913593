import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import QtQuick.Templates as T
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The message column of a conversation view: the history over the attachment tray with its
// reply or edit banner, and the composer below a split handle. It turns the history's requests
// into the view's modes and side panels, keeps the draft with the conversation, and sends.
// A reply or an edit stays in progress (text, mode, target, files) until the conversation
// reports it delivered, so a failed one can be sent again; the files wait in a tray of their own
// conversation.
Control.SplitView {
    id: root

    required property var view
    readonly property var chat: view.chat
    readonly property var chatCore: chat ? chat.core : null
    readonly property bool readOnly: !!chatCore && chatCore.isReadOnly
    readonly property alias messagesList: chatMessagesListView
    readonly property alias composer: messageSender
    property alias messagesLoading: chatMessagesListView.loading
    // The message the reply or edit banner is about; apart from the view's chatMessage, which
    // the side panels change and clear.
    property var composeTarget: null
    readonly property var composeTargetCore: composeTarget ? composeTarget.core : null
    readonly property bool composing: (view.replyingToMessage || view.editingMessage) && !!composeTarget
    // The send of a reply or an edit that has not been reported yet: what to put back meanwhile.
    property var pendingSend: null
    // The message of the reply in progress, once the history shows it; the edit in progress,
    // once the edited message has it (an edit is a message of its own, never in the history).
    property var sentReply: null
    property var sentEdit: null
    // One tray per conversation, by its identifier; made when first needed.
    property var trays: ({})
    property var contents: trayFor(chat)
    readonly property int trayCount: contents ? contents.count : 0

    function trayFor(chat: var): var {
        const key = chat && chat.core ? String(chat.core.identifier ?? "") : ""
        // Filled in place: the binding that asks must not be told of its own addition.
        if (trays[key] === undefined)
            trays[key] = trayComponent.createObject(root)
        return trays[key]
    }
    function startReply(message: var): void {
        view.chatMessage = message
        composeTarget = message
        pendingSend = null
        const wasReplying = view.replyingToMessage
        view.editingMessage = false
        view.replyingToMessage = true
        if (!wasReplying)
            messageSender.focusTextArea()
    }
    function startEdit(message: var): void {
        view.chatMessage = message
        composeTarget = message
        pendingSend = null
        view.replyingToMessage = false
        view.editingMessage = true
        messageSender.text = message && message.core ? String(message.core.text ?? "") : ""
    }
    function endCompose(): void {
        pendingSend = null
        view.replyingToMessage = false
        view.editingMessage = false
    }
    function cancel(): void {
        if (contents) {
            contents.clearFilesFromCache()
            contents.clear()
        }
        if (view.replyingToMessage) {
            endCompose()
        } else if (view.editingMessage) {
            endCompose()
            messageSender.text = ""
        }
    }
    function send(): void {
        const text = messageSender.text
        const tray = contents
        const files = tray ? tray.getAll() : []
        if (view.replyingToMessage || view.editingMessage) {
            const replying = view.replyingToMessage
            sentReply = null
            sentEdit = null
            pendingSend = { "replying": replying, "text": text, "tray": tray, "target": composeTarget }
            if (replying)
                UtilsCpp.sendReplyMessage(composeTarget, chat, text, files)
            else
                UtilsCpp.sendReplaceMessage(composeTarget, chat, text, files)
            // The composer empties its field after this handler: the text comes back until
            // the conversation reports the send.
            Qt.callLater(restorePending)
            return
        }
        if (!chatCore)
            return
        if (files.length > 0)
            chatCore.lSendMessage(text, files)
        else if (text.trim() !== "")
            chatCore.lSendTextMessage(text)
        else
            return
        if (tray)
            tray.clear()
    }
    function restorePending(): void {
        if (pendingSend && messageSender.text === "")
            messageSender.text = pendingSend.text
    }
    // The reply's or the edit's message: delivered ends the mode; refused keeps the text, the
    // mode and the files for another try.
    function followSent(sent: var): void {
        const state = sent ? sent.messageState : -1
        if (state === TavrelEnums.ChatMessageState.StateDelivered || state === TavrelEnums.ChatMessageState.StateDeliveredToUser
                || state === TavrelEnums.ChatMessageState.StateDisplayed) {
            pendingDone()
        } else if (state === TavrelEnums.ChatMessageState.StateNotDelivered
                   || state === TavrelEnums.ChatMessageState.StateFileTransferError) {
            sentReply = null
            sentEdit = null
        }
    }
    // The reply or edit in progress reached the conversation: the mode ends, the field and the
    // tray empty (the copies belong to the message now).
    function pendingDone(): void {
        const sent = pendingSend
        if (!sent)
            return
        pendingSend = null
        sentReply = null
        sentEdit = null
        if (sent.tray)
            sent.tray.clear()
        if (messageSender.text === sent.text)
            messageSender.text = ""
        view.replyingToMessage = false
        view.editingMessage = false
    }

    objectName: "conversationBody"
    orientation: Qt.Vertical
    handle: Rectangle {
        objectName: "chatSplitHandle"
        implicitHeight: Utils.getSizeWithScreenRatio(8)
        visible: !root.readOnly
        enabled: !root.readOnly
        color: T.SplitHandle.hovered ? DefaultStyle.grey_200 : DefaultStyle.grey_100
    }
    onResizingChanged: {
        if (resizing)
            messageSender.textAreaHeightSetByUser = true
    }
    onPendingSendChanged: {
        if (!pendingSend) {
            sentReply = null
            sentEdit = null
        }
    }
    onChatChanged: {
        composeTarget = null
        pendingSend = null
        messageSender.focusTextArea()
    }

    Connections {
        target: root.view
        function onReplyingToMessageChanged() {
            if (!root.view.replyingToMessage && !root.view.editingMessage)
                root.pendingSend = null
        }
        function onEditingMessageChanged() {
            if (!root.view.replyingToMessage && !root.view.editingMessage)
                root.pendingSend = null
        }
    }
    // A reply succeeds when its message is delivered; one the network refused stays in progress.
    Connections {
        target: chatMessagesListView.eventLogProxy
        function onEventInsertedByUser(index) {
            if (root.pendingSend && root.pendingSend.replying && !root.sentReply) {
                root.sentReply = chatMessagesListView.messageCoreAt(index)
                root.followSent(root.sentReply)
            }
        }
    }
    Connections {
        target: root.sentReply
        function onMessageStateChanged() {
            root.followSent(root.sentReply)
        }
    }
    // An edit succeeds when it is delivered, which is also when the edited message takes its text.
    Connections {
        target: root.pendingSend && !root.pendingSend.replying && root.pendingSend.target ? root.pendingSend.target.core : null
        function onLastEditChanged() {
            if (!root.pendingSend || root.sentEdit)
                return
            root.sentEdit = root.pendingSend.target.core.lastEdit
            root.followSent(root.sentEdit)
        }
        function onEdited() {
            root.pendingDone()
        }
    }
    Connections {
        target: root.sentEdit
        function onMessageStateChanged() {
            root.followSent(root.sentEdit)
        }
    }
    Component {
        id: trayComponent

        ChatMessageContentProxy {
            filterType: ChatMessageContentProxy.FilterContentType.File
        }
    }

    ColumnLayout {
        objectName: "chatMessageColumn"
        spacing: 0
        Control.SplitView.fillHeight: true

        Item {
            id: messageArea

            Layout.fillWidth: true
            Layout.fillHeight: true

            ChatMessagesListView {
                id: chatMessagesListView

                anchors.fill: parent
                anchors.leftMargin: Utils.getSizeWithScreenRatio(18)
                anchors.rightMargin: Utils.getSizeWithScreenRatio(18)
                clip: true
                chat: root.chat
                backgroundColor: root.view.surfaceColor
                Control.ScrollBar.vertical: scrollbar
                onShowReactionsForMessageRequested: message => {
                    root.view.chatMessage = message
                    root.view.showPanel(SelectedChatView.PanelType.MessageReactions)
                }
                onShowImdnStatusForMessageRequested: message => {
                    root.view.chatMessage = message
                    root.view.showPanel(SelectedChatView.PanelType.ImdnStatus)
                }
                onReplyToMessageRequested: message => root.startReply(message)
                onForwardMessageRequested: message => {
                    root.view.chatMessage = message
                    if (root.view.editingMessage)
                        root.endCompose()
                    root.view.showPanel(SelectedChatView.PanelType.ForwardToList)
                }
                onEditMessageRequested: message => root.startEdit(message)
            }
            ScrollBar {
                id: scrollbar

                objectName: "chatMessagesScrollBar"
                anchors.top: chatMessagesListView.top
                anchors.bottom: chatMessagesListView.bottom
                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(5)
                visible: chatMessagesListView.contentHeight > messageArea.height
                active: true
                policy: Control.ScrollBar.AsNeeded
            }
            Control.Control {
                id: participantListPopup

                objectName: "participantListPopup"
                visible: root.view.lastChar === "@"
                anchors.left: chatMessagesListView.left
                anchors.right: chatMessagesListView.right
                anchors.bottom: chatMessagesListView.bottom
                height: visible ? Math.min(Utils.getSizeWithScreenRatio(200), participantInfoList.contentHeight) : 0
                onVisibleChanged: console.log("participant list visible changed", visible, height)
                background: Item {
                    Rectangle {
                        id: popupFill

                        anchors.fill: parent
                        radius: Utils.getSizeWithScreenRatio(20)
                        color: root.view.surfaceColor
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: parent.height / 2
                        color: root.view.surfaceColor
                    }
                }
                contentItem: ParticipantInfoListView {
                    id: participantInfoList

                    objectName: "participantInfoList"
                    clip: true
                    chatGui: root.chat
                    delegateHoverRectangleRadius: Utils.getSizeWithScreenRatio(20)
                    onParticipantClicked: username => {
                        messageSender.text = messageSender.text + username + " "
                        if (messageSender.textArea)
                            messageSender.textArea.cursorPosition = messageSender.text.length
                    }
                }
            }
        }
        Control.Control {
            id: selectedFilesArea

            objectName: "selectedFilesArea"
            visible: root.trayCount > 0 || root.view.replyingToMessage || root.view.editingMessage
            Layout.fillWidth: true
            topPadding: Utils.getSizeWithScreenRatio(12)
            bottomPadding: Utils.getSizeWithScreenRatio(12)
            leftPadding: Utils.getSizeWithScreenRatio(19)
            rightPadding: Utils.getSizeWithScreenRatio(19)
            background: Item {
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: parent.height / 2
                    color: root.view.surfaceColor
                    border.width: Utils.getSizeWithScreenRatio(2)
                    border.color: DefaultStyle.main2_100
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.height * 2 / 3
                    color: root.view.surfaceColor
                }
            }
            contentItem: ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(5)

                ColumnLayout {
                    id: replyLayout

                    objectName: "chatReplyBanner"
                    visible: root.composing
                    spacing: 0
                    Layout.fillWidth: true
                    Layout.rightMargin: cancelButton.width

                    Text {
                        objectName: "chatReplyBannerTitle"
                        Layout.fillWidth: true
                        text: !root.composing ? ""
                              : root.view.editingMessage ? Utils.textOr(qsTr("conversation_editing_message_title"),
                                                                        "conversation_editing_message_title", "Message beeing edited")
                              : Utils.textOr(qsTr("reply_to_label"), "reply_to_label", "Reply to %1").arg(
                                    root.composeTargetCore ? UtilsCpp.maskPhone(String(root.composeTargetCore.fromName ?? ""),
                                                                                SettingsCpp.privacyMode) : "")
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        font.pixelSize: Typography.p3.pixelSize
                        font.weight: Typography.p3.weight
                        color: DefaultStyle.main2_500_main
                    }
                    Text {
                        objectName: "chatReplyBannerQuote"
                        Layout.fillWidth: true
                        text: root.composeTargetCore ? String(root.composeTargetCore.text ?? "").split("\n").slice(0, 2).join("\n") : ""
                        maximumLineCount: 2
                        wrapMode: Text.NoWrap
                        font.pixelSize: Typography.p3.pixelSize
                        font.weight: Typography.p3.weight
                        color: DefaultStyle.main2_600
                    }
                }
                Rectangle {
                    visible: replyLayout.visible && selectedFiles.visible
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: DefaultStyle.main2_300
                }
                ListView {
                    id: selectedFiles

                    objectName: "selectedFiles"
                    visible: root.trayCount > 0
                    orientation: ListView.Horizontal
                    spacing: Utils.getSizeWithScreenRatio(16)
                    clip: true
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(104)
                    Layout.rightMargin: replyLayout.visible ? 0 : cancelButton.width
                    model: root.contents
                    Control.ScrollBar.horizontal: selectedFilesScrollbar
                    delegate: Item {
                        id: fileCell

                        required property var modelData

                        objectName: "selectedFileCell"
                        width: Utils.getSizeWithScreenRatio(80)
                        height: Utils.getSizeWithScreenRatio(80)

                        FileView {
                            objectName: "selectedFileView"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            width: Utils.getSizeWithScreenRatio(69)
                            height: Utils.getSizeWithScreenRatio(69)
                            contentGui: fileCell.modelData
                        }
                        RoundButton {
                            objectName: "removeAttachmentButton"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            style: ButtonStyle.numericPad
                            shadowEnabled: true
                            padding: Utils.getSizeWithScreenRatio(3)
                            icon.source: AppIcons.closeX
                            icon.width: Utils.getSizeWithScreenRatio(12)
                            icon.height: Utils.getSizeWithScreenRatio(12)
                            Accessible.name: Utils.textOr(qsTr("chat_remove_attachment_accessible_name"), "chat_remove_attachment_accessible_name",
                                                          "Remove %1").arg(fileCell.modelData && fileCell.modelData.core
                                                                           ? UtilsCpp.maskPhone(String(fileCell.modelData.core.name ?? ""),
                                                                                                SettingsCpp.privacyMode) : "")
                            onClicked: root.contents.removeContent(fileCell.modelData)
                        }
                    }
                }
            }
            Button {
                id: cancelButton

                objectName: "chatCancelComposerButton"
                parent: selectedFilesArea
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: selectedFilesArea.topPadding
                anchors.rightMargin: selectedFilesArea.rightPadding
                style: ButtonStyle.noBackground
                icon.source: AppIcons.closeX
                Accessible.name: Utils.textOr(qsTr("chat_cancel_composer_accessible_name"), "chat_cancel_composer_accessible_name", "Cancel")
                onClicked: root.cancel()
            }
            ScrollBar {
                id: selectedFilesScrollbar

                objectName: "selectedFilesScrollbar"
                parent: selectedFilesArea
                orientation: Qt.Horizontal
                visible: selectedFiles.visible && selectedFiles.contentWidth > selectedFiles.width
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                active: true
            }
        }
    }
    ChatDroppableTextArea {
        id: messageSender

        objectName: "messageSender"
        chat: root.chat
        selectedFilesCount: root.trayCount
        callOngoing: !!root.view.call
        backgroundColor: root.view.composerColor
        isEditing: root.view.editingMessage
        visible: !root.readOnly
        enabled: !root.readOnly
        dropEnabled: !!root.chat
        Control.SplitView.preferredHeight: root.readOnly ? 0 : height
        Control.SplitView.minimumHeight: root.readOnly ? 0 : Utils.getSizeWithScreenRatio(79)
        onChatChanged: {
            if (chat && chat.core)
                text = String(chat.core.sendingText ?? "")
        }
        onTextChanged: {
            root.view.lastChar = text.length > 0 ? text.charAt(text.length - 1) : ""
            if (root.chatCore && root.chatCore.sendingText !== text)
                root.chatCore.sendingText = text
        }
        // Only the user's own edits tell the peers someone is typing: a loaded draft does not.
        onTextEdited: {
            if (root.chatCore && text !== "")
                root.chatCore.lCompose()
        }
        onSendMessage: root.send()
        onDropped: files => {
            if (root.contents)
                root.contents.addFiles(files)
        }
    }
}
