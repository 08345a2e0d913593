import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Dialogs
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The composer at the foot of a conversation: the field, the emoji, attach, record and send
// buttons, and the surface files are dropped on. It sends no text or file itself: it tells its
// parent (sendMessage, dropped) and clears the field once the parent has read it. A voice
// message it records, has made in the conversation, and sends or throws away itself.
Control.Control {
    id: root

    property string text: ""
    property var textArea: null
    property ChatGui chat: null
    property int selectedFilesCount: 0
    property bool callOngoing: false
    property color backgroundColor: DefaultStyle.grey_100
    property bool isEditing: false
    property bool dropEnabled: true
    property bool textAreaHeightSetByUser: false
    // The recording the voice message is made from, kept to throw it away on cancel.
    property string _recordingFile: ""
    // Set while the composer itself writes the field, so that only the user's edits count as
    // typing (a draft loaded into the field is no typing).
    property bool _writing: false

    signal sendMessage()
    signal dropped(var files)
    signal focusTextArea()
    // The user changed the text in the field (typing, a paste, an emoji); not emitted when the
    // parent writes `text` (a draft, an edited message) nor when the composer clears the field.
    signal textEdited()

    // The common end of the file dialog and of a drop: only local regular files go on.
    function _emitFiles(urls: var): void {
        const files = UtilsCpp.localFilesOf(urls)
        if (files.length > 0)
            dropped(files)
    }
    // Every send: the parent's handlers run inside the emission and read the text first.
    function _send(): void {
        sendMessage()
        textAreaHeightSetByUser = false
        _writing = true
        if (textArea)
            textArea.clear()
        text = ""
        _writing = false
    }

    leftPadding: Utils.getSizeWithScreenRatio(15)
    rightPadding: Utils.getSizeWithScreenRatio(15)
    topPadding: Utils.getSizeWithScreenRatio(16)
    bottomPadding: Utils.getSizeWithScreenRatio(16)
    implicitHeight: Utils.getSizeWithScreenRatio(79)
    background: Rectangle {
        color: root.backgroundColor
    }

    onTextChanged: {
        if (textArea && textArea.text !== text) {
            _writing = true
            textArea.text = text
            _writing = false
        }
    }
    onFocusTextArea: {
        if (visible && textArea)
            textArea.forceActiveFocus()
    }

    contentItem: Control.StackView {
        id: sendingAreaStackView
        objectName: "sendingAreaStackView"
        initialItem: textAreaComp
        onHeightChanged: root.height = height + root.topPadding + root.bottomPadding
        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null

        Component {
            id: textAreaComp
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(16)

                PopupButton {
                    id: emojiPickerButton
                    objectName: "emojiPickerButton"
                    visible: !root.isEditing
                    style: ButtonStyle.noBackground
                    icon.source: checked ? AppIcons.closeX : AppIcons.smiley
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    popUpTitle: Utils.textOr(qsTr("chat_emoji_picker_accessible_name"), "chat_emoji_picker_accessible_name", "Emojis")
                    popupBackgroundColor: "#ffffff"
                    popup.width: Utils.getSizeWithScreenRatio(393)
                    popup.height: Utils.getSizeWithScreenRatio(291)
                    popupY: -popup.height
                    popup.contentItem: EmojiPicker {
                        id: emojiPicker
                        objectName: "composerEmojiPicker"
                        editor: sendingTextArea
                    }
                    popup.onOpened: emojiPicker.forceActiveFocus()
                    popup.onClosed: emojiPicker.clearSearchField()
                }
                BigButton {
                    objectName: "attachFileButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.paperclip
                    Accessible.name: Utils.textOr(qsTr("chat_attach_file_accessible_name"), "chat_attach_file_accessible_name", "Attach a file")
                    onClicked: fileDialog.open()
                }
                Control.Control {
                    id: sendingControl
                    objectName: "sendingControl"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    leftPadding: Utils.getSizeWithScreenRatio(24)
                    rightPadding: Utils.getSizeWithScreenRatio(20)
                    topPadding: Utils.getSizeWithScreenRatio(12)
                    bottomPadding: Utils.getSizeWithScreenRatio(12)
                    background: Rectangle {
                        radius: Utils.getSizeWithScreenRatio(35)
                        color: DefaultStyle.grey_0
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.IBeamCursor
                            onPressed: sendingTextArea.forceActiveFocus()
                        }
                    }
                    contentItem: RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(10)
                        Flickable {
                            id: sendingAreaFlickable
                            objectName: "sendingAreaFlickable"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            contentWidth: width
                            contentHeight: sendingTextArea.contentHeight
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            Control.ScrollBar.vertical: Control.ScrollBar {}

                            // Scrolls each axis by the least amount that shows the cursor.
                            function ensureVisible(r: rect): void {
                                if (contentX >= r.x)
                                    contentX = r.x
                                else if (contentX + width <= r.x + r.width)
                                    contentX = r.x + r.width - width
                                if (contentY >= r.y)
                                    contentY = r.y
                                else if (contentY + height <= r.y + r.height)
                                    contentY = r.y + r.height - height
                            }

                            TextArea {
                                id: sendingTextArea
                                objectName: "sendingTextArea"
                                width: sendingAreaFlickable.width
                                height: Math.max(sendingAreaFlickable.height, contentHeight)
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: Typography.p1.pixelSize
                                font.weight: Typography.p1.weight
                                color: DefaultStyle.main2_700
                                placeholderText: Utils.textOr(qsTr("chat_view_send_area_placeholder_text"),
                                                              "chat_view_send_area_placeholder_text", "Say something…")
                                placeholderTextColor: DefaultStyle.main2_600
                                Accessible.name: Utils.textOr(qsTr("chat_message_input_accessible_name"),
                                                              "chat_message_input_accessible_name", "Message")
                                KeyNavigation.tab: recordButton.visible ? recordButton : sendMessageButton
                                Component.onCompleted: {
                                    root.textArea = sendingTextArea
                                    root._writing = true
                                    text = root.text
                                    root._writing = false
                                }
                                onTextChanged: {
                                    if (root.text !== text)
                                        root.text = text
                                    if (!root._writing)
                                        root.textEdited()
                                }
                                onCursorRectangleChanged: sendingAreaFlickable.ensureVisible(cursorRectangle)
                                onContentHeightChanged: {
                                    const paddings = root.topPadding + root.bottomPadding + sendingControl.topPadding
                                                     + sendingControl.bottomPadding
                                    const available = root.height - paddings
                                    const limit = Utils.getSizeWithScreenRatio(100)
                                    if (contentHeight > available && contentHeight < limit)
                                        root.height = contentHeight + paddings
                                    if (!root.textAreaHeightSetByUser && contentHeight < available)
                                        root.height = Math.max(contentHeight + paddings, root.implicitHeight)
                                }
                                Keys.onPressed: event => {
                                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                            && !(event.modifiers & Qt.ShiftModifier)) {
                                        root._send()
                                        event.accepted = true
                                    }
                                }
                            }
                        }
                        BigButton {
                            id: recordButton
                            objectName: "recordButton"
                            visible: !root.callOngoing && root.text.length === 0 && root.selectedFilesCount === 0
                                     && !root.isEditing
                            enabled: !root.callOngoing
                            hoverEnabled: true
                            padding: 0
                            style: ButtonStyle.noBackground
                            icon.source: AppIcons.microphone
                            Accessible.name: Utils.textOr(qsTr("chat_record_voice_message_accessible_name"),
                                                          "chat_record_voice_message_accessible_name", "Record a voice message")
                            onClicked: sendingAreaStackView.push(voiceMessageRecordComp)
                        }
                        BigButton {
                            id: sendMessageButton
                            objectName: "sendMessageButton"
                            visible: root.text.length !== 0 || root.selectedFilesCount > 0
                            padding: 0
                            style: ButtonStyle.noBackgroundOrange
                            icon.source: root.isEditing ? AppIcons.pencil : AppIcons.paperPlaneRight
                            Accessible.name: root.isEditing
                                             ? Utils.textOr(qsTr("chat_edit_message_accessible_name"),
                                                            "chat_edit_message_accessible_name", "Save the change")
                                             : Utils.textOr(qsTr("chat_send_message_accessible_name"),
                                                            "chat_send_message_accessible_name", "Send")
                            onClicked: root._send()
                        }
                    }
                }
            }
        }

        Component {
            id: voiceMessageRecordComp
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(16)
                height: voiceMessage.height

                RoundButton {
                    objectName: "cancelVoiceMessageButton"
                    style: ButtonStyle.player
                    shadowEnabled: true
                    padding: Utils.getSizeWithScreenRatio(4)
                    icon.source: AppIcons.closeX
                    icon.width: Utils.getSizeWithScreenRatio(22)
                    icon.height: Utils.getSizeWithScreenRatio(22)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Accessible.name: Utils.textOr(qsTr("chat_cancel_voice_message_accessible_name"),
                                                  "chat_cancel_voice_message_accessible_name", "Cancel the voice message")
                    onClicked: {
                        // Nothing recorded is kept: the made message leaves the conversation and
                        // its file goes, as does the file of a recording still under way.
                        if (voiceMessage.chatMessage && root.chat)
                            root.chat.core.lDeleteMessage(voiceMessage.chatMessage)
                        // The recorder writes its file as it closes: it is closed first, and the
                        // removal queued behind that close.
                        else
                            voiceMessage.stopRecording()
                        UtilsCpp.discardVoiceRecording(root._recordingFile)
                        root._recordingFile = ""
                        sendingAreaStackView.pop()
                    }
                }
                ChatAudioContent {
                    id: voiceMessage
                    objectName: "voiceMessage"
                    recording: true
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                    chatMessageContentGui: chatMessage ? chatMessage.core.getVoiceRecordingContent() : null
                    onVoiceRecordingMessageCreationRequested: recorderGui => {
                        root._recordingFile = recorderGui && recorderGui.core ? recorderGui.core.file : root._recordingFile
                        chatMessageObj = UtilsCpp.createVoiceRecordingMessage(recorderGui, root.chat)
                    }
                    onChatMessageChanged: {
                        if (chatMessage && sendButton.sendVoiceRecordingOnCreated) {
                            sendButton.sendVoiceRecordingOnCreated = false
                            chatMessage.core.lSend()
                            root._recordingFile = ""
                            sendingAreaStackView.pop()
                        }
                    }
                    Connections {
                        target: voiceMessage.recorderGui ? voiceMessage.recorderGui.core : null
                        function onFileChanged() {
                            if (voiceMessage.recorderGui.core.file !== "")
                                root._recordingFile = voiceMessage.recorderGui.core.file
                        }
                    }
                }
                BigButton {
                    id: sendButton
                    objectName: "sendVoiceMessageButton"
                    property bool sendVoiceRecordingOnCreated: false
                    style: ButtonStyle.noBackgroundOrange
                    icon.source: AppIcons.paperPlaneRight
                    icon.width: Utils.getSizeWithScreenRatio(22)
                    icon.height: Utils.getSizeWithScreenRatio(22)
                    Accessible.name: Utils.textOr(qsTr("chat_send_voice_message_accessible_name"),
                                                  "chat_send_voice_message_accessible_name", "Send the voice message")
                    onClicked: {
                        if (voiceMessage.chatMessage) {
                            voiceMessage.chatMessage.core.lSend()
                            root._recordingFile = ""
                            sendingAreaStackView.pop()
                        } else if (!sendVoiceRecordingOnCreated) {
                            // One click while recording: stop, wait for the message, send it once.
                            sendVoiceRecordingOnCreated = true
                            voiceMessage.stopRecording()
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        fileMode: FileDialog.OpenFiles
        onAccepted: root._emitFiles(selectedFiles)
    }

    Rectangle {
        id: hoverContent
        objectName: "hoverContent"
        anchors.fill: parent
        visible: false
        color: DefaultStyle.main2_0
        radius: Utils.getSizeWithScreenRatio(20)
        EffectImage {
            anchors.centerIn: parent
            imageSource: AppIcons.filePlus
            width: Utils.getSizeWithScreenRatio(37)
            height: Utils.getSizeWithScreenRatio(37)
            imageWidth: Utils.getSizeWithScreenRatio(37)
            imageHeight: Utils.getSizeWithScreenRatio(37)
            colorizationColor: DefaultStyle.main2_500_main
        }
        DashRectangle {
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(20)
            color: DefaultStyle.main2_500_main
        }
    }
    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        enabled: root.dropEnabled
        keys: ["text/uri-list"]
        onEntered: drag => {
            hoverContent.visible = true
        }
        onExited: hoverContent.visible = false
        onDropped: drop => {
            hoverContent.visible = false
            if (drop.hasUrls)
                root._emitFiles(drop.urls)
        }
    }
}
