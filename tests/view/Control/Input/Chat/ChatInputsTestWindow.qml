import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel

// Test fixture, not a product window: the conversation list, a composer with the parent's part
// of the conversation body (draft, typing notice, sending the text), and an emoji picker with
// an editor of its own. Questions are recorded instead of shown, so the test can answer them.
AbstractWindow {
    id: mainWindow

    property var dialogs: []
    property var droppedFiles: []
    property var sentTexts: []
    property int droppedCount: 0
    readonly property alias chatList: chatList
    readonly property alias composer: composer
    readonly property alias picker: picker
    readonly property alias pickerEditor: pickerEditor
    property ChatGui composerChat: null
    property real pickerHeight: 291

    function showInformationPopup(title, description, isSuccess) {}
    function showConfirmationLambdaPopup(title, text, details, callback) {
        dialogs.push({ "title": String(title), "callback": callback })
        dialogsChanged()
    }
    function dialogCount() {
        return dialogs.length
    }
    function answerDialog(accept) {
        const dialog = dialogs.shift()
        dialogsChanged()
        if (dialog)
            dialog.callback(accept ? 1 : 0)
        return dialog ? dialog.title : ""
    }

    width: 1100
    height: 640
    visible: true
    color: DefaultStyle.grey_100

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ChatListView {
            id: chatList
            objectName: "chatList"
            Layout.preferredWidth: 380
            Layout.fillHeight: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item {
                Layout.fillHeight: true
            }
            // The conversation body's part: it keeps the draft in the conversation, tells the
            // peer about typing only for the user's own edits, and sends the text it reads.
            ChatDroppableTextArea {
                id: composer
                objectName: "composer"
                Layout.fillWidth: true
                chat: mainWindow.composerChat
                onTextChanged: if (chat) chat.core.sendingText = text
                onTextEdited: if (chat && text !== "") chat.core.lCompose()
                onSendMessage: {
                    mainWindow.sentTexts.push(composer.text)
                    mainWindow.sentTextsChanged()
                    if (chat)
                        chat.core.lSendTextMessage(composer.text)
                }
                onDropped: files => {
                    mainWindow.droppedFiles = files
                    mainWindow.droppedCount += 1
                }
            }
        }
        ColumnLayout {
            Layout.preferredWidth: 393
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 0
            Rectangle {
                Layout.preferredWidth: 393
                Layout.preferredHeight: mainWindow.pickerHeight
                color: "#ffffff"
                EmojiPicker {
                    id: picker
                    objectName: "picker"
                    anchors.fill: parent
                    editor: pickerEditor
                }
            }
            TextEdit {
                id: pickerEditor
                objectName: "pickerEditor"
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                color: "#ffffff"
                font.family: DefaultStyle.emojiFont
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
