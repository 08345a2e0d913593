import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel

// Test fixture, not a product window: a window that offers the main layout the services of the
// application's windows it calls (toasts, the confirmation dialog, a call to a contact, the
// relay of callCreated) and records what it was asked, around one main layout.
Control.ApplicationWindow {
    id: mainWindow

    property var toasts: []
    property var dialogs: []
    property int contactCalls: 0
    readonly property alias mainPage: mainPage

    signal callCreated()

    function showInformationPopup(title, description, isSuccess) {
        toasts.push({ "title": title, "description": description, "isSuccess": isSuccess === undefined ? true : isSuccess })
        toastsChanged()
    }
    function toastCount() {
        return toasts.length
    }
    function lastToast() {
        return toasts.length > 0 ? toasts[toasts.length - 1] : null
    }
    // Untyped, as the application's windows: native code calls them by name with variants.
    // As the window base: with a title the first button rejects and the second accepts.
    function showConfirmationLambdaPopup(title, text, details, callback, firstButtonText, secondButtonText) {
        const hasTitle = title !== ""
        const properties = { "title": title, "text": text, "details": details,
                             "firstButtonAccept": !hasTitle, "secondButtonAccept": hasTitle }
        if (firstButtonText)
            properties.firstButtonText = firstButtonText
        if (secondButtonText)
            properties.secondButtonText = secondButtonText
        const dialog = dialogComponent.createObject(mainWindow.contentItem, properties)
        dialog.accepted.connect(() => callback(1))
        dialog.rejected.connect(() => callback(0))
        dialogs.push(dialog)
        dialog.open()
    }
    function dialogCount() {
        let open = 0
        for (const dialog of dialogs) {
            if (dialog && dialog.visible)
                ++open
        }
        return open
    }
    function lastDialog() {
        return dialogs.length > 0 ? dialogs[dialogs.length - 1] : null
    }
    function startCallWithContact(contact, videoEnabled) {
        ++contactCalls
    }
    function currentPageName() {
        return "mainPage"
    }

    width: 1400
    height: 900
    visible: true
    color: DefaultStyle.surfaceCanvas

    onCallCreated: mainPage.callCreated()

    MainLayout {
        id: mainPage

        objectName: "mainPage"
        anchors.fill: parent
    }
    Component {
        id: dialogComponent

        Dialog {
            objectName: "confirmationDialog"
            width: 637
        }
    }
}
