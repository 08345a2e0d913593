import QtQuick
import QtQuick.Layouts
import Tavrel

// Test fixture, not a product window: the application's window base around a contact picker
// with call buttons (its rows dial through the window's dispatch and latch), a field that feeds
// it, and a stage where the test puts single displays to look at. Toasts and questions are
// recorded instead of shown, so the test can read and answer them.
AbstractWindow {
    id: mainWindow

    property var toasts: []
    property var dialogs: []
    property alias searchText: field.text
    readonly property alias picker: picker
    readonly property alias stage: stage

    function showInformationPopup(title, description, isSuccess) {
        toasts.push({ "title": String(title), "description": String(description), "isSuccess": isSuccess === undefined ? true : !!isSuccess })
        toastsChanged()
    }
    function toastCount() {
        return toasts.length
    }
    function lastToast() {
        return toasts.length > 0 ? toasts[toasts.length - 1] : null
    }
    function showConfirmationLambdaPopup(title, text, details, callback, firstButtonText, secondButtonText) {
        dialogs.push({ "title": String(title), "text": String(text), "accept": secondButtonText, "callback": callback })
        dialogsChanged()
    }
    function dialogCount() {
        return dialogs.length
    }
    // Answers the oldest question: 1 is the accepting button, 0 the other.
    function answerDialog(accept) {
        const dialog = dialogs.shift()
        dialogsChanged()
        if (dialog)
            dialog.callback(accept ? 1 : 0)
        return dialog ? dialog.title : ""
    }

    width: 900
    height: 700
    visible: true

    color: DefaultStyle.surfaceCanvas

    ColumnLayout {
        objectName: "pickerColumn"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 560

        TextInput {
            id: field

            objectName: "pickerField"
            Layout.fillWidth: true
            color: DefaultStyle.textPrimary
        }
        AllContactListView {
            id: picker

            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            showActions: true
            searchBarText: field.text
        }
    }
    // Single displays, shown over the picker while the test puts one there.
    Rectangle {
        id: stage

        objectName: "stage"
        anchors.fill: parent
        z: 5
        visible: children.length > 0
        color: DefaultStyle.surfaceCanvas
    }
}
