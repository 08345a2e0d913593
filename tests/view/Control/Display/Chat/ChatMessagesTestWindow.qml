import QtQuick
import QtQuick.Layouts
import Tavrel

// Test fixture, not a product window: the application's window base (its guarded dial dispatch
// and latch) around one conversation's message list, what the list emitted recorded, and a
// stage where the test puts single bubbles and event rows to look at. The window's toasts and
// questions are recorded instead of shown, so the test can read and answer them.
AbstractWindow {
    id: mainWindow

    property var chat: null
    property var toasts: []
    property var dialogs: []
    property var requests: []
    property alias listHeight: listFrame.height
    property alias listWidth: listFrame.width
    readonly property alias list: messages
    readonly property alias stage: stage

    function showInformationPopup(title, description, isSuccess) {
        toasts.push({ "title": String(title), "description": String(description), "isSuccess": isSuccess === undefined ? true : !!isSuccess })
        toastsChanged()
    }
    function showConfirmationLambdaPopup(title, text, details, callback, firstButtonText, secondButtonText) {
        dialogs.push({ "title": String(title), "text": String(text), "callback": callback })
        dialogsChanged()
    }
    // Answers the oldest question: 1 is the accepting button, 0 the other.
    function answerDialog(accept) {
        const dialog = dialogs.shift()
        dialogsChanged()
        if (dialog)
            dialog.callback(accept ? 1 : 0)
    }
    function record(kind, message) {
        requests.push(kind + ":" + (message && message.core ? message.core.utf8Text : ""))
        requestsChanged()
    }

    width: 720
    height: 760
    visible: true
    color: DefaultStyle.grey_100

    Item {
        id: listFrame

        anchors.left: parent.left
        anchors.top: parent.top
        width: 720
        height: 600

        ChatMessagesListView {
            id: messages

            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            clip: true
            chat: mainWindow.chat
            backgroundColor: DefaultStyle.grey_100
            onReplyToMessageRequested: message => mainWindow.record("reply", message)
            onForwardMessageRequested: message => mainWindow.record("forward", message)
            onEditMessageRequested: message => mainWindow.record("edit", message)
            onShowReactionsForMessageRequested: message => mainWindow.record("reactions", message)
            onShowImdnStatusForMessageRequested: message => mainWindow.record("imdn", message)
        }
    }
    // Single displays, shown over the list while the test puts one there.
    Rectangle {
        id: stage

        objectName: "stage"
        anchors.fill: parent
        z: 5
        visible: children.length > 0
        color: DefaultStyle.grey_100
    }
}
